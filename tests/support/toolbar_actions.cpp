/*
 * Reads and clicks the reader's toolbar for the tests: a key leads to its QAction, which tells
 * whether the button is on, and the click goes to the widget the toolbar shows for that action.
 */
#include "support/toolbar_actions.h"

#include <QAction>
#include <QTest>
#include <QToolBar>

#include "ui/shell/book_main_parts.h"

namespace tomelet::testing {

const QStringList& toolbarKeys() {
    static const QStringList keys = {"open", "close", "addtolist", "bookmark", "index", "changefont", "quit"};
    return keys;
}

QString enabledToolbarKeys(BookMain& main) {
    QStringList on;
    for (const QString& key : toolbarKeys())
        if (QAction* action = parts(main).toolbarButton(key); action && action->isEnabled()) on << key;
    return on.join(u' ');
}

void clickToolbar(BookMain& main, const QString& key) {
    auto* toolbar = main.findChild<QToolBar*>("Toolbar");
    QAction* action = parts(main).toolbarButton(key);
    QVERIFY2(toolbar && action, qPrintable(key));
    QWidget* button = toolbar->widgetForAction(action);
    // A disabled button would swallow the click without a sign.
    QVERIFY2(button && button->isEnabled(), qPrintable(key));
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace tomelet::testing
