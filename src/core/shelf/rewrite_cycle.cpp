#include "core/shelf/rewrite_cycle.h"

#include "core/shell/files.h"

namespace tomelet {

RewriteResult rewriteFileLines(const QString& path, const QString& tempPath,
                               const std::function<std::optional<QStringList>(const QStringList&)>& change) {
    if (!FileIsReadable(path)) return {RewriteOutcome::Missing, QString()};
    const auto lines = readTextLines(path);
    if (!lines) return {RewriteOutcome::Missing, QString()};
    const auto changed = change(*lines);
    if (!changed) return {RewriteOutcome::Refused, QString()};
    QString error;
    if (!replaceFileWithLines(path, tempPath, *changed, &error)) return {RewriteOutcome::Failed, error};
    return {RewriteOutcome::Written, QString()};
}

}  // namespace tomelet
