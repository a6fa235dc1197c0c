#include "ui/shell/reader_instance.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QWidget>
#include <QtEndian>
#include <memory>

#include "ui/base/modal_form.h"
#include "ui/base/reader_texts.h"
#include "ui/pages/book_pages.h"
#include "ui/shell/book_main.h"

namespace tomelet {

namespace {

// The start of every request, so that another program's bytes on the socket are never taken for one.
constexpr char kMagic[] = "TOMELET-HAND-OVER-1";
constexpr qsizetype kMagicSize = sizeof(kMagic) - 1;
// After the magic: 'F' and the file's path in UTF-8, or 'W' alone (the window forward).
constexpr char kFileRequest = 'F';
constexpr char kWindowRequest = 'W';
// The answer of the running reader: it takes the request. And the later reader's last word: it has
// seen the answer and ends quietly. Only then is the request carried out, so that a later reader that
// gave up waiting (and told the user) never has its file opened after all.
constexpr char kAccepted[] = "OK\n";
constexpr char kGoAhead[] = "GO\n";
constexpr qsizetype kGoAheadSize = sizeof(kGoAhead) - 1;

// A later reader that has connected but sent no whole request by then is dropped.
constexpr int kRequestWaitMs = 5000;
// A reader that holds the lock may be just starting and not listen yet: it is tried again, this long.
constexpr int kConnectRetryMs = 1000;
constexpr int kConnectRetryIntervalMs = 50;
// How often a waiting file looks whether the reader is free.
constexpr int kRetryMs = 20;

}  // namespace

QString readerSocketPath(const QString& programDir) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return QString();
    QString canonical = QFileInfo(programDir).canonicalFilePath();
    if (canonical.isEmpty()) canonical = QDir::cleanPath(QFileInfo(programDir).absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256);
    return runtime + QStringLiteral("/tomelet-") + QString::fromLatin1(hash.toHex().left(32)) +
           QStringLiteral(".socket");
}

namespace hand_over {

QByteArray encode(const QString& file) {
    QByteArray request(kMagic, kMagicSize);
    if (file.isEmpty()) {
        request += kWindowRequest;
    } else {
        request += kFileRequest;
        request += file.toUtf8();
    }
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(request.size()), out.data());
    return out + request;
}

std::optional<QString> decode(const QByteArray& bytes, bool* malformed) {
    *malformed = false;
    if (bytes.size() < 4) return std::nullopt;
    const quint32 size = qFromBigEndian<quint32>(bytes.constData());
    if (size > static_cast<quint32>(kLongestRequest) || size < static_cast<quint32>(kMagicSize + 1)) {
        *malformed = true;
        return std::nullopt;
    }
    if (bytes.size() < 4 + static_cast<qsizetype>(size)) return std::nullopt;
    const QByteArray request = bytes.mid(4, size);
    if (!request.startsWith(QByteArray(kMagic, kMagicSize))) {
        *malformed = true;
        return std::nullopt;
    }
    const char kind = request.at(kMagicSize);
    const QByteArray path = request.mid(kMagicSize + 1);
    if (kind == kWindowRequest && path.isEmpty()) return QString();
    if (kind != kFileRequest || path.isEmpty() || path.contains('\0')) {
        *malformed = true;
        return std::nullopt;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString file = utf8(path);
    // A later reader sends the path made absolute against the folder it was started in.
    if (utf8.hasError() || !QDir::isAbsolutePath(file)) {
        *malformed = true;
        return std::nullopt;
    }
    return file;
}

}  // namespace hand_over

// ---- the listening side ----

ReaderListener::ReaderListener(QObject* parent) : QObject(parent), m_server(new QLocalServer(this)) {
    // Only this user reaches the socket (its folder is the user's own as well).
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ReaderListener::takeConnections);
}

ReaderListener::~ReaderListener() { close(); }

bool ReaderListener::listen(const QString& programDir) {
    close();
    m_path = readerSocketPath(programDir);
    if (m_path.isEmpty()) return false;
    // This reader holds the directory: a socket at the name is a dead reader's.
    QLocalServer::removeServer(m_path);
    return m_server->listen(m_path);
}

void ReaderListener::close() {
    if (m_server->isListening()) m_server->close();
}

bool ReaderListener::isListening() const { return m_server->isListening(); }

void ReaderListener::takeConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The request once read, until the later reader says to go ahead.
        auto taken = std::make_shared<std::optional<QString>>();
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, taken] { readRequest(*socket, *taken); });
        QTimer::singleShot(kRequestWaitMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0) readRequest(*socket, *taken);
    }
}

void ReaderListener::readRequest(QLocalSocket& socket, std::optional<QString>& taken) {
    if (!socket.isOpen()) return;
    auto drop = [&socket] {
        socket.abort();
        socket.deleteLater();
    };
    if (!taken) {
        bool malformed = false;
        const QByteArray waiting = socket.peek(4 + hand_over::kLongestRequest);
        taken = hand_over::decode(waiting, &malformed);
        if (malformed) return drop();
        if (!taken) return;
        socket.read(4 + qFromBigEndian<quint32>(waiting.constData()));
        socket.write(kAccepted, sizeof(kAccepted) - 1);
        socket.flush();
    }
    if (socket.bytesAvailable() < kGoAheadSize) return;
    if (socket.read(kGoAheadSize) != QByteArray(kGoAhead, kGoAheadSize)) return drop();
    const QString file = *taken;
    socket.disconnectFromServer();
    emit requested(file);
}

