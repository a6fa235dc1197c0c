#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace tomelet {

// The most lines of a markup file that are converted; the lines after them are left out.
inline constexpr qsizetype kMarkupLineStore = 32768;

// One markup line with its tags taken out, the way the reader turns markup into text:
// - A line that holds "<!" anywhere (a comment, a document type, a CDATA section) gives "".
// - Otherwise tags are removed from left to right, the text before and after each joining directly:
//   a tag is a "<" and the nearest ">" after it with no other "<" between them. A "<" that is followed
//   by another "<" before any ">" stands for itself and stays, and the tags after it are still
//   removed ("a < b <i>c</i>" gives "a < b c").
// - A ">" with no "<" before it (since the start of the line or the last tag removed) ends the work on
//   the line: it and everything after it stay as they are, tags included.
// - A "<" with no ">" after it stays, so a tag spread over two lines is kept on both. Character
//   entities and blanks are kept as written.
// Takes time linear in the length of the line.
QString removeMarkupTags(const QString& line);

// Where a style or script element lies in the lines of a markup file: from the "<" of its start tag
// (line `firstLine`, column `firstColumn`) to the ">" of its end tag (line `lastLine`; `endColumn` is
// the column just after that ">").
struct HiddenSpan {
    qsizetype firstLine = 0;
    qsizetype firstColumn = 0;
    qsizetype lastLine = 0;
    qsizetype endColumn = 0;
    bool operator==(const HiddenSpan&) const = default;
};

// The style and script elements of the markup, in order: a style sheet or a script is no text of the
// book. Tag names are matched in any letter case ("<style", "<STYLE ...>"); the element ends at the
// first end tag of its own name after its start tag, on the same line or a later one. Not counted: an
// element written "<script ... />" (nothing inside it), one that is never closed (its lines stay text),
// and a start tag inside a "<!-- ... -->" comment.
std::vector<HiddenSpan> styleAndScriptSpans(const QStringList& lines);

// The text lines made from the lines of a markup file: the style and script elements are cut out of
// their lines, every line (what is left of it) goes through removeMarkupTags, and the lines left
// empty are dropped.
QStringList markupToTextLines(const QStringList& lines);

enum class MarkupConversionOutcome {
    Converted,         // the whole markup file was converted
    ConvertedInPart,   // the markup file has more lines than are converted: the first kMarkupLineStore were
    MarkupUnreadable,  // the markup file could not be read: nothing written
    TextUnwritable,    // the text file could not be written: nothing of it is left behind
};

struct MarkupConversion {
    MarkupConversionOutcome outcome = MarkupConversionOutcome::MarkupUnreadable;
    QString textPath;           // the text file written (Converted, ConvertedInPart), or the one that
                                // could not be (TextUnwritable); empty when the markup was unreadable
    qsizetype markupLines = 0;  // the number of lines of the markup file (0 when it could not be read)
    qsizetype textLines = 0;    // the number of lines written into the text file
    QString error;              // why reading or writing failed (MarkupUnreadable, TextUnwritable)

    bool wroteText() const {
        return outcome == MarkupConversionOutcome::Converted ||
               outcome == MarkupConversionOutcome::ConvertedInPart;
    }
};

// The text file a markup file is converted into: `bookDir` (ending in "/"), the markup file's short
// name and ".txt".
QString convertedTextPath(const QString& markupPath, const QString& bookDir);

// Converts the markup file `oldFileName` into the text file `newFileName`. The markup is decoded as a
// book's text is (byte-order mark, else UTF-8 when valid, else CP1252) and split into lines at CR LF,
// LF and CR; its first kMarkupLineStore lines go through markupToTextLines. The text file is written
// in UTF-8 with CR LF after every line, as `newFileName` or, where another book or anything else
// stands at that name, as the first free numbered name (freeBookPath: "page-2.txt", ...); a file that
// holds the same text already is kept as it is. textPath names the file. The text goes to a scratch
// file beside it that is renamed into place, and on failure no scratch file stays.
MarkupConversion convertMarkupFile(const QString& oldFileName, const QString& newFileName);

}  // namespace tomelet
