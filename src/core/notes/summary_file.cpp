#include "core/notes/summary_file.h"

#include "core/shelf/book_list_file.h"
#include "core/shell/files.h"

namespace tomelet {

SummarySave saveSummary(const QString& prfPath, const QString& bookListFile, const QString& tempFile, int row,
                        const BookEntry& entry, const SummaryEdit& edit) {
    if (!canStoreNoteText(edit.notes)) return {SummarySaveOutcome::NoteRefused, QString(), QString()};
    if (!FileIsReadable(prfPath)) return {SummarySaveOutcome::Missing, QString(), QString()};
    const auto oldBytes = readFileBytes(prfPath);
    const auto lines = readTextLines(prfPath);
    if (!oldBytes || !lines) return {SummarySaveOutcome::Missing, QString(), QString()};
    const auto prfLines = withSummary(*lines, edit);
    if (!prfLines) return {SummarySaveOutcome::Damaged, QString(), QString()};

    const FileState listState = fileState(bookListFile);
    if (listState == FileState::Unreadable) return {SummarySaveOutcome::ListUnreadable, QString(), QString()};
    if (listState != FileState::Readable) return {SummarySaveOutcome::ListChanged, QString(), QString()};
    const auto list = readTextLines(bookListFile);
    if (!list) return {SummarySaveOutcome::ListUnreadable, QString(), QString()};
    const auto listLines = withRowEntryReplaced(*list, row, entry);
    if (!listLines) return {SummarySaveOutcome::ListChanged, QString(), QString()};

    QString error, failedPath;
    if (!replaceFileWithLines(prfPath, tempFile, *prfLines, &error, &failedPath))
        return {SummarySaveOutcome::Failed, failedPath.isEmpty() ? prfPath : failedPath, error};
    if (!replaceFileWithLines(bookListFile, tempFile, *listLines, &error, &failedPath)) {
        // The title would differ between the two files: the preference file goes back as it was.
        replaceFileWithBytes(prfPath, tempFile, *oldBytes);
        return {SummarySaveOutcome::Failed, failedPath.isEmpty() ? bookListFile : failedPath, error};
    }
    return {SummarySaveOutcome::Saved, QString(), QString()};
}

}  // namespace tomelet
