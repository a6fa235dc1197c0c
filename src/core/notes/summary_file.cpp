/*
 * Saves one edit across two files, the preference file and the book list, so that they stay in
 * step. Both new contents are computed in memory first, and each problem found on the way returns
 * its own outcome before the first write.
 */
#include "core/notes/summary_file.h"

#include "core/shelf/book_list_file.h"
#include "core/shell/files.h"

namespace tomelet {

SummarySave saveSummary(const QString& prfPath, const QString& bookListFile, const QString& tempFile, int row,
                        const BookEntry& entry, const SummaryEdit& edit) {
    if (!canStoreNoteText(edit.notes)) return {SummarySaveOutcome::NoteRefused, {}};
    if (!FileIsReadable(prfPath)) return {SummarySaveOutcome::Missing, {}};
    // The raw bytes are kept beside the decoded lines so that a rollback need not re-encode the
    // text.
    const auto oldBytes = readRegularFile(prfPath);
    const auto lines = readTextLines(prfPath);
    if (!oldBytes || !lines) return {SummarySaveOutcome::Missing, {}};
    const auto prfLines = withSummary(*lines, edit);
    // The notes text was checked at the top, so a refusal here comes from the block itself.
    if (!prfLines) return {SummarySaveOutcome::Damaged, {}};

    const FileState listState = fileState(bookListFile);
    if (listState == FileState::Unreadable) return {SummarySaveOutcome::ListUnreadable, {}};
    if (listState != FileState::Readable) return {SummarySaveOutcome::ListChanged, {}};
    const auto list = readTextLines(bookListFile);
    if (!list || !readsAsShelf(*list)) return {SummarySaveOutcome::ListUnreadable, {}};
    const auto listLines = withRowEntryReplaced(*list, row, entry);
    if (!listLines) return {SummarySaveOutcome::ListChanged, {}};

    // The writes run one after the other because they share tempFile.
    if (WriteResult prf = replaceFileWithLines(prfPath, tempFile, *prfLines); prf.failed)
        return {SummarySaveOutcome::Failed, std::move(prf)};
    if (WriteResult listWrite = replaceFileWithLines(bookListFile, tempFile, *listLines); listWrite.failed) {
        // The title would differ between the two files: the preference file goes back as it was.
        replaceFileWithBytes(prfPath, tempFile, *oldBytes);
        return {SummarySaveOutcome::Failed, std::move(listWrite)};
    }
    return {SummarySaveOutcome::Saved, {}};
}

}  // namespace tomelet
