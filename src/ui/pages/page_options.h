#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <utility>
#include <vector>

#include "core/shell/reader_options.h"

class QAction;
class QMenu;
class QWidget;

namespace tomelet {

class PageBox;

// The reader's page options as the user reaches them: a checkable action for each (joined wrapped
// lines, justified lines, hyphenated words, opening where a book was left, keeping the place on a new
// layout), offered by the pages' context menu and bound to a key that works wherever the focus is in the
// main window, a submenu of the page colours (Day, Sepia, Night) with a key that moves on to the next,
// and one of the line spacings (1.0, 1.15, 1.3, 1.5). An action shows its option's state and turns it
// on or off; the options themselves live in ReaderOptions, and each action follows its option whoever
// changes it. Justified lines and the colours are applied here: the page boxes and the measuring box
// are justified and coloured alike.
class PageOptions : public QObject {
    Q_OBJECT
public:
    // `window` takes the actions (their keys work in it); `boxes` are the two visible pages and the
    // measuring box.
    // The options offered, each an action of the menu with a key.
    static constexpr size_t kOptionCount = 5;

    PageOptions(ReaderOptions& options, QWidget& window, const std::array<PageBox*, 3>& boxes,
                QObject* parent = nullptr);

    QAction* action(ReaderOptions::Option option) const;
    // The actions in the menu's order: the five options, then the page colours' and the line
    // spacing's submenus.
    QList<QAction*> actions() const;
    // The submenu's choice of `colours`, and its action that moves on to the next colours (Day,
    // Sepia, Night, Day again), which has a key of its own.
    QAction* coloursAction(ReaderOptions::PageColours colours) const;
    QAction* nextColoursAction() const { return m_nextColours; }
    // The line spacing submenu's choice of `percent` (one of ReaderOptions::kLineSpacings), null for
    // another.
    QAction* spacingAction(int percent) const;

private:
    void follow(ReaderOptions::Option option, bool on);
    void followColours(ReaderOptions::PageColours colours);
    void followSpacing(int percent);

    ReaderOptions& m_options;
    std::array<PageBox*, 3> m_boxes;
    // One for each option, in the menu's order.
    std::array<QAction*, kOptionCount> m_actions{};
    QMenu* m_coloursMenu = nullptr;
    std::array<QAction*, 3> m_colourActions{};
    QAction* m_nextColours = nullptr;
    QMenu* m_spacingMenu = nullptr;
    std::array<QAction*, std::size(ReaderOptions::kLineSpacings)> m_spacingActions{};
};

// The options' keys in the menu's order: the key ("Ctrl+J") and the option it turns on or off.
// Needs no running application.
std::vector<std::pair<QString, QString>> pageOptionShortcuts();

}  // namespace tomelet
