#pragma once

#include <QString>
#include <QStringList>

// Lines of text as the reader reads and stores them: split at any line end, trimmed of blanks, a line
// of user input kept on one line.

namespace tomelet {

// The lines of a text, split at every CR LF, lone CR and lone LF. A text that ends with a line break
// gives no empty line after it unless `lastLineAfterBreak` is set (then "a\r\n" is "a" and "").
QStringList splitTextLines(const QString& text, bool lastLineAfterBreak = false);

// `text` without the blanks (spaces) at either end; other white space stays.
QString trimBlanks(const QString& text);

// Converts line breaks in one-line user input (CR, LF) into blanks.
QString oneLine(const QString& text);

}  // namespace tomelet
