#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace tomelet {

class BookMain;
class BookPages;
class Prompts;

// One reader to a program directory, and the readers started there after it hand it what they were
// started with: a file to open, or nothing, and then its window comes forward. The reader holding
// the directory listens on a local socket that only its user can reach, named from the directory;
// what comes through it is only ever a path, opened as "Browse Drive" opens a file, never run.

// The socket of the reader holding `programDir` (ending with "/"): a file in the user's runtime
// directory (private to the user) named from a hash of the directory's canonical path, so that every
// path to one directory finds the same socket. "" when the user has no runtime directory.
QString readerSocketPath(const QString& programDir);

// What a later reader sends: a file to open ("" for none, only the window forward).
namespace hand_over {
// The bytes of a request: a 4-byte length (big-endian) and the request itself.
QByteArray encode(const QString& file);
// The request at the start of `bytes`. nullopt while more bytes are needed; `malformed` is set when
// the bytes can never make a request (another program's, too long, not an absolute path), and then
// the connection is dropped.
std::optional<QString> decode(const QByteArray& bytes, bool* malformed);
// The longest request taken, in bytes: far beyond any path.
inline constexpr int kLongestRequest = 64 * 1024;
}  // namespace hand_over

// The listening side, in the reader that holds the program directory's lock.
class ReaderListener : public QObject {
    Q_OBJECT
public:
    explicit ReaderListener(QObject* parent = nullptr);
    ~ReaderListener() override;

    // Listens for the readers started later in `programDir`. Only the holder of the directory's lock
    // calls this: a socket left at the name by a reader that ended without removing it (killed,
    // crashed) is removed first. False when no socket can be made; the reader works on, and a later
    // reader is told that this one runs.
    bool listen(const QString& programDir);
    // Stops listening and removes the socket.
    void close();
    bool isListening() const;
    QString socketPath() const { return m_path; }

signals:
    // A later reader asked for the window to come forward and, when `file` is not "", to open
    // `file`, an absolute path. It has been answered: it ends.
    void requested(const QString& file);

private:
    void takeConnections();
    void readRequest(QLocalSocket& socket, std::optional<QString>& taken);

    QLocalServer* m_server = nullptr;
    QString m_path;
};

enum class HandOver {
    Accepted,       // the running reader took the request: this one ends quietly
    NoAnswer,       // something listens, but it did not answer in time
    NobodyListens,  // nothing listened on the socket for as long as a starting reader takes to
                    // begin listening (or the user has no runtime directory)
};

// In a reader that finds the program directory held by another: asks that reader to come forward
// and to open `file` (an absolute path, "" for none). Waits at most `timeoutMs` for its answer,
// letting events run meanwhile.
HandOver handOverToRunningReader(const QString& programDir, const QString& file, int timeoutMs = 5000);

// In the running reader: brings the main window forward and opens the files handed to it, each at a
// moment when the reader is free to open a book.
//
// A file handed over while the reader is busy is opened once it is free: while pages are laid out,
// an index is searched or a command runs, it waits for that to end. While a dialog is up (the
// bookshelf, the notes, the copy-or-move offer, a question, the font or file dialog), that dialog
// comes forward with the window and the reader says it cannot open the file now: the user is in
// the middle of something, and a book opened behind the dialog would undo what it is for. Of files
// handed over while one waits, the last is opened.
class OutsideRequests : public QObject {
    Q_OBJECT
public:
    // `main` opens the files; `pages` says when a layout is running, `prompts` tells the user.
    OutsideRequests(BookMain& main, Prompts& prompts, const BookPages& pages);
    ~OutsideRequests() override;

    // The window forward, then `file` opened when it is not "". For a later reader's request.
    void take(const QString& file);
    // Opens `file` as soon as the reader is free (the file the reader was started with).
    void open(const QString& file);
    // Raises and activates the main window: a minimised one comes back as it was before (maximised
    // or normal), and a dialog over it comes forward with it and keeps the input.
    void bringForward();

    // The file waiting to be opened, "" for none.
    QString waiting() const { return m_waiting; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tryToOpen();
    void stopWaiting();

    BookMain& m_main;
    Prompts& m_prompts;
    const BookPages& m_pages;
    QString m_waiting;
    QTimer m_retry;
    // True from the moment the event loop is about to wait until it wakes: nothing of the reader is
    // running then but that loop. A command that lets events run wakes it, so a file is never
    // opened in the middle of a command.
    bool m_atLoopTop = false;
    QMetaObject::Connection m_aboutToBlock;
    QMetaObject::Connection m_awake;
    // The state the window had before it was minimised.
    bool m_wasMaximized = false;
};

}  // namespace tomelet
