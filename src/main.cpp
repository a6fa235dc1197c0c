#include <QApplication>
#include <QIcon>

#include "core/shell/program_home.h"
#include "ui/shell/book_main.h"
#include "ui/shell/qt_prompts.h"
#include "ui/shell/window_icon.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tomelet"));
    QApplication::setApplicationVersion(QStringLiteral("1.81"));
    QApplication::setDesktopFileName(QStringLiteral(TOMELET_APP_ID));
    QApplication::setWindowIcon(tomelet::readerWindowIcon(QStringLiteral(TOMELET_APP_ID)));
    QApplication::setQuitOnLastWindowClosed(false);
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
    // Start-up ends the program at once when the program directory lacks its files.
    if (!bookMain.load()) return 1;
    return QApplication::exec();
}
