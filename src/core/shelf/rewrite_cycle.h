#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tomelet {

enum class RewriteOutcome {
    Written,  // the file now holds the changed lines
    Missing,  // the file is not readable (missing, empty, a directory, no permission): nothing written
    Refused,  // the change refused these lines: nothing written
    Failed,   // writing failed: the file is as it was, `error` says why and `path` names the file
};

struct RewriteResult {
    RewriteOutcome outcome = RewriteOutcome::Missing;
    QString error;
    QString path;  // when writing failed, the file that failed: the scratch file, the file itself, or
                   // the file a link leads to (see replaceFileWithLines)
};

// The rewrite cycle of an existing preference file: reads its lines, hands them to `change`, and
// replaces the file whole with the result through `tempPath` (see replaceFileWithLines). A change
// that returns nullopt writes nothing.
RewriteResult rewriteFileLines(const QString& path, const QString& tempPath,
                               const std::function<std::optional<QStringList>(const QStringList&)>& change);

}  // namespace tomelet