// ---- the side of a later reader ----

HandOver handOverToRunningReader(const QString& programDir, const QString& file, int timeoutMs) {
    const QString path = readerSocketPath(programDir);
    if (path.isEmpty()) return HandOver::NobodyListens;
    const QByteArray request = hand_over::encode(file);

    QLocalSocket socket;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    // Whether a listener ever took the connection.
    bool reached = false;
    HandOver result = HandOver::NoAnswer;
    QByteArray answer;
    auto finish = [&](HandOver outcome) {
        if (done) return;
        done = true;
        result = outcome;
        loop.quit();
    };
    QTimer retry;
    retry.setSingleShot(true);
    retry.setInterval(kConnectRetryIntervalMs);
    QObject::connect(&retry, &QTimer::timeout, &socket, [&] { socket.connectToServer(path); });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { finish(HandOver::NoAnswer); });

    QObject::connect(&socket, &QLocalSocket::connected, &loop, [&] {
        reached = true;
        socket.write(request);
    });
    auto accepted = [&] {
        if (!answer.startsWith(kAccepted)) return false;
        socket.write(kGoAhead, kGoAheadSize);
        socket.flush();
        finish(HandOver::Accepted);
        return true;
    };
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        answer += socket.readAll();
        accepted();
    });
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, [&](QLocalSocket::LocalSocketError error) {
        if (done) return;
        // A connection that never opened has nothing to read.
        if (socket.isOpen()) answer += socket.readAll();
        if (accepted()) return;
        const bool notListeningYet =
            error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError;
        if (notListeningYet && clock.elapsed() + kConnectRetryIntervalMs < kConnectRetryMs) {
            socket.abort();
            retry.start();
            return;
        }
        finish(notListeningYet && !reached ? HandOver::NobodyListens : HandOver::NoAnswer);
    });

    deadline.start(timeoutMs);
    socket.connectToServer(path);
    if (!done) loop.exec();
    if (result == HandOver::Accepted && socket.state() == QLocalSocket::ConnectedState) {
        // The last word goes out before this reader ends.
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
    socket.abort();
    return result;
}

// ---- the running reader's window ----

OutsideRequests::OutsideRequests(BookMain& main, Prompts& prompts, const BookPages& pages)
    : QObject(&main), m_main(main), m_prompts(prompts), m_pages(pages) {
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &OutsideRequests::tryToOpen);
    m_main.installEventFilter(this);
    m_wasMaximized = m_main.isMaximized();
}

OutsideRequests::~OutsideRequests() { stopWaiting(); }

bool OutsideRequests::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_main && event->type() == QEvent::WindowStateChange && !m_main.isMinimized())
        m_wasMaximized = m_main.isMaximized();
    return QObject::eventFilter(watched, event);
}

void OutsideRequests::bringForward() {
    if (m_main.hasEnded()) return;
    if (m_main.isMinimized()) {
        if (m_wasMaximized || m_main.windowState().testFlag(Qt::WindowMaximized))
            m_main.showMaximized();
        else
            m_main.showNormal();
    } else if (!m_main.isVisible()) {
        // Not shown yet: start-up shows it.
        return;
    }
    m_main.raise();
    m_main.activateWindow();
    // A form shown over the window, or a question over that, takes the input as before.
    if (bringModalFormForward()) return;
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void OutsideRequests::take(const QString& file) {
    if (m_main.hasEnded()) return;
    bringForward();
    if (!file.isEmpty()) open(file);
}

void OutsideRequests::open(const QString& file) {
    if (m_main.hasEnded() || file.isEmpty()) return;
    m_waiting = file;
    if (m_retry.isActive()) return;
    m_atLoopTop = false;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        m_aboutToBlock = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                                 [this] { m_atLoopTop = true; });
        m_awake =
            connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { m_atLoopTop = false; });
    }
    m_retry.start();
}

void OutsideRequests::stopWaiting() {
    m_retry.stop();
    disconnect(m_aboutToBlock);
    disconnect(m_awake);
    m_atLoopTop = false;
}

void OutsideRequests::tryToOpen() {
    if (m_main.hasEnded()) {
        stopWaiting();
        m_waiting.clear();
        return;
    }
    // Inside a command that lets events run (a layout, an index search, a step of an opening), or
    // before start-up has ended: later. A menu that is open closes soon.
    if (!m_atLoopTop || !m_main.hasLoaded() || QApplication::activePopupWidget()) return;
    const QString file = m_waiting;
    if (!m_main.isEnabled() || QApplication::activeModalWidget()) {
        // A dialog is up, waiting for the user: it stays, and the file is not opened.
        stopWaiting();
        m_waiting.clear();
        bringForward();
        m_prompts.message(QStringLiteral("Tomelet cannot open %1 now: a dialog is waiting for an "
                                         "answer.\rAnswer or close it, then open the file again.")
                              .arg(QDir::toNativeSeparators(file)),
                          MessageButtons::Ok, kMessageTitle);
        return;
    }
    // Only the application's own loop is running (no drag, no other loop of its own).
    if (m_pages.layoutRunning() || QThread::currentThread()->loopLevel() > 1) return;
    stopWaiting();
    m_waiting.clear();
    m_main.OpenFromOutside(file);
}

}  // namespace tomelet
