#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tomelet {

// True exactly when the file opens for reading and yields a first line: a missing file, a
// directory, a file that cannot be opened and an empty file all answer false.
bool fileIsReadable(const QString& path);

// The lines of a text file, each without its line end (CR LF, LF or CR), each decoded as UTF-8, or
// as CP1252 when that line is not valid UTF-8 (see decodeTextLines; a byte-order mark is dropped).
// nullopt when the file cannot be opened. A final line end does not start another line.
std::optional<QStringList> readTextLines(const QString& path);

// The lines of a text, split at every CR LF, lone CR and lone LF. A text that ends with a line break
// gives no empty line after it unless `lastLineAfterBreak` is set (then "a\r\n" is "a" and "").
QStringList splitTextLines(const QString& text, bool lastLineAfterBreak = false);

// Writes `lines` to `path`, each followed by CR LF, in UTF-8 without BOM. The file is replaced whole
// or not at all: the lines go to `tempPath` first, which is flushed and then renamed over `path`.
// On failure `path` is left as it was, `tempPath` is removed, and `error` (when given) says why.
bool replaceFileWithLines(const QString& path, const QString& tempPath, const QStringList& lines,
                          QString* error = nullptr);

// Converts line breaks in one-line user input (CR, LF) into blanks.
QString oneLine(const QString& text);

}  // namespace tomelet
