#pragma once

#include <QString>

#include "core/notes/notes_block.h"
#include "core/shell/files.h"
#include "core/shell/reader_state.h"

// Saving the notes form: the book preference file and the book's entry line in Book.prf.

namespace tomelet {

enum class SummarySaveOutcome {
    Saved,           // both files hold the edit
    Missing,         // the preference file is not readable: nothing written
    Damaged,         // the preference file has no well-formed notes block: nothing written
    NoteRefused,     // a note line equals a marker line: nothing written
    ListUnreadable,  // Book.prf is there but cannot be read, or reads as no shelf: nothing written
    ListChanged,     // Book.prf no longer holds the row's entry (or is gone): nothing written
    Failed,          // a file could not be written: both are as they were
};

struct SummarySave {
    SummarySaveOutcome outcome = SummarySaveOutcome::Missing;
    WriteResult write;  // with Failed: the file that could not be written, and why
};

// Saves `edit` into the book preference file `prfPath` (withSummary) and replaces the entry line of
// shelf row `row` in Book.prf, as the file is now, by the line of `entry` (withRowEntryReplaced: the
// row's own line, found by `entry.path` and `entry.prfName`), each through the rewrite cycle with
// `tempFile`.
// Both changes are made ready before either file is written, and when Book.prf cannot be written the
// preference file is put back byte for byte. When either change cannot be made, nothing is written.
SummarySave saveSummary(const QString& prfPath, const QString& bookListFile, const QString& tempFile, int row,
                        const BookEntry& entry, const SummaryEdit& edit);

}  // namespace tomelet
