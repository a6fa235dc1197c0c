#pragma once

#include <QString>
#include <QStringList>

#include "core/shell/files.h"

namespace tomelet {

// The text of `text` with its character references decoded, in one reading from left to right (what
// a reference gives is not read again: "&amp;lt;" gives "&lt;"):
// - a named reference: "&", a name of HTML's list (htmlEntities(), letter case counts) and ";"
//   ("&ldquo;", "&amp;", "&NotEqualTilde;", which gives two characters). A name without its ";"
//   ("&amp", "&copy") and a name not on the list ("&c.", "&foo;") stay as written;
// - a numeric reference: "&#", decimal digits and ";", or "&#x" (or "&#X"), hexadecimal digits and
//   ";". As HTML reads them, 0, a surrogate and anything above U+10FFFF give U+FFFD, and 0x80-0x9F
//   give the character of that byte in CP1252 ("&#150;" is an en dash); without its ";" it stays.
// A reference to a line feed or carriage return ("&#10;", "&NewLine;") gives a blank, so that a
// decoded line stays one line.
QString decodeCharacterReferences(QStringView text);

// The text lines made from the lines of a markup file, read once from start to end. The markup goes,
// the text stays, one text line for each line of the markup that holds text:
// - A tag is a "<" followed by a letter, by "/" and a letter, or by "?" ("<p", "</p", "<?xml"), up to
//   the first ">" after it, on the same line or a later one. When another such "<" (or "<!") comes
//   before any ">", or none comes at all, the first "<" was no tag: it stays as text ("a<b c<i>d</i>"
//   gives "a<b cd"). A "<" before anything else ("a < b", "<3", "<>") and a ">" outside a tag are text.
// - A comment runs from "<!--" to the next "-->", a CDATA section from "<![CDATA[" to the next "]]>",
//   any other declaration ("<!DOCTYPE ...") from "<!" to the next ">", over as many lines as it takes;
//   one that never ends takes only the rest of its own line.
// - A style or script element ("<style ...>", "<SCRIPT>"; not "<script ... />") goes whole, up to
//   the ">" of the first end tag of its own name; one that never ends is no element: only its start
//   tag goes, and what follows it is read as text.
// - What a line keeps of itself, the text before and after the markup on it joined directly, has its
//   character references decoded (decodeCharacterReferences); nothing else in it is changed.
// - A line left empty or holding only blanks (any white space, U+00A0 included) is dropped.
// Takes time linear in the length of the markup.
QStringList markupToTextLines(const QStringList& lines);

enum class MarkupConversionOutcome {
    Converted,         // the markup file was converted, every line of it
    MarkupUnreadable,  // the markup file could not be read: nothing written
    TextUnwritable,    // the text file could not be written: nothing of it is left behind
};

struct MarkupConversion {
    MarkupConversionOutcome outcome = MarkupConversionOutcome::MarkupUnreadable;
    QString textPath;           // the text file written (Converted), or the one that could not be
                                // (TextUnwritable); empty when the markup was unreadable
    qsizetype markupLines = 0;  // the number of lines of the markup file (0 when it could not be read)
    qsizetype textLines = 0;    // the number of lines written into the text file
    QString error;              // why the markup file could not be read (MarkupUnreadable)
    WriteResult textWrite;      // with TextUnwritable: the write that failed, and why

    bool wroteText() const { return outcome == MarkupConversionOutcome::Converted; }
};

// The text file a markup file is converted into: `bookDir` (ending in "/"), the markup file's short
// name and ".txt".
QString convertedTextPath(const QString& markupPath, const QString& bookDir);

// Where the text lines of a converted book were written.
struct ConvertedTextFile {
    QString textPath;   // the file written, or the one that could not be
    WriteResult write;  // whether it could not be, and why
};

// Writes `text` as the text file of a converted book, `newFileName`: in UTF-8 with CR LF after every
// line, as `newFileName` or, where another book or anything else stands at that name, as the first free
// numbered name (freeBookPath: "page-2.txt", ...); a file that holds the same text already is kept as it
// is. The text goes to a scratch file beside it that is renamed into place, and on failure no scratch
// file stays.
ConvertedTextFile writeConvertedText(const QStringList& text, const QString& newFileName);

// Converts the markup file `oldFileName` into the text file `newFileName`. The markup is decoded as a
// book's text is (byte-order mark, else UTF-8 when valid, else CP1252) and split into lines at CR LF,
// LF and CR; all of its lines go through markupToTextLines, however many there are. The text file is
// written by writeConvertedText; textPath names the file.
MarkupConversion convertMarkupFile(const QString& oldFileName, const QString& newFileName);

}  // namespace tomelet
