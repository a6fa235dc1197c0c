#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tomelet {

// True exactly when the file opens for reading and yields a first line: a missing file, a
// directory, a file that cannot be opened and an empty file all answer false.
bool FileIsReadable(const QString& path);

// The lines of a text file, each without its line end (CR LF, LF or CR), decoded as UTF-8 (or
// CP1252 when the file is not valid UTF-8; a byte-order mark is dropped).
// nullopt when the file cannot be opened. A final line end does not start another line.
std::optional<QStringList> readTextLines(const QString& path);

// The bytes of a file, nullopt when it cannot be opened.
std::optional<QByteArray> readFileBytes(const QString& path);

// The lines of a text, split at every CR LF, lone CR and lone LF. A text that ends with a line break
// gives no empty line after it unless `lastLineAfterBreak` is set (then "a\r\n" is "a" and "").
QStringList splitTextLines(const QString& text, bool lastLineAfterBreak = false);

// Writes `lines` to `path`, each followed by CR LF, in UTF-8 without BOM, as replaceFileWithBytes.
bool replaceFileWithLines(const QString& path, const QString& tempPath, const QStringList& lines,
                          QString* error = nullptr);

// Replaces the file `path` by `bytes`, whole or not at all: the bytes go to `tempPath` first, which is
// flushed and then renamed over the file. A file that exists keeps its permission bits, and one the
// user may not write is refused. A symbolic link is written through: its target is replaced and the
// link kept. On failure the file is left as it was, `tempPath` is removed, and `error` (when given)
// says why.
bool replaceFileWithBytes(const QString& path, const QString& tempPath, const QByteArray& bytes,
                          QString* error = nullptr);

// Converts line breaks in one-line user input (CR, LF) into blanks.
QString oneLine(const QString& text);

}  // namespace tomelet
