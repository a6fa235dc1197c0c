#pragma once

#include <QString>
#include <QStringList>

namespace tomelet {
class BookMain;
}

namespace tomelet::testing {

// The toolbar's keys in their order on the bar.
const QStringList& toolbarKeys();
// The keys of the enabled toolbar buttons, in order, joined by blanks.
QString enabledToolbarKeys(BookMain& main);
// Clicks the toolbar button of `key` as a user would; fails the test when it is not there or disabled.
void clickToolbar(BookMain& main, const QString& key);

}  // namespace tomelet::testing
