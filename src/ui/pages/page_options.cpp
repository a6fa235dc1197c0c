#include "ui/pages/page_options.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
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
    {ReaderOptions::Option::HyphenateWords, "hyphenateWords", "&Hyphenate Words",
     "Hyphenate Words: long words break at a line's end, with a hyphen, in the book's language",
     "Ctrl+Shift+H"},
    {ReaderOptions::Option::OpenWhereLeftOff, "openWhereLeftOff", "Open Where I &Left Off",
     "Open Where I Left Off: a book opens again at the spread it showed when it was closed", "Ctrl+Shift+L"},
    {ReaderOptions::Option::KeepPlaceOnNewLayout, "keepPlaceOnNewLayout", "&Keep My Place on a New Layout",
     "Keep My Place on a New Layout: a resize or a font change keeps the text on display", "Ctrl+Shift+K"},
};

static_assert(std::size(kPageOptions) == PageOptions::kOptionCount, "an action for every page option");

struct PageColoursSpec {
    ReaderOptions::PageColours colours;
    const char* objectName;
    const char* text;
};

constexpr PageColoursSpec kPageColours[] = {
    {ReaderOptions::PageColours::Day, "dayPages", "&Day"},
    {ReaderOptions::PageColours::Sepia, "sepiaPages", "&Sepia"},
    {ReaderOptions::PageColours::Night, "nightPages", "&Night"},
};

// The key that moves on to the next page colours, Night back to Day.
constexpr const char* kNextColoursKey = "Ctrl+Shift+N";
constexpr const char* kNextColoursDoes = "Page Colours: the next of Day, Sepia and Night pages";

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

    // The page colours: a submenu of three, one of them checked, and a key that moves on to the next.
    m_coloursMenu = new QMenu(QStringLiteral("Page &Colours"), &window);
    m_coloursMenu->setObjectName(QStringLiteral("pageColoursMenu"));
    m_coloursMenu->menuAction()->setObjectName(QStringLiteral("pageColours"));
    auto* group = new QActionGroup(m_coloursMenu);
    group->setExclusive(true);
    for (size_t i = 0; i < std::size(kPageColours); ++i) {
        const PageColoursSpec& spec = kPageColours[i];
        auto* action = new QAction(QString::fromLatin1(spec.text), group);
        action->setObjectName(QString::fromLatin1(spec.objectName));
        action->setCheckable(true);
        action->setChecked(m_options.pageColours() == spec.colours);
        const ReaderOptions::PageColours colours = spec.colours;
        connect(action, &QAction::triggered, this, [this, colours] { m_options.setPageColours(colours); });
        m_coloursMenu->addAction(action);
        m_colourActions[i] = action;
    }
    m_coloursMenu->addSeparator();
    m_nextColours = new QAction(QStringLiteral("N&ext Colours"), &window);
    m_nextColours->setObjectName(QStringLiteral("nextPageColours"));
    m_nextColours->setShortcut(
        QKeySequence(QString::fromLatin1(kNextColoursKey), QKeySequence::PortableText));
    m_nextColours->setShortcutContext(Qt::WindowShortcut);
    window.addAction(m_nextColours);
    m_coloursMenu->addAction(m_nextColours);
    connect(m_nextColours, &QAction::triggered, this, [this] {
        const auto next = (static_cast<size_t>(m_options.pageColours()) + 1) % std::size(kPageColours);
        m_options.setPageColours(kPageColours[next].colours);
    });
    connect(&m_options, &ReaderOptions::pageColoursChanged, this, &PageOptions::followColours);

    // The line spacing: a submenu of four, one of them checked. A new spacing lays the book out
    // again (the window does it), as a font change does.
    m_spacingMenu = new QMenu(QStringLiteral("Line &Spacing"), &window);
    m_spacingMenu->setObjectName(QStringLiteral("lineSpacingMenu"));
    m_spacingMenu->menuAction()->setObjectName(QStringLiteral("lineSpacing"));
    auto* spacings = new QActionGroup(m_spacingMenu);
    spacings->setExclusive(true);
    for (size_t i = 0; i < std::size(ReaderOptions::kLineSpacings); ++i) {
        const int percent = ReaderOptions::kLineSpacings[i];
        // 1.0, 1.15, 1.3, 1.5, the first with its mnemonic.
        QString text = QString::number(percent / 100.0, 'f', percent % 10 ? 2 : 1);
        if (percent == 100) text += QStringLiteral(" (&Single)");
        auto* action = new QAction(text, spacings);
        action->setObjectName(QStringLiteral("lineSpacing%1").arg(percent));
        action->setCheckable(true);
        action->setChecked(m_options.lineSpacing() == percent);
        connect(action, &QAction::triggered, this, [this, percent] { m_options.setLineSpacing(percent); });
        m_spacingMenu->addAction(action);
        m_spacingActions[i] = action;
    }
    connect(&m_options, &ReaderOptions::lineSpacingChanged, this, &PageOptions::followSpacing);

    for (PageBox* box : m_boxes) {
        if (!box) continue;
        box->setJustified(m_options.isOn(ReaderOptions::Option::JustifyLines));
        box->setColours(m_options.pageColours());
        box->setLineSpacing(m_options.lineSpacing());
        box->setMenuActions(actions());
    }
}

QAction* PageOptions::action(ReaderOptions::Option option) const { return m_actions[indexOf(option)]; }

QList<QAction*> PageOptions::actions() const {
    QList<QAction*> all(m_actions.begin(), m_actions.end());
    all << m_coloursMenu->menuAction() << m_spacingMenu->menuAction();
    return all;
}

QAction* PageOptions::spacingAction(int percent) const {
    for (size_t i = 0; i < std::size(ReaderOptions::kLineSpacings); ++i)
        if (ReaderOptions::kLineSpacings[i] == percent) return m_spacingActions[i];
    return nullptr;
}

void PageOptions::followSpacing(int percent) {
    if (QAction* shown = spacingAction(percent); shown && !shown->isChecked()) shown->setChecked(true);
    for (PageBox* box : m_boxes)
        if (box) box->setLineSpacing(percent);
}

QAction* PageOptions::coloursAction(ReaderOptions::PageColours colours) const {
    return m_colourActions[static_cast<size_t>(colours)];
}

void PageOptions::followColours(ReaderOptions::PageColours colours) {
    QAction* shown = coloursAction(colours);
    if (!shown->isChecked()) shown->setChecked(true);
    // Only the colours change: the spread on display is drawn anew.
    for (PageBox* box : m_boxes)
        if (box) box->setColours(colours);
}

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
    keys.emplace_back(QString::fromLatin1(kNextColoursKey), QString::fromLatin1(kNextColoursDoes));
    return keys;
}

}  // namespace tomelet
