#include "ui/pages/page_options.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

#include "ui/pages/page_box.h"

namespace tomelet {

namespace {

struct PageOptionSpec {
    ReaderOptions::Option option;
    const char* objectName;
    // The menu's text, with its mnemonic.
    const char* text;
    // What the option does, for the help and the README.
    const char* does;
    // In portable text; taken by none of the toolbar's keys, the page keys or the desktop's standard
    // keys of a reader (Ctrl+J justifies, as in word processors).
    const char* shortcut;
};

constexpr PageOptionSpec kPageOptions[] = {
    {ReaderOptions::Option::JoinWrappedLines, "joinWrappedLines", "&Join Wrapped Lines",
     "Join Wrapped Lines: a paragraph's lines run on, as in a printed book", "Ctrl+Shift+J"},
    {ReaderOptions::Option::JustifyLines, "justifyLines", "J&ustified Lines",
     "Justified Lines: both edges of the lines straight", "Ctrl+J"},
    {ReaderOptions::Option::OpenWhereLeftOff, "openWhereLeftOff", "Open Where I &Left Off",
     "Open Where I Left Off: a book opens again at the spread it showed when it was closed", "Ctrl+Shift+L"},
};

size_t indexOf(ReaderOptions::Option option) {
    for (size_t i = 0; i < std::size(kPageOptions); ++i)
        if (kPageOptions[i].option == option) return i;
    return 0;
}

}  // namespace

PageOptions::PageOptions(ReaderOptions& options, QWidget& window, const std::array<PageBox*, 3>& boxes,
                         QObject* parent)
    : QObject(parent), m_options(options), m_boxes(boxes) {
    for (size_t i = 0; i < std::size(kPageOptions); ++i) {
        const PageOptionSpec& spec = kPageOptions[i];
        auto* action = new QAction(QString::fromLatin1(spec.text), &window);
        action->setObjectName(QString::fromLatin1(spec.objectName));
        action->setCheckable(true);
        action->setChecked(m_options.isOn(spec.option));
        action->setShortcut(QKeySequence(QString::fromLatin1(spec.shortcut), QKeySequence::PortableText));
        // Only in the main window, and only while it is enabled: not while a form shown modal over it
        // has disabled it.
        action->setShortcutContext(Qt::WindowShortcut);
        window.addAction(action);
        const ReaderOptions::Option option = spec.option;
        connect(action, &QAction::toggled, this, [this, option](bool on) { m_options.set(option, on); });
        m_actions[i] = action;
    }
    connect(&m_options, &ReaderOptions::changed, this, &PageOptions::follow);
    for (PageBox* box : m_boxes) {
        if (!box) continue;
        box->setJustified(m_options.isOn(ReaderOptions::Option::JustifyLines));
        box->setMenuActions(actions());
    }
}

QAction* PageOptions::action(ReaderOptions::Option option) const { return m_actions[indexOf(option)]; }

QList<QAction*> PageOptions::actions() const { return QList<QAction*>(m_actions.begin(), m_actions.end()); }

void PageOptions::follow(ReaderOptions::Option option, bool on) {
    QAction* shown = action(option);
    if (shown->isChecked() != on) shown->setChecked(on);
    if (option == ReaderOptions::Option::JustifyLines)
        // The cut of the pages does not change (justifying moves words along their lines, never to
        // another line), so the spread on display is only drawn anew.
        for (PageBox* box : m_boxes)
            if (box) box->setJustified(on);
}

std::vector<std::pair<QString, QString>> pageOptionShortcuts() {
    std::vector<std::pair<QString, QString>> keys;
    for (const PageOptionSpec& spec : kPageOptions)
        keys.emplace_back(QString::fromLatin1(spec.shortcut), QString::fromLatin1(spec.does));
    return keys;
}

}  // namespace tomelet
