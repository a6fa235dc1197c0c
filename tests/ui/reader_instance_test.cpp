// A second reader started in the program directory of a running one: it hands over its file (or
// only has the running window come forward) through the local socket, and the running reader opens
// the file as "Browse Drive" would, when it is free to. Two real BookMain windows in one process.
#include "ui/shell/reader_instance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QtEndian>
#include <cstring>
#include <functional>

#include "core/shell/program_dir_lock.h"
#include "support/form_driver.h"
#include "support/program_dir.h"
#include "support/prompts_check.h"
#include "support/scripted_prompts.h"
#include "support/shelf_driver.h"
#include "support/shelf_fixture.h"
#include "support/toolbar_actions.h"
#include "ui/base/wrapping_option.h"
#include "ui/index/index_form.h"
#include "ui/opening/book_opening.h"
#include "ui/opening/move_copy_form.h"
#include "ui/pages/book_pages.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main_parts.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

// Runs the event loop (the application's own, as the reader runs in) until `done` answers true or
// `ms` have passed; answers `done`.
bool runUntil(const std::function<bool()>& done, int ms = 5000) {
    if (done()) return true;
    QEventLoop loop;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    look.start();
    loop.exec();
    return done();
}

// Runs the event loop for `ms`.
void runFor(int ms) {
    runUntil([] { return false; }, ms);
}

QByteArray bookText(const QString& word, int lines = 40) {
    QByteArray text;
    for (int i = 0; i < lines; ++i) text += word.toUtf8() + " line " + QByteArray::number(i) + "\r\n";
    return text;
}

// A book in the book directory: opened without the copy-or-move offer.
QString bookInBookDir(const ProgramDir& dir, const QString& name, int lines = 40) {
    QDir(dir.path()).mkpath("books");
    dir.write("books/" + name, bookText(QFileInfo(name).baseName(), lines));
    return dir.path() + "books/" + name;
}

QString leftPage(BookMain& main) { return main.findChild<QPlainTextEdit*>("Page0")->toPlainText(); }

// Starts a second reader in the program directory, which hands `file` over; answers whether it did.
bool startSecond(ScriptedPrompts& prompts, const QString& file) {
    BookMain second(prompts);
    second.setStartFile(file);
    const bool loaded = second.load();
    if (loaded) {
        second.close();
        return false;
    }
    return second.handedOver() && !second.isVisible();
}

// Leaves a socket file at `path` with nothing listening on it, as a reader that was killed does.
bool leaveDeadSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (name.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

// Collects what Qt and the reader say on stderr (warnings and the like) for as long as it lives.
class CaughtMessages {
public:
    CaughtMessages() {
        s_caught = &m_lines;
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { s_caught->append(text); });
    }
    ~CaughtMessages() {
        qInstallMessageHandler(m_previous);
        s_caught = nullptr;
    }
    // What was said, without the notes of the test's surroundings (no runtime directory set, the
    // offscreen platform's missing window functions).
    QStringList strayLines() const {
        QStringList stray;
        for (const QString& line : m_lines)
            if (!line.startsWith("QStandardPaths: ") && !line.startsWith("This plugin does not support"))
                stray << line;
        return stray;
    }

private:
    static inline QStringList* s_caught = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

}  // namespace

class ReaderInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { TOMELET_CHECK_PROMPTS(m_prompts); }

    // What a second reader sends, read back; and what is never taken for a request.
    void requestsAreReadBackAndNothingElseIs_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("malformed");
        QTest::addColumn<QString>("file");
        const QByteArray file = hand_over::encode("/home/reader/Bücher/War and Peace.txt");
        QTest::newRow("a file") << file << true << false << "/home/reader/Bücher/War and Peace.txt";
        QTest::newRow("the window only") << hand_over::encode(QString()) << true << false << QString();
        QTest::newRow("a file with a line break in its name")
            << hand_over::encode("/tmp/a\nb.txt") << true << false << "/tmp/a\nb.txt";
        QTest::newRow("more bytes after it")
            << file + "junk" << true << false << "/home/reader/Bücher/War and Peace.txt";
        QTest::newRow("half of it") << file.left(file.size() / 2) << false << false << QString();
        QTest::newRow("three bytes") << file.left(3) << false << false << QString();
        auto framed = [](const QByteArray& request) {
            QByteArray out(4, '\0');
            qToBigEndian<quint32>(static_cast<quint32>(request.size()), out.data());
            return out + request;
        };
        QTest::newRow("another program's") << framed("GET / HTTP/1.0\r\n\r\n") << false << true << QString();
        QTest::newRow("far too long") << QByteArray("\x7f\xff\xff\xff", 4) << false << true << QString();
        QTest::newRow("one byte beyond the longest")
            << framed("TOMELET-HAND-OVER-1F/" + QByteArray(hand_over::kLongestRequest - 20, 'a')) << false
            << true << QString();
        QTest::newRow("a relative path")
            << framed("TOMELET-HAND-OVER-1Fbook.txt") << false << true << QString();
        QTest::newRow("a NUL in the path")
            << framed(QByteArray("TOMELET-HAND-OVER-1F/a\0b", 24)) << false << true << QString();
        QTest::newRow("not UTF-8") << framed("TOMELET-HAND-OVER-1F/a\xff.txt") << false << true << QString();
        QTest::newRow("an unknown kind")
            << framed("TOMELET-HAND-OVER-1X/a.txt") << false << true << QString();
        QTest::newRow("the window, with a path")
            << framed("TOMELET-HAND-OVER-1W/a.txt") << false << true << QString();
        QTest::newRow("a file without a path")
            << framed("TOMELET-HAND-OVER-1F") << false << true << QString();
    }
    void requestsAreReadBackAndNothingElseIs() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, complete);
        QFETCH(bool, malformed);
        QFETCH(QString, file);
        bool bad = false;
        const std::optional<QString> read = hand_over::decode(bytes, &bad);
        QCOMPARE(read.has_value(), complete);
        QCOMPARE(bad, malformed);
        if (read) QCOMPARE(*read, file);
    }

    // Every path to one directory finds one socket; another directory has its own. The socket is in
    // a folder of the user's own, and only the user can reach it.
    void theSocketBelongsToTheDirectoryAndTheUser() {
        QTemporaryDir a, b;
        QVERIFY(QFile::link(a.path(), b.path() + "/link"));
        const QString socket = readerSocketPath(a.path() + "/");
        QVERIFY(!socket.isEmpty());
        QCOMPARE(readerSocketPath(a.path()), socket);
        QCOMPARE(readerSocketPath(b.path() + "/link/"), socket);
        QCOMPARE(readerSocketPath(b.path() + "/../" + QFileInfo(b.path()).fileName() + "/link/"), socket);
        QVERIFY(readerSocketPath(b.path() + "/") != socket);
        const QFileInfo folder(QFileInfo(socket).absolutePath());
        QCOMPARE(folder.ownerId(), ::getuid());
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                         QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
        ReaderListener listener;
        QVERIFY(listener.listen(a.path() + "/"));
        const QFileInfo made(socket);
        QVERIFY(made.exists());
        QCOMPARE(made.permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        listener.close();
        QVERIFY(!QFileInfo::exists(socket));
    }

    // Started with a file while a reader runs: the second one ends quietly, and the first opens the
    // file as "Browse Drive" opens one: the book open before closed without asking, and a file the
    // shelf lists opened as that listed book.
    void aSecondReaderHandsItsFileOver() {
        ProgramDir dir;
        const QString first = bookInBookDir(dir, "first.txt");
        const QString second = bookInBookDir(dir, "second.txt");
        // The second book is on the shelf: from outside it opens as the listed "Second".
        dir.write("Book.prf", "Font = Default\r\nFont size = Default\r\nBooks in list:\r\n" +
                                  QFile::encodeName(second) +
                                  "-792ff-BK0.PRF-792ff-Second\r\nEnd of book list.\r\n");
        auto main = startReader(m_prompts);
        QVERIFY(main);
        main->OpenFromOutside(first);
        QVERIFY(parts(*main).state().BookIsOpen);
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - first"));

        QVERIFY(startSecond(m_prompts, second));
        QVERIFY(runUntil(
            [&] { return parts(*main).state().CurrentFile == second && parts(*main).state().BookIsOpen; }));
        QVERIFY(m_prompts.records().empty());
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - Second"));
        QVERIFY(parts(*main).state().BookIsListed);
        QCOMPARE(parts(*main).state().CurrentBookNumber, 0);
        QVERIFY(leftPage(*main).contains("second line 0"));
        // Only a socket and a lock: the second reader wrote nothing in the directory.
        QVERIFY(!QFileInfo::exists(dir.path() + "LayOut.prf"));
    }

    // A book listed where it lies, outside the book directory, with a bookmark and an index: every
    // road from outside, under any spelling of its path, opens it as that listed book, at its
    // bookmark, with its index, and never offers to move it.
    void aListedBookFromOutsideOpensAsItsEntry_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("spelling");
        for (const char* road : {"hand-over", "drop", "command line"}) {
            QTest::newRow(qPrintable(QString("%1, as listed").arg(road))) << road << "ext/monte.txt";
            QTest::newRow(qPrintable(QString("%1, through a link").arg(road))) << road << "link/monte.txt";
            QTest::newRow(qPrintable(QString("%1, with ./ and ..").arg(road)))
                << road << "ext/./../ext/monte.txt";
        }
    }
    void aListedBookFromOutsideOpensAsItsEntry() {
        QFETCH(QString, road);
        QFETCH(QString, spelling);
        ProgramDir dir;
        QTemporaryDir outside;
        const QString root = outside.path() + "/";
        QVERIFY(QDir(root).mkpath("ext"));
        QVERIFY(QFile::link(root + "ext", root + "link"));
        const QString listed = root + "ext/monte.txt";
        const QByteArray text = bookText("monte", 3000);
        {
            QFile f(listed);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        const QString other = bookInBookDir(dir, "other.txt");
        dir.write("Book.prf", "Font = Default\r\nFont size = Default\r\nBooks in list:\r\n" +
                                  QFile::encodeName(listed) +
                                  "-792ff-BK0.PRF-792ff-The Count\r\nEnd of book list.\r\n");
        dir.write("BK0.PRF",
                  crlf(bookPrfLines("The Count", listed, "BK0.PRF", "Bookmark = 20000", {}, {"monte"})));
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const ReaderState& s = parts(*main).state();
        // Where its bookmark opens it from the shelf.
        onShelf(*main, [](BookListForm& form) { clickListRow(form, 0, true); });
        const int bookmarked = s.CurrentPage;
        QVERIFY(bookmarked > 1);
        main->OpenFromOutside(other);
        QCOMPARE(s.CurrentFile, other);

        FormDriver<MoveCopyForm> offer(
            parts(*main).opening().moveCopyForm(),
            [](MoveCopyForm& form) {
                QTest::mouseClick(form.moveCopyOption(0), Qt::LeftButton);
                QTest::mouseClick(form.okButton(), Qt::LeftButton);
            },
            IfNeverShown::Allow);
        const QString path = root + spelling;
        if (road == "hand-over") {
            QVERIFY(startSecond(m_prompts, path));
        } else if (road == "drop") {
            QMimeData files;
            files.setUrls({QUrl::fromLocalFile(path)});
            QWidget* page = main->findChild<QPlainTextEdit*>("Page0")->viewport();
            const QPoint at(page->width() / 2, page->height() / 2);
            QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(page, &enter);
            QDropEvent drop(QPointF(main->mapFromGlobal(page->mapToGlobal(at))), Qt::CopyAction, &files,
                            Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(main.get(), &drop);
            QVERIFY(drop.isAccepted());
        } else {
            main->OpenFromOutside(path);
        }
        QVERIFY(runUntil(
            [&] { return s.CurrentFile != other && s.BookIsOpen && !parts(*main).pages().layoutRunning(); }));
        QVERIFY2(!offer.acted(), "a listed book is never offered for a move");
        QVERIFY(s.BookIsListed);
        QCOMPARE(s.CurrentBookNumber, 0);
        QCOMPARE(s.CurrentFile, listed);
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - The Count"));
        QCOMPARE(s.CurrentPage, bookmarked);
        QCOMPARE(parts(*main).indexForm().entries().size(), 1);
        QCOMPARE(QFile(listed).size(), qint64(text.size()));
        QCOMPARE(QDir(dir.path() + "books").entryList(QDir::Files), QStringList{"other.txt"});
        QVERIFY(m_prompts.records().empty());
    }

    // A file from outside the book directory draws the copy-or-move offer, over the window.
    void aFileFromOutsideTheBookDirectoryIsOfferedForCopying() {
        ProgramDir dir;
        QTemporaryDir elsewhere;
        const QString path = elsewhere.path() + "/Story.txt";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bookText("story"));
        }
        auto main = startReader(m_prompts);
        QVERIFY(main);
        bool mainDisabled = false;
        FormDriver<MoveCopyForm> offer(parts(*main).opening().moveCopyForm(), [&](MoveCopyForm& form) {
            mainDisabled = !main->isEnabled();
            QTest::mouseClick(form.moveCopyOption(1), Qt::LeftButton);
            QTest::mouseClick(form.okButton(), Qt::LeftButton);
        });
        m_prompts.answerMessage(MessageAnswer::Ok);  // 'Story' has been copied to ...
        QVERIFY(startSecond(m_prompts, path));
        QVERIFY(runUntil([&] { return parts(*main).state().BookIsOpen; }));
        QVERIFY(mainDisabled);
        QCOMPARE(m_prompts.records().back().text, "'Story' has been copied to " + dir.path() + "books/");
        QCOMPARE(parts(*main).state().CurrentFile, dir.path() + "books/Story.TXT");
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - Story"));
    }

    // The reader started with a file opens it once start-up has shown the window.
    void theStartFileOpensOnceTheWindowIsUp() {
        ProgramDir dir;
        const QString book = bookInBookDir(dir, "start.txt");
        BookMain main(m_prompts);
        main.setStartFile(book);
        QVERIFY(main.load());
        // Not inside start-up: the window is shown empty first.
        QVERIFY(!parts(main).state().BookIsOpen);
        QVERIFY(main.isVisible());
        QVERIFY(runUntil([&] { return parts(main).state().BookIsOpen; }));
        QCOMPARE(main.windowTitle(), QString("Tomelet 1.81 - start"));
        QCOMPARE(parts(main).state().CurrentPage, 1);
        main.close();
    }

    // A file dragged from a file manager and dropped on the window (over a page, say) opens as a
    // file handed over does; a drag that carries no local file is not taken, nor is any while a
    // form is up over the window.
    void aFileDroppedOnTheWindowOpens() {
        ProgramDir dir;
        const QString open = bookInBookDir(dir, "open.txt");
        const QString dropped = bookInBookDir(dir, "dropped.txt");
        auto main = startReader(m_prompts);
        QVERIFY(main);
        main->OpenFromOutside(open);
        QWidget* page = main->findChild<QPlainTextEdit*>("Page0")->viewport();
        const QPoint at(page->width() / 2, page->height() / 2);
        const auto drag = [&](const QMimeData& data) {
            QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::NoButton,
                                  Qt::NoModifier);
            enter.setAccepted(false);
            QApplication::sendEvent(page, &enter);
            return enter.isAccepted();
        };

        QMimeData text, web;
        text.setText(dropped);
        web.setUrls({QUrl("https://example.org/book.txt")});
        QVERIFY(!drag(text));
        QVERIFY(!drag(web));
        bool takenUnderAForm = true;
        ShelfDriver shelf(*main, [&](BookListForm& form) {
            QMimeData file;
            file.setUrls({QUrl::fromLocalFile(dropped)});
            takenUnderAForm = drag(file);
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
        clickToolbar(*main, "open");
        QVERIFY(!takenUnderAForm);
        QCOMPARE(parts(*main).state().CurrentFile, open);

        QMimeData files;
        files.setUrls(
            {QUrl("https://example.org/other.txt"), QUrl::fromLocalFile(dropped), QUrl::fromLocalFile(open)});
        QVERIFY(drag(files));
        QDropEvent drop(QPointF(main->mapFromGlobal(page->mapToGlobal(at))), Qt::CopyAction, &files,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main.get(), &drop);
        QVERIFY(drop.isAccepted());
        QVERIFY(runUntil([&] { return parts(*main).state().CurrentFile == dropped; }));
        QVERIFY(parts(*main).state().BookIsOpen);
        QVERIFY(!parts(*main).state().BookIsListed);
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - dropped"));
        QVERIFY(m_prompts.records().empty());
    }

    // A file that cannot be read is refused as "Browse Drive" refuses it; the open book stays open.
    void anUnreadableFileIsRefusedAndTheBookStays_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("missing") << "missing";
        QTest::newRow("empty") << "empty";
        QTest::newRow("a folder") << "folder";
    }
    void anUnreadableFileIsRefusedAndTheBookStays() {
        QFETCH(QString, what);
        ProgramDir dir;
        const QString open = bookInBookDir(dir, "open.txt");
        QString path = dir.path() + "nothing.txt";
        if (what == "empty") dir.write("nothing.txt", "");
        if (what == "folder") QVERIFY(QDir(dir.path()).mkdir("nothing.txt"));
        auto main = startReader(m_prompts);
        QVERIFY(main);
        main->OpenFromOutside(open);
        const QString page = leftPage(*main);
        m_prompts.answerMessage(MessageAnswer::Ok);
        QVERIFY(startSecond(m_prompts, path));
        QVERIFY(runUntil([&] { return !m_prompts.records().empty(); }));
        QCOMPARE(m_prompts.records().back().text, QString("Can't find the specified file."));
        QCOMPARE(m_prompts.records().back().title, QString("Tomelet"));
        QVERIFY(m_prompts.records().back().buttons == MessageButtons::Ok);
        QVERIFY(parts(*main).state().BookIsOpen);
        QCOMPARE(parts(*main).state().CurrentFile, open);
        QCOMPARE(leftPage(*main), page);
    }

    // Started without a file: the running window comes forward, back from minimised as it was.
    void aSecondReaderWithoutAFileBringsTheWindowBack_data() {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("normal") << false;
        QTest::newRow("maximised") << true;
    }
    void aSecondReaderWithoutAFileBringsTheWindowBack() {
        QFETCH(bool, maximized);
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        if (maximized) main->showMaximized();
        QCoreApplication::processEvents();
        main->showMinimized();
        QCoreApplication::processEvents();
        QVERIFY(main->isMinimized());
        QVERIFY(startSecond(m_prompts, QString()));
        QVERIFY(runUntil([&] { return !main->isMinimized(); }));
        QVERIFY(main->isVisible());
        QCOMPARE(main->isMaximized(), maximized);
        QVERIFY(!parts(*main).state().BookIsOpen);
        QVERIFY(parts(*main).outsideRequests().waiting().isEmpty());
        QVERIFY(m_prompts.records().empty());
    }

    // With a dialog up, the file is not opened behind it: the dialog comes forward with the window
    // and the reader says why. The dialog goes on as before.
    void aFileHandedOverWhileADialogIsUpIsRefused() {
        ProgramDir dir;
        const QString book = bookInBookDir(dir, "later.txt");
        auto main = startReader(m_prompts);
        QVERIFY(main);
        bool stillUp = false;
        ShelfDriver shelf(*main, [&](BookListForm& form) {
            m_prompts.answerMessage(MessageAnswer::Ok);
            QVERIFY(startSecond(m_prompts, book));
            QVERIFY(runUntil([&] { return !m_prompts.records().empty(); }));
            stillUp = form.isVisible();
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
        clickToolbar(*main, "open");
        QVERIFY(stillUp);
        QCOMPARE(m_prompts.records().size(), size_t(1));
        QCOMPARE(m_prompts.records()[0].text, "Tomelet cannot open " + book +
                                                  " now: a dialog is waiting for an answer.\rAnswer or "
                                                  "close it, then open the file again.");
        QCOMPARE(m_prompts.records()[0].owner, QString("BookListForm"));
        QCOMPARE(m_prompts.records()[0].title, QString("Tomelet"));
        // Nothing waits to be opened later.
        runFor(100);
        QVERIFY(!parts(*main).state().BookIsOpen);
        QVERIFY(parts(*main).outsideRequests().waiting().isEmpty());
    }

    // While pages are laid out the file waits; it opens once the layout has ended, never inside it.
    void aFileHandedOverDuringALayoutOpensAfterIt() {
        ProgramDir dir;
        const QString longBook = bookInBookDir(dir, "long.txt", 20000);
        const QString next = bookInBookDir(dir, "next.txt");
        auto main = startReader(m_prompts);
        QVERIFY(main);
        main->OpenFromOutside(longBook);
        QVERIFY(parts(*main).state().PageCount > 100);

        QStringList laidOut;  // the book of every layout, as it ends
        connect(&parts(*main).shell(), &ReaderShell::layoutEnded, this,
                [&] { laidOut << QFileInfo(parts(*main).state().CurrentFile).fileName(); });
        QTimer handOver;
        handOver.setInterval(0);
        QString openDuringLayout;
        connect(&handOver, &QTimer::timeout, this, [&] {
            if (!parts(*main).pages().layoutRunning() || parts(*main).state().PageCount < 3) return;
            handOver.stop();
            QVERIFY(startSecond(m_prompts, next));
            // The layout goes on letting events run, for long enough for the file to be tried.
            QElapsedTimer beats;
            beats.start();
            while (beats.elapsed() < 200) QCoreApplication::processEvents();
            openDuringLayout = parts(*main).state().CurrentFile;
        });
        handOver.start();
        main->resize(main->width() - 100, main->height() - 60);
        QVERIFY(runUntil([&] {
            return parts(*main).state().CurrentFile == next && !parts(*main).pages().layoutRunning();
        }));
        QVERIFY(!handOver.isActive());
        QCOMPARE(openDuringLayout, longBook);
        QCOMPARE(laidOut, QStringList({"long.txt", "next.txt"}));
        QVERIFY(leftPage(*main).contains("next line 0"));
        QVERIFY(m_prompts.records().empty());
    }

    // Nor inside any other handler that lets events run, as the reader's commands do (the index
    // search, the toolbar's enabling): the file opens once the handler has returned.
    void aFileHandedOverDuringAHandlerOpensAfterIt() {
        ProgramDir dir;
        const QString first = bookInBookDir(dir, "first.txt");
        const QString next = bookInBookDir(dir, "next.txt");
        auto main = startReader(m_prompts);
        QVERIFY(main);
        main->OpenFromOutside(first);
        QString openInHandler;
        QTimer::singleShot(0, this, [&] {
            QVERIFY(startSecond(m_prompts, next));
            QElapsedTimer beats;
            beats.start();
            while (beats.elapsed() < 200) QCoreApplication::processEvents();
            openInHandler = parts(*main).state().CurrentFile;
        });
        QVERIFY(runUntil([&] { return parts(*main).state().CurrentFile == next; }));
        QCOMPARE(openInHandler, first);
        QVERIFY(parts(*main).state().BookIsOpen);
    }

    // A socket left by a reader that was killed is taken over by the next reader of the directory.
    void aDeadReadersSocketIsReplaced() {
        ProgramDir dir;
        const QString socket = readerSocketPath(dir.path());
        QFile::remove(socket);
        QVERIFY(leaveDeadSocket(socket));
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const QString book = bookInBookDir(dir, "after.txt");
        QVERIFY(startSecond(m_prompts, book));
        QVERIFY(runUntil([&] { return parts(*main).state().BookIsOpen; }));
        QCOMPARE(parts(*main).state().CurrentFile, book);
    }

    // A second reader whose running reader does not answer (nothing listens) says what it always
    // said, and ends, having written nothing.
    void aRunningReaderThatDoesNotAnswerIsTold() {
        ProgramDir dir;
        ProgramDirLock held(dir.path());
        QVERIFY(held.lock() == ProgramDirLock::Outcome::Locked);
        m_prompts.answerMessage(MessageAnswer::Ok);
        {
            CaughtMessages caught;
            BookMain second(m_prompts);
            second.setStartFile(dir.path() + "book.txt");
            QVERIFY(!second.load());
            QVERIFY(!second.handedOver());
            QVERIFY(!second.isVisible());
            QCOMPARE(caught.strayLines(), QStringList());
        }
        QCOMPARE(m_prompts.records().size(), size_t(1));
        QCOMPARE(m_prompts.records()[0].text,
                 "Tomelet is already running in " + dir.path() +
                     ".\rOnly one reader can use a program directory at a time.");
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size(),
                 ProgramDir::bitmapNames().size() + 1);  // the bitmaps and the lock
    }

    // A lock file that names no reader (what a power cut leaves) while nothing listens on the socket:
    // no reader runs there, and the one started takes the directory over, saying nothing, as it
    // takes over a dead reader's lock. Later readers then hand their files to it.
    void aLockThatNamesNoReaderIsTakenOver_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("deadSocket");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("zeros, a dead reader's socket left") << QByteArray(64, '\0') << true;
        QTest::newRow("words") << QByteArray("garbage\n") << false;
    }
    void aLockThatNamesNoReaderIsTakenOver() {
        QFETCH(QByteArray, content);
        QFETCH(bool, deadSocket);
        ProgramDir dir;
        dir.write("tomelet.lock", content);
        const QString socket = readerSocketPath(dir.path());
        QFile::remove(socket);
        if (deadSocket) QVERIFY(leaveDeadSocket(socket));
        const QString book = bookInBookDir(dir, "mine.txt");
        QStringList said;
        {
            CaughtMessages caught;
            BookMain main(m_prompts);
            main.setStartFile(book);
            QVERIFY(main.load());
            QVERIFY(!main.handedOver());
            said = caught.strayLines();
            QVERIFY(m_prompts.records().empty());
            ProgramDirLock look(dir.path());
            QVERIFY(look.lock() == ProgramDirLock::Outcome::HeldByAnotherReader);
            QCOMPARE(look.holderPid(), qint64(::getpid()));
            QVERIFY(runUntil([&] { return parts(main).state().CurrentFile == book; }));
            const QString next = bookInBookDir(dir, "next.txt");
            QVERIFY(startSecond(m_prompts, next));
            QVERIFY(runUntil([&] { return parts(main).state().CurrentFile == next; }));
            main.close();
        }
        // Nothing stray on stderr from the look at the socket.
        QCOMPARE(said, QStringList());
    }

    // A lock file that names no reader, while something listens on the socket (a reader whose lock
    // was damaged under it): that reader runs, and the directory is not taken from it.
    void aLockThatNamesNoReaderIsKeptWhileSomethingListens() {
        ProgramDir dir;
        dir.write("tomelet.lock", QByteArray());
        const QString socket = readerSocketPath(dir.path());
        QLocalServer mute;
        QLocalServer::removeServer(socket);
        QVERIFY(mute.listen(socket));
        m_prompts.answerMessage(MessageAnswer::Ok);
        {
            BookMain second(m_prompts);
            QVERIFY(!second.load());
            QVERIFY(!second.handedOver());
        }
        QCOMPARE(m_prompts.records().size(), size_t(1));
        QVERIFY(m_prompts.records()[0].text.startsWith("Tomelet is already running in " + dir.path()));
        QCOMPARE(dir.read("tomelet.lock"), QByteArray());
    }

    // A listener that takes a connection but never answers: the later reader gives up in time.
    void aListenerThatNeverAnswersIsNoAnswer() {
        QTemporaryDir dir;
        const QString socket = readerSocketPath(dir.path() + "/");
        QLocalServer mute;
        QLocalServer::removeServer(socket);
        QVERIFY(mute.listen(socket));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(handOverToRunningReader(dir.path() + "/", "/tmp/x.txt", 300), HandOver::NoAnswer);
        QVERIFY(clock.elapsed() < 3000);
    }

    // Garbage on the socket is dropped and opens nothing; the reader goes on answering others.
    void garbageOnTheSocketOpensNothing() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        QLocalSocket raw;
        raw.connectToServer(readerSocketPath(dir.path()));
        QVERIFY(raw.waitForConnected(1000));
        raw.write(QByteArray("\x00\x00\x00\x10", 4) + "0123456789abcdef");
        raw.flush();
        QVERIFY(runUntil([&] { return raw.state() == QLocalSocket::UnconnectedState; }));
        QVERIFY(raw.readAll().isEmpty());
        QVERIFY(parts(*main).outsideRequests().waiting().isEmpty());
        const QString book = bookInBookDir(dir, "fine.txt");
        QVERIFY(startSecond(m_prompts, book));
        QVERIFY(runUntil([&] { return parts(*main).state().BookIsOpen; }));
    }

    // A later reader that gave up before it saw the answer has told the user that the running
    // reader does not answer: its file is not opened after all. Only its last word, once it has
    // seen the answer, has the file opened.
    void aFileIsOpenedOnlyOnceTheLaterReaderHasSeenTheAnswer() {
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const QString book = bookInBookDir(dir, "late.txt");
        QLocalSocket late;
        late.connectToServer(readerSocketPath(dir.path()));
        QVERIFY(late.waitForConnected(1000));
        late.write(hand_over::encode(book));
        late.flush();
        QVERIFY(runUntil([&] { return late.bytesAvailable() >= 3; }));
        QCOMPARE(late.readAll(), QByteArray("OK\n"));
        late.abort();
        runFor(200);
        QVERIFY(!parts(*main).state().BookIsOpen);
        QVERIFY(parts(*main).outsideRequests().waiting().isEmpty());
        QVERIFY(m_prompts.records().empty());
    }

    // Once the running reader has ended, the next one starts as the first again.
    void afterTheRunningReaderHasEndedTheNextOneRuns() {
        ProgramDir dir;
        auto first = startReader(m_prompts);
        QVERIFY(first);
        first->close();
        QVERIFY(first->hasEnded());
        const QString book = bookInBookDir(dir, "own.txt");
        BookMain next(m_prompts);
        next.setStartFile(book);
        QVERIFY(next.load());
        QVERIFY(!next.handedOver());
        QVERIFY(runUntil([&] { return parts(next).state().BookIsOpen; }));
        QCOMPARE(parts(next).state().CurrentFile, book);
        next.close();
    }

private:
    ScriptedPrompts m_prompts;
};

QTEST_MAIN(ReaderInstanceTest)
#include "reader_instance_test.moc"
