#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

#include "core/shell/text_decoding.h"
#include "core/shell/text_lines.h"

namespace tomelet {

// What stands at a path where the reader expects one of its files.
enum class FileState {
    Readable,    // a regular file (or a link to one) that opens for reading and yields a first byte
    Missing,     // nothing there: no such file, no such directory, or a link to nothing
    Empty,       // a regular file of zero bytes: it has no first line
    Unreadable,  // something is there but cannot be read as a file: no read permission, a directory,
                 // a FIFO, a device, a read error
};

// Tells a missing file from one that exists but cannot be read. What stands at the path is looked at
// (stat) before anything is opened, so a FIFO or a device is never opened; a regular file is opened
// without waiting and checked again once open.
FileState fileState(const QString& path);

// True exactly when the path names a regular file that opens for reading and yields a first line: a
// missing file, a directory, a FIFO, a device, a file that cannot be opened and an empty file all
// answer false.
bool FileIsReadable(const QString& path);

// A file read, or why it could not be: the error as a message names it ("Is a directory", "No such
// file or directory", kNotAnOrdinaryFile, ...).
struct WholeFileRead {
    std::optional<QByteArray> bytes;  // nullopt when it could not be read
    QString error;                    // why, when it could not
};

// Why a FIFO, a socket or a device is not read where a file is expected.
inline constexpr const char* kNotAnOrdinaryFile = "It is not an ordinary file (a pipe, a socket or a device)";

// The bytes of the regular file (or the regular file a link points to) at `path`, a book file to
// convert or one of the reader's own, or why it cannot be read: nothing there, a directory, a FIFO, a
// socket or a device, a file that does not open, a read that fails. What stands at the path is looked
// at (as fileState does) before anything is opened, so reading never waits on a FIFO or runs on
// without end.
WholeFileRead readWholeFile(const QString& path);

// The first `limit` bytes of a regular file (all of it when it is shorter), read as readWholeFile
// reads; a negative limit reads it all.
WholeFileRead readWholeFileStart(const QString& path, qsizetype limit);

// The text of a plain-text book file, read as readRegularFile reads it and decoded as decodeText
// decodes its bytes (`stop` and `beginning` as there). The bytes are counted for the choice of their
// encoding block by block as they are read, so the decoding begins as soon as the last block is in.
// nullopt when the file cannot be read, or `stop` turned true while it was read.
std::optional<QString> readTextFile(const QString& path, const std::atomic<bool>* stop = nullptr,
                                    const TextBeginning* beginning = nullptr);

// readWholeFile and readWholeFileStart without the reason: nullopt for anything that cannot be read.
std::optional<QByteArray> readRegularFile(const QString& path);
std::optional<QByteArray> readRegularFileStart(const QString& path, qsizetype limit);

// The lines of a text file, each without its line end (CR LF, LF or CR), each decoded as UTF-8, or
// as CP1252 when that line is not valid UTF-8 (see decodeTextLines; a byte-order mark is dropped).
// nullopt when the path is no regular file or cannot be read (readRegularFile). A final line end does
// not start another line.
std::optional<QStringList> readTextLines(const QString& path);

// How writing one of the reader's files ended. A failure always names a file: the one that failed
// (the scratch file, the file a link leads to, the directory), or the file being written itself when
// nothing more specific failed. The error says why in plain words, as "Could not write <path>: <error>"
// shows it ("The disk is full.").
struct WriteResult {
    bool failed = false;
    QString path;   // with `failed`: the file that could not be written
    QString error;  // with `failed`: why

    static WriteResult failure(const QString& path, const QString& error) { return {true, path, error}; }
};

// Writes `lines` to `path`, each followed by CR LF, in UTF-8 without BOM. The file is replaced whole
// or not at all: the lines go to `tempPath` first, which is flushed and then renamed over `path`, and
// the directory is synced after the rename.
// - `tempPath` is always created new: a regular file left there is removed first; a symbolic link, a
//   directory or anything else there is refused and left alone.
// - A symbolic link at `path` is written through: its target gets the lines, the link stays. (Where
//   the target lies on another file system the lines are staged beside it instead of in `tempPath`.)
// - An old file keeps its permission bits. One the user may not write (no write bit, or access()
//   refuses) is not replaced, and neither is a directory or anything else that is no regular file.
// On failure the file is left as it was, `tempPath` is removed (unless it was refused), and the result
// names the file that failed: `tempPath`, `path` or the file a link at `path` leads to. Should the
// directory fail to sync after the rename, the file holds the new lines and the failure names the
// directory.
WriteResult replaceFileWithLines(const QString& path, const QString& tempPath, const QStringList& lines);

// Replaces the file `path` by `bytes` in the same way, whole or not at all.
WriteResult replaceFileWithBytes(const QString& path, const QString& tempPath, const QByteArray& bytes);

// Writes `bytes` as the file `path`, replacing a file of that name whole or not at all: they go to a
// new scratch file in the same directory (".NAME.XXXXXX"), which is flushed to disk and then renamed
// over `path`. A symbolic link at `path` is written through, and an old file keeps its permission bits.
// On failure `path` is left as it was, no scratch file stays, and the result names `path` with the
// reason in the words of writeErrorText ("The disk is full.").
WriteResult writeFileWhole(const QString& path, const QByteArray& bytes);

// Copies the file `source` to `target` in the way writeFileWhole writes (a file named `target` is
// replaced whole or not at all). The source is never changed. A failure names `source` when it cannot
// be read, else `target`.
WriteResult copyFileWhole(const QString& source, const QString& target);

// Plain words for why a file could not be written (an errno value), for a message that already names
// the file: "The disk is full.", "The disk is read-only.", ...
QString writeErrorText(int error);

}  // namespace tomelet
