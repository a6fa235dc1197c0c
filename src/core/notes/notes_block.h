#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The notes of a book preference file and the summary the notes form shows and saves: lines 1 to 7 by
// position, the notes between line 8 ("Notes:") and "Notes End:".

namespace tomelet {

// The note lines. With a well-formed block (notesBlockOf) the lines between line 8 and "Notes End:".
// Otherwise, so that nothing is hidden from view: the lines after the first "Notes:" line (after line 8
// when there is none) up to "Notes End:", or, without one, up to "Index words:" or the end of the file.
QStringList noteLines(const QStringList& lines);

// The note text: the note lines joined with CR LF.
QString noteText(const QStringList& lines);

// The file lines of a note text: each line break (CR LF, CR or LF) starts a new line; an empty text
// is one empty line.
QStringList noteTextLines(const QString& text);

// False for a note line that would read back as something else: one equal to "Notes End:" (the end of
// the notes), "Index words:" or "Index End:" in any letter case. The other marker lines ("Notes:",
// "Books in list:", "End of book list.") are text inside the notes: the notes end at the first
// "Notes End:" after line 8, the index is looked for after that, and Book.prf never holds notes.
bool canStoreNoteLine(const QString& line);

// The first line of a note text that cannot be stored (canStoreNoteLine), nullopt when every line can.
std::optional<QString> unstorableNoteLine(const QString& text);

// True when every line of the note text can be stored.
bool canStoreNoteText(const QString& text);

// `lines` with the note lines replaced by those of `text`: line 8 written as "Notes:", then the note
// lines, then "Notes End:"; every other line kept. nullopt, nothing changed, when the file has no
// well-formed notes block or the text cannot be stored.
std::optional<QStringList> withNotes(const QStringList& lines, const QString& text);

// What the notes form shows of a book.
struct SummaryInfo {
    QString title;        // value of line 1
    QString author;       // value of line 2
    QString fontFace;     // value of line 5
    QString fontSize;     // value of line 6
    qint64 bookmark = 0;  // the bookmark line's number (bookmarkValue)
    QString notes;        // noteText
};
SummaryInfo readSummary(const QStringList& lines);

// What the notes form saves.
struct SummaryEdit {
    QString title;
    QString author;
    QString fontFace;
    QString fontSize;
    bool clearBookmark = false;
    QString notes;
};

// The file after a save of the notes form: line 1 "Title = " + title, line 2 "Author = " + author
// (line breaks become blanks), lines 3 and 4 kept, line 5 "Font = " + face, line 6 "FontSize = " +
// size, line 7 kept, then the notes as withNotes writes them and every line after the old "Notes End:".
// Clearing the bookmark writes "Bookmark = 0" in place of the bookmark line that is left after lines
// 1, 2, 5 and 6 are rewritten (line 7 in a well-formed file; a file whose bookmark line is elsewhere
// keeps its line 7, and one without a bookmark line has none to clear). nullopt, nothing changed,
// where withNotes refuses.
std::optional<QStringList> withSummary(const QStringList& lines, const SummaryEdit& edit);

}  // namespace tomelet
