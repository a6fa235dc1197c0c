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

// The lines of a text, split at every CR LF, lone CR and lone LF. A text that ends with a line break
// gives no empty line after it unless `lastLineAfterBreak` is set (then "a\r\n" is "a" and "").
QStringList splitTextLines(const QString& text, bool lastLineAfterBreak = false);

// Writes `lines` to `path`, each followed by CR LF, in UTF-8 without BOM. The file is replaced whole
// or not at all: the lines go to `tempPath` first, which is flushed and then renamed over `path`.
// On failure `path` is left as it was, `tempPath` is removed, and `error` (when given) says why.
bool replaceFileWithLines(const QString& path, const QString& tempPath, const QStringList& lines,
                          QString* error = nullptr);

// The bytes of a text file holding `lines`: UTF-8 without BOM, CR LF after every line.
QByteArray textFileBytes(const QStringList& lines);

// Writes `bytes` as the file `path`, replacing a file of that name whole or not at all: they go to a
// scratch file in the same directory, which is flushed to disk and then renamed over `path`. On
// failure `path` is left as it was, no scratch file stays, and `error` (when given) says why.
bool writeFileWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Copies the file `source` to `target` in the way writeFileWhole writes (a file named `target` is
// replaced whole or not at all). The source is never changed. On failure `error` (when given) says why.
bool copyFileWhole(const QString& source, const QString& target, QString* error = nullptr);

// Converts line breaks in one-line user input (CR, LF) into blanks.
QString oneLine(const QString& text);

}  // namespace tomelet
