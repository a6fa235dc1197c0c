#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/shelf/pref_lines.h"

// A book preference file (BK<n>.PRF): seven key lines (title, author, path, own name, font face, font
// size, bookmark), "Notes:", the note lines, "Notes End:", "Index words:", the index words, "Index End:".
//
// Lines 1 to 8 are taken by position; a file shorter than that reads as empty lines there. The notes
// block is well formed when lines 1 to 7 hold no marker line, line 8 is "Notes:" and a "Notes End:"
// line follows; writers of the notes refuse a file without one (see notes/notes_block.h), since they
// rewrite lines 1 to 8 by position. The index block is searched after the notes
// block, so that an old note line reading "Index words:" is never taken for it.

namespace tomelet {

// The eleven lines of a new book preference file; the size is written as formatFontSize writes it.
QStringList newBookPrfLines(const QString& title, const QString& path, const QString& prfName,
                            const QString& face, double size);

// Line `n` (counted from 1), or an empty string when the file has no such line.
QString prfLine(const QStringList& lines, qsizetype n);

// The value of line `n` (keyLineValue), empty when the file has no such line.
QString prfLineValue(const QStringList& lines, qsizetype n);

// The well-formed notes block: no marker in lines 1 to 7, line 8 is "Notes:", and `end` is the first
// "Notes End:" after it.
struct NotesBlock {
    qsizetype begin;  // index of the first note line (line 9)
    qsizetype end;    // index of the "Notes End:" line
};
std::optional<NotesBlock> notesBlockOf(const QStringList& lines);

// The index words: the lines after the first "Index words:" (looked for after the notes block) up to
// "Index End:" or the end of the file. Empty when there is no "Index words:" line.
QStringList indexWords(const QStringList& lines);

// False for a word that would read back as something else: one equal to a marker line in any letter
// case (after line breaks have become blanks).
bool canStoreIndexWord(const QString& word);

// `lines` with everything after "Index words:" replaced by `words` (line breaks inside a word become
// blanks) and "Index End:". A file without "Index words:" keeps all its lines and gets the whole block
// appended. nullopt, nothing changed, when a word cannot be stored.
std::optional<QStringList> withIndexWords(const QStringList& lines, const QStringList& words);

// The name for a new book preference file: "BK<n>.PRF" for the lowest n from 0 such that no name of
// `taken` is that name (in any letter case: the shelf finds a book's entry by its name without regard
// to case) and nothing at all stands at prfDir + that name: no file, readable or not, empty or not, no
// directory, no link, not even one that leads nowhere. A new book thus never shares its file with a
// listed book whose file has gone, and a name that cannot be written is never offered again and again.
QString NextFreePrfName(const QString& prfDir, const QStringList& taken = {});

}  // namespace tomelet
