#include "core/shelf/rewrite_cycle.h"

#include "core/shell/files.h"

namespace tomelet {

RewriteResult rewriteFileLines(const QString& path, const QString& tempPath,
                               const std::function<std::optional<QStringList>(const QStringList&)>& change) {
    if (!FileIsReadable(path)) return {RewriteOutcome::Missing, QString(), QString()};
    const auto lines = readTextLines(path);
    if (!lines) return {RewriteOutcome::Missing, QString(), QString()};
    const auto changed = change(*lines);
    if (!changed) return {RewriteOutcome::Refused, QString(), QString()};
    QString error, failedPath;
    if (!replaceFileWithLines(path, tempPath, *changed, &error, &failedPath))
        return {RewriteOutcome::Failed, error, failedPath};
    return {RewriteOutcome::Written, QString(), QString()};
}

}  // namespace tomelet
