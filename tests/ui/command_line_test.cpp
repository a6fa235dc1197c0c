// The reader's command line: what it reads from it, and the reader itself run with --help,
// --version, a wrong option, and a file handed to the reader already running.
#include "ui/shell/command_line.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "support/form_driver.h"
#include "support/program_dir.h"
#include "support/prompts_check.h"
#include "support/scripted_prompts.h"
#include "ui/base/wrapping_option.h"
#include "ui/opening/book_opening.h"
#include "ui/opening/move_copy_form.h"
#include "ui/shell/book_main_parts.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

using Action = CommandLine::Action;

// What one run of the reader left behind. The defaults describe a reader that never started, so a
// test checks `ended` before it trusts the other fields.
struct Run {
    int exitCode = -1;
    bool ended = false;
    QByteArray out;
    QByteArray err;
};

// Runs the reader with `arguments` in `workDir` and waits for it to end, letting events run.
Run runReader(const QStringList& arguments,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
              const QString& program = QStringLiteral(TOMELET_EXECUTABLE),
              const QString& workDir = QString()) {
    QProcess reader;
    reader.setProcessEnvironment(environment);
    if (!workDir.isEmpty()) reader.setWorkingDirectory(workDir);
    reader.start(program, arguments);
    Run run;
    // A program that can't be started within ten seconds gives back the default Run: not ended,
    // exit code -1, no output.
    if (!reader.waitForStarted(10000)) return run;
    // Waiting in an event loop, not in waitForFinished alone, keeps this process answering. The
    // test that hands a file over needs that, as the window taking the file lives in this same
    // thread.
    QEventLoop loop;
    QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // A short run may already be over when waitForStarted returns. Its finished signal then came
    // before the connection above, and without this check the loop would sit until the 20 second
    // timer.
    if (reader.state() != QProcess::NotRunning) loop.exec();
    // Taken before the kill below, so a reader that had to be killed still counts as not ended.
    run.ended = reader.state() == QProcess::NotRunning;
    if (!run.ended) {
        reader.kill();
        // Waits for the killed process to be gone, so that its exit status can be read and
        // `reader` isn't destroyed while it still runs.
        reader.waitForFinished();
    }
    // QProcess gives a meaningful exit code just for a normal exit. A crash or a kill becomes -1,
    // which can't be taken for the 0 of success.
    run.exitCode = reader.exitStatus() == QProcess::NormalExit ? reader.exitCode() : -1;
    run.out = reader.readAllStandardOutput();
    run.err = reader.readAllStandardError();
    return run;
}

// Drops blank lines and the ones Qt's QStandardPaths prints about the machine's runtime folder.
// Each line kept ends in a newline: "QStandardPaths: x\ntomelet: y\n" becomes "tomelet: y\n", and
// an error stream with nothing else in it becomes empty, which the tests compare with
// QByteArray().
QByteArray withoutRuntimeWarnings(const QByteArray& err) {
    QByteArray kept;
    for (const QByteArray& line : err.split('\n'))
        if (!line.isEmpty() && !line.startsWith("QStandardPaths:")) kept += line + '\n';
    return kept;
}

}  // namespace

