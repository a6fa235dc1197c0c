#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/shell/files.h"

namespace tomelet {

enum class RewriteOutcome {
    Written,  // the file now holds the changed lines
    Missing,  // the file is not readable (missing, empty, a directory, no permission): nothing written
    Refused,  // the change refused these lines: nothing written
    Failed,   // writing failed: the file is as it was, `write` names the file that failed and says why
};

struct RewriteResult {
    RewriteOutcome outcome = RewriteOutcome::Missing;
    WriteResult write;  // with Failed: the failure (see replaceFileWithLines)

    // What writing the changed lines came to: Failed exactly when `write` failed, else Written.
    static RewriteResult ofWrite(WriteResult write) {
        const RewriteOutcome outcome = write.failed ? RewriteOutcome::Failed : RewriteOutcome::Written;
        return {outcome, std::move(write)};
    }
};

// The rewrite cycle of an existing preference file: reads its lines, hands them to `change`, and
// replaces the file whole with the result through `tempPath` (see replaceFileWithLines). A change
// that returns nullopt writes nothing.
RewriteResult rewriteFileLines(const QString& path, const QString& tempPath,
                               const std::function<std::optional<QStringList>(const QStringList&)>& change);

}  // namespace tomelet
