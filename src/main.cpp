#include <QApplication>

#include "ui/shell/book_main.h"
#include "ui/shell/qt_prompts.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tomelet"));
    QApplication::setApplicationVersion(QStringLiteral("1.81"));
    QApplication::setQuitOnLastWindowClosed(false);
    tomelet::QtPrompts prompts;
    tomelet::BookMain bookMain(prompts);
    prompts.setParent(&bookMain);
    // Start-up ends the program at once when the program directory lacks its files.
    if (!bookMain.load()) return 1;
    return QApplication::exec();
}