// Tests on two levels. Some call readCommandLine and commandLineHelp directly, with a start folder
// of their own; the rest start the built executable through runReader and judge its exit code, its
// output and what it leaves on disk.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, so a complaint about the
    // prompts is reported against the row that caused it.
    void cleanup() { TOMELET_CHECK_PROMPTS(m_prompts); }

    void theLineIsRead_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        // The file expected, relative to the start folder; or the start of the output.
        QTest::addColumn<QString>("expected");
        // The column holds an int and QFETCH must name the same type, so the actions are cast here
        // and `line.action` is cast again when compared.
        const int run = int(Action::Run), help = int(Action::Help), version = int(Action::Version),
                  fail = int(Action::Fail);
        QTest::newRow("nothing") << QStringList() << run << QString();
        // The "@" stands for the start folder, whose path isn't known until the test makes it;
        // theLineIsRead puts the path in.
        QTest::newRow("a file here") << QStringList{"book.txt"} << run << "@/book.txt";
        QTest::newRow("a file below") << QStringList{"sub/book.txt"} << run << "@/sub/book.txt";
        QTest::newRow("a file above") << QStringList{"../book.txt"} << run << "@/../book.txt";
        // Without an "@" the path is compared as it stands: the start folder must not be put
        // before an absolute name.
        QTest::newRow("an absolute file")
            << QStringList{"/books/War and Peace.rtf"} << run << "/books/War and Peace.rtf";
        // After "--" a leading dash no longer marks an option, so this is a file name.
        QTest::newRow("a file after --") << QStringList{"--", "-dash.txt"} << run << "@/-dash.txt";
        QTest::newRow("--help") << QStringList{"--help"} << help << "Usage: tomelet";
        QTest::newRow("-h") << QStringList{"-h"} << help << "Usage: tomelet";
        // The wrong option comes first, yet the action is Help and not Fail: the order of the
        // arguments doesn't matter.
        QTest::newRow("help wins over a wrong option")
            << QStringList{"--bogus", "--help"} << help << "Usage:";
        QTest::newRow("help wins over a file") << QStringList{"book.txt", "-h"} << help << "Usage:";
        QTest::newRow("--version") << QStringList{"--version"} << version << "Tomelet 1.81\n";
        QTest::newRow("-v") << QStringList{"-v"} << version << "Tomelet 1.81\n";
        QTest::newRow("a wrong option")
            << QStringList{"--bogus"} << fail << "tomelet: Unknown option 'bogus'.\nTry 'tomelet --help'";
        QTest::newRow("a wrong short option")
            << QStringList{"-x", "book.txt"} << fail << "tomelet: Unknown option 'x'.";
        QTest::newRow("two files") << QStringList{"a.txt", "b.txt"} << fail
                                   << "tomelet: Only one file can be opened at a time.";
        // An empty argument differs from no argument at all: the first row runs the reader without
        // a file, this one fails.
        QTest::newRow("an empty name") << QStringList{""} << fail << "tomelet: The file name is empty.";
    }
    void theLineIsRead() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, expected);
        QTemporaryDir start;
        // The folder "sub" is real but no book.txt is ever made, so these rows also show that a
        // file needn't exist for its name to be read.
        QVERIFY(QDir(start.path()).mkdir("sub"));
        // The temporary folder may itself lie behind a link. The canonical path keeps the expected
        // names equal to ones resolved through the file system.
        const QString startDir = QFileInfo(start.path()).canonicalFilePath();
        const CommandLine line = readCommandLine(QStringList{"tomelet"} + arguments, startDir);
        QCOMPARE(int(line.action), action);
        if (action == int(Action::Run)) {
            QString file = expected;
            // Drops the "@" and folds the path: with the start folder /tmp/a, "@/../book.txt"
            // becomes /tmp/a/../book.txt and then /tmp/book.txt.
            if (file.startsWith(u'@')) file = QDir::cleanPath(startDir + file.mid(1));
            QCOMPARE(line.file, file);
            QVERIFY(line.output.isEmpty());
        } else {
            // Just the start is compared, so a row can leave out the rest of a long text; the
            // second argument shows the whole output on failure.
            QVERIFY2(line.output.startsWith(expected), qPrintable(line.output));
            QVERIFY(line.output.endsWith(u'\n'));
            QVERIFY(line.file.isEmpty());
        }
        if (action == int(Action::Help)) QCOMPARE(line.output, commandLineHelp());
    }

    // A folder reached through a link is resolved as the system resolves it: "link/../book.txt" is
    // the book beside the folder the link leads to. The book keeps the name it was given.
    void aLinkedFolderIsResolvedAsTheSystemDoes() {
        QTemporaryDir start, elsewhere;
        QVERIFY(QDir(elsewhere.path()).mkdir("deep"));
        QVERIFY(QFile::link(elsewhere.path() + "/deep", start.path() + "/link"));
        // The target real.txt is never made, so the link dangles. The name expected is still
        // alias.txt: links are followed in the folder part, not in the file's own name.
        QVERIFY(QFile::link(elsewhere.path() + "/deep/real.txt", start.path() + "/alias.txt"));
        const QString startDir = QFileInfo(start.path()).canonicalFilePath();
        const QString other = QFileInfo(elsewhere.path()).canonicalFilePath();
        // Folding the text alone would cancel "link/.." and give book.txt in the start folder.
        // Following the link first leads to "deep", whose parent is the other folder.
        QCOMPARE(readCommandLine({"tomelet", "link/../book.txt"}, startDir).file, other + "/book.txt");
        QCOMPARE(readCommandLine({"tomelet", "alias.txt"}, startDir).file, startDir + "/alias.txt");
    }

    void theHelpListsEveryOptionAndTheFile() {
        const QString help = commandLineHelp();
        for (const char* part :
             {"Usage: tomelet [options] [FILE]", "\n  -h, --help  ", "\n  -v, --version  ", "\n  FILE  ",
              "\n  Ctrl+O  ", "  View the Reading List\n", "\n  Ctrl+Shift+D  ", "\n  Ctrl+Q  "})
            QVERIFY2(help.contains(QString::fromUtf8(part)), part);
        // The help is wrapped, so this phrase may be split over two lines; simplified() turns each
        // run of blanks and line breaks into one blank before the search.
        QVERIFY(help.simplified().contains("as \"Browse Drive\" on the bookshelf opens one"));
        for (const QString& line : help.split(u'\n')) QVERIFY2(line.size() <= 79, qPrintable(line));
    }

    // The reader itself: --help and --version print and end at once, with no display at all.
    void helpAndVersionPrintAndEnd_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("display");
        QTest::newRow("--help") << "--help" << true;
        QTest::newRow("--version") << "--version" << true;
        QTest::newRow("--help without a display") << "--help" << false;
        QTest::newRow("--version without a display") << "-v" << false;
    }
    void helpAndVersionPrintAndEnd() {
        QFETCH(QString, option);
        QFETCH(bool, display);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!display) {
            // The window system the reader would need, and cannot reach.
            environment.insert("QT_QPA_PLATFORM", "xcb");
            // With xcb chosen and no display named, creating the GUI application would end the
            // program. An exit code of 0 therefore shows that the text is printed before that
            // point.
            environment.remove("DISPLAY");
            environment.remove("WAYLAND_DISPLAY");
        }
        QTemporaryDir empty;
        const Run run = runReader({option}, environment, QStringLiteral(TOMELET_EXECUTABLE), empty.path());
        QVERIFY(run.ended);
        QCOMPARE(run.exitCode, 0);
        // "-v" and "--version" both lack the word "help" and so expect the version line.
        const bool help = option.contains("help");
        QCOMPARE(QString::fromLocal8Bit(run.out), help ? commandLineHelp() : QString("Tomelet 1.81\n"));
        QCOMPARE(withoutRuntimeWarnings(run.err), QByteArray());
        // Nothing written where it was started.
        QVERIFY(QDir(empty.path()).isEmpty());
    }

    // A wrong line says what is wrong and ends with a failure, before any window or file.
    void aWrongLineSaysSoAndFails_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("told");
        QTest::newRow("--bogus") << QStringList{"--bogus"}
                                 << QByteArray("tomelet: Unknown option 'bogus'.\n");
        QTest::newRow("two files") << QStringList{"a.txt", "b.txt"}
                                   << QByteArray("tomelet: Only one file can be opened at a time.\n");
    }
    void aWrongLineSaysSoAndFails() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, told);
        QTemporaryDir empty;
        const Run run = runReader(arguments, QProcessEnvironment::systemEnvironment(),
                                  QStringLiteral(TOMELET_EXECUTABLE), empty.path());
        QVERIFY(run.ended);
        QVERIFY(run.exitCode != 0);
        QVERIFY(run.out.isEmpty());
        // Compared whole, so the message and the hint must be all that is told, in this order.
        QCOMPARE(withoutRuntimeWarnings(run.err), told + "Try 'tomelet --help' for more information.\n");
        QVERIFY(QDir(empty.path()).isEmpty());
    }

    // An installed reader started with a relative file in some folder: the file is that folder's,
    // not one of the program directory the reader works in. Here it is handed to the reader that
    // runs in the program directory (this test's), and the started one ends quietly.
    void anInstalledReaderTakesTheFileFromWhereItWasStarted() {
        ProgramDir home;
        QTemporaryDir prefix, start;
        // An installation: the reader, and its data folder found from the reader's own.
        QVERIFY(QDir().mkpath(prefix.path() + "/bin"));
        // The macro is glued to the literals around it by the compiler, so it must be a string
        // literal holding a path relative to "bin".
        const QString data = QDir::cleanPath(prefix.path() + "/bin/" TOMELET_DATA_FROM_BIN);
        QVERIFY(QDir().mkpath(data));
        for (const QString& bitmap : ProgramDir::bitmapNames())
            QVERIFY(QFile::copy(home.file(bitmap), data + "/" + bitmap));
        const QString reader = prefix.path() + "/bin/tomelet";
        // QFile::copy carries the permissions over, so the copy can be started.
        QVERIFY(QFile::copy(QStringLiteral(TOMELET_EXECUTABLE), reader));
        QVERIFY(QDir(start.path()).mkdir("sub"));
        {
            // The block closes the file, which puts its bytes on disk before any reader looks for
            // it.
            QFile book(start.path() + "/sub/book.txt");
            QVERIFY(book.open(QIODevice::WriteOnly));
            book.write("A book from where the reader was started.\r\n");
        }

        BookMain running(m_prompts);
        QVERIFY(running.load());
        QString offered;
        // Set up before the reader is started, since the form can appear as soon as events run
        // inside runReader. The file's name is noted while the form is up, before the clicks
        // answer it.
        FormDriver<MoveCopyForm> offer(parts(running).opening().moveCopyForm(), [&](MoveCopyForm& form) {
            offered = parts(running).state().CurrentFile;
            QTest::mouseClick(form.moveCopyOption(2), Qt::LeftButton);
            QTest::mouseClick(form.okButton(), Qt::LeftButton);
        });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the started reader at the program directory of this test; the variable is set for
        // that process alone.
        environment.insert("TOMELET_HOME", home.path());
        const Run run = runReader({"sub/book.txt"}, environment, reader, start.path());
        QVERIFY(run.ended);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(withoutRuntimeWarnings(run.err), QByteArray());
        QEventLoop loop;
        QTimer look;
        // The started reader may end before the book is open here, so the state is looked at every
        // 5 ms. The 5 second timer just stops the waiting; the checks below decide whether the
        // test passes.
        connect(&look, &QTimer::timeout, &loop, [&] {
            if (parts(running).state().BookIsOpen) loop.quit();
        });
        look.start(5);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        const QString expected = QFileInfo(start.path()).canonicalFilePath() + "/sub/book.txt";
        QCOMPARE(offered, expected);
        QVERIFY(parts(running).state().BookIsOpen);
        QCOMPARE(parts(running).state().CurrentFile, expected);
        QCOMPARE(running.windowTitle(), QString("Tomelet 1.81 - book"));
        running.close();
    }

private:
    // Handed to the window the test opens and checked in cleanup. As a member it outlives that
    // window, which is local to its test.
    ScriptedPrompts m_prompts;
};

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
