#include <QApplication>
#include <QDir>
#include <QIcon>
#include <cstdio>

#include "core/shell/program_home.h"
#include "ui/base/qt_prompts.h"
#include "ui/shell/book_main.h"
#include "ui/shell/command_line.h"
#include "ui/shell/window_icon.h"

namespace {

QStringList argumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Prints what the command line asked for (help, version, or what is wrong with it); the exit code.
int answer(const tomelet::CommandLine& line) {
    const bool failed = line.action == tomelet::CommandLine::Action::Fail;
    std::fputs(line.output.toLocal8Bit().constData(), failed ? stderr : stdout);
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // A relative file on the command line is one of the folder the reader was started in, which an
    // installed reader leaves for its program directory below.
    const QString startDir = QDir::currentPath();
    // --help and --version need no display: they are answered before the window system is reached.
    // Anything else waits for QApplication, which takes the window system's own options (-display,
    // -platform, -style, ...) off the line first.
    if (const tomelet::CommandLine early = tomelet::readCommandLine(argumentsOf(argc, argv), startDir);
        early.action == tomelet::CommandLine::Action::Help ||
        early.action == tomelet::CommandLine::Action::Version)
        return answer(early);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tomelet"));
    QApplication::setApplicationVersion(QStringLiteral("1.81"));
    QApplication::setDesktopFileName(QStringLiteral(TOMELET_APP_ID));
    QApplication::setWindowIcon(tomelet::readerWindowIcon(QStringLiteral(TOMELET_APP_ID)));
    QApplication::setQuitOnLastWindowClosed(false);
    const tomelet::CommandLine line = tomelet::readCommandLine(QCoreApplication::arguments(), startDir);
    if (line.action != tomelet::CommandLine::Action::Run) return answer(line);
    tomelet::QtPrompts prompts;
    // An installed reader works in its own program directory, a reader in its build tree in the
    // current one.
    const tomelet::HomeStartResult home = tomelet::enterProgramHome(
        QCoreApplication::applicationDirPath() + QStringLiteral("/" TOMELET_DATA_FROM_BIN));
    if (home.outcome == tomelet::HomeStart::Failed) {
        prompts.message(home.error, tomelet::MessageButtons::Ok, QString());
        return 1;
    }
    tomelet::BookMain bookMain(prompts);
    prompts.setParent(&bookMain);
    bookMain.setStartFile(line.file);
    // Start-up ends the program at once when the program directory lacks its files, and quietly
    // when the reader already running in the program directory took this one's file.
    if (!bookMain.load()) return bookMain.handedOver() ? 0 : 1;
    return QApplication::exec();
}
