#include "core/shelf/rewrite_cycle.h"

namespace tomelet {

RewriteResult rewriteFileLines(const QString& path, const QString& tempPath,
                               const std::function<std::optional<QStringList>(const QStringList&)>& change) {
    if (!FileIsReadable(path)) return {RewriteOutcome::Missing, {}};
    const auto lines = readTextLines(path);
    if (!lines) return {RewriteOutcome::Missing, {}};
    const auto changed = change(*lines);
    if (!changed) return {RewriteOutcome::Refused, {}};
    WriteResult write = replaceFileWithLines(path, tempPath, *changed);
    return RewriteResult::ofWrite(std::move(write));
}

}  // namespace tomelet
