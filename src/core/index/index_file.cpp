/*
 * Moves index entries between the list and the preference file: reading gives each stored word an
 * entry without pages, and saving strips the pages off again.
 */
#include "core/index/index_file.h"

#include "core/index/index_entry.h"
#include "core/shelf/book_prf_file.h"
#include "core/shell/files.h"

namespace tomelet {

std::optional<QStringList> readIndexEntries(const QString& prfPath) {
    if (!FileIsReadable(prfPath)) return std::nullopt;
    const std::optional<QStringList> lines = readTextLines(prfPath);
    if (!lines) return std::nullopt;
    QStringList entries;
    for (const QString& word : indexWords(*lines)) entries.append(unnumberedEntry(word));
    // The stored order is not relied on, since the file may have been written under another
    // collation language.
    return sortedEntries(entries);
}

RewriteResult saveIndexEntries(const QString& prfPath, const QString& tempPath, const QStringList& entries) {
    const QStringList words = storedWords(entries);
    return rewriteFileLines(prfPath, tempPath,
                            [&words](const QStringList& lines) { return withIndexWords(lines, words); });
}

}  // namespace tomelet
