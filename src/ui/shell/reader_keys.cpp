/*
 * Gives the reader's window its keys for full screen and the display font's size, translates extra
 * keys into page turns, and shows short notices in the status label. Each shortcut is a QAction on
 * the window that asks `m_mayAct` when it is triggered, so the answer is that of the moment the
 * key is pressed. Font keys work out a new size from the current one and pass it to the
 * DisplayFont. The Ctrl+0 action needs rememberStartSize() to have been called once the font has
 * its start-up size. readerKeyRows() supplies the help's text separately from the actions, so a
 * changed key has to be changed in both places.
 */
#include "ui/shell/reader_keys.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "ui/shelf/display_font.h"

namespace tomelet {

namespace {

// How long the status line keeps a short word.
constexpr int kTellMs = 3000;

struct KeySpec {
    const char* objectName;
    const char* text;
    // The keys in portable text; where the desktop has a standard key for the command, its own keys
    // for it work as well.
    QStringList keys;
    // UnknownKey for a command that has only the keys above.
    QKeySequence::StandardKey standardKey;
};

QList<QKeySequence> sequencesOf(const KeySpec& spec) {
    QList<QKeySequence> sequences;
    for (const QString& key : spec.keys) sequences << QKeySequence(key, QKeySequence::PortableText);
    // A standard binding may repeat a key already listed, as F11 can for full screen; it is taken
    // once.
    if (spec.standardKey != QKeySequence::UnknownKey)
        for (const QKeySequence& key : QKeySequence::keyBindings(spec.standardKey))
            if (!sequences.contains(key)) sequences << key;
    return sequences;
}

}  // namespace

ReaderKeys::ReaderKeys(QWidget& window, DisplayFont& font, std::function<bool()> mayAct, QLabel& statusLabel,
                       QObject* parent)
    : QObject(parent), m_window(window), m_font(font), m_mayAct(std::move(mayAct)), m_status(statusLabel) {
    auto make = [this](const KeySpec& spec, std::function<void()> run) {
        auto* action = new QAction(QString::fromLatin1(spec.text), &m_window);
        action->setObjectName(QString::fromLatin1(spec.objectName));
        action->setShortcuts(sequencesOf(spec));
        // Only in the main window, and only while it is enabled (no form shown modal over it).
        action->setShortcutContext(Qt::WindowShortcut);
        // The action is in no menu or toolbar here; adding it to the window is what makes its
        // shortcut work.
        m_window.addAction(action);
        connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
            if (m_mayAct()) run();
        });
        return action;
    };
    m_fullScreen = make({"fullScreen", "Full Screen", {"F11"}, QKeySequence::FullScreen},
                        [this] { toggleFullScreen(); });
    m_larger = make({"largerFont", "Larger Font", {"Ctrl++", "Ctrl+="}, QKeySequence::ZoomIn},
                    [this] { setFontSize(largerSize(m_font.size())); });
    m_smaller = make({"smallerFont", "Smaller Font", {"Ctrl+-"}, QKeySequence::ZoomOut},
                     [this] { setFontSize(smallerSize(m_font.size())); });
    // The size is read when the key is pressed, so a later rememberStartSize() still counts.
    m_startSize = make({"startFont", "Font Size at Start", {"Ctrl+0"}, QKeySequence::UnknownKey},
                       [this] { setFontSize(m_startSizeValue); });
    m_tellTimer.setSingleShot(true);
    m_tellTimer.setInterval(kTellMs);
    connect(&m_tellTimer, &QTimer::timeout, this, [this] {
        // Only the word said here goes: what was said since stays.
        if (m_status.text() == m_told) m_status.clear();
        m_told.clear();
    });
}

void ReaderKeys::rememberStartSize() { m_startSizeValue = m_font.size(); }

// One whole point at a time: 8.25 gives 9 and 8, then 10 and 7.
double ReaderKeys::largerSize(double size) {
    const double next = std::floor(size) + 1;
    // Past the largest size the font stays as it is, rather than being cut down; a size far below
    // the range jumps to the smallest.
    return next <= kLargestKeyFontSize ? std::max(next, kSmallestKeyFontSize) : size;
}

double ReaderKeys::smallerSize(double size) {
    const double next = std::ceil(size) - 1;
    return next >= kSmallestKeyFontSize ? std::min(next, kLargestKeyFontSize) : size;
}

// A size of zero or less is ignored.
void ReaderKeys::setFontSize(double size) {
    if (size > 0) m_font.changeSize(size);
}

// Returns the paging key that `key` stands for, or 0 when it stands for none; Ctrl+Space, for
// instance, gives 0.
int ReaderKeys::turningKey(int key, Qt::KeyboardModifiers modifiers) {
    modifiers &= ~Qt::KeypadModifier;
    if (key == Qt::Key_Space && modifiers == Qt::NoModifier) return Qt::Key_PageDown;
    if (key == Qt::Key_Space && modifiers == Qt::ShiftModifier) return Qt::Key_PageUp;
    if (key == Qt::Key_Backspace && modifiers == Qt::NoModifier) return Qt::Key_PageUp;
    return 0;
}

// True when the key was used up. Escape comes here without passing through an action, so
// `m_mayAct` is asked here as well.
bool ReaderKeys::leaveFullScreenKey(int key, Qt::KeyboardModifiers modifiers) {
    if (key != Qt::Key_Escape || (modifiers & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    if (!m_window.isFullScreen() || !m_mayAct()) return false;
    toggleFullScreen();
    return true;
}

void ReaderKeys::toggleFullScreen() {
    if (m_window.isFullScreen()) {
        const Qt::WindowStates back = m_beforeFullScreen;
        // Forgotten at once, so that an old maximised state is not applied to a later full screen
        // entered some other way.
        m_beforeFullScreen = Qt::WindowNoState;
        if (back & Qt::WindowMaximized)
            m_window.showMaximized();
        else
            m_window.showNormal();
    } else {
        // Read before showFullScreen(), which takes the maximised flag off the window.
        m_beforeFullScreen = m_window.windowState() & Qt::WindowMaximized;
        m_window.showFullScreen();
    }
}

void ReaderKeys::tellBookmarkPlaced() { tell(QStringLiteral("Bookmark placed")); }

void ReaderKeys::tell(const QString& text) {
    // A step of opening a book is never covered.
    if (!m_status.text().isEmpty() && m_status.text() != m_told) return;
    m_told = text;
    m_status.setText(text);
    // Starting a running timer begins its time anew, so a repeated notice stays for the full 3
    // seconds after the last call.
    m_tellTimer.start();
}

std::vector<std::pair<QString, QString>> readerKeyRows() {
    const QString next = QStringLiteral("The next spread");
    const QString previous = QStringLiteral("The spread before");
    // The font and full screen keys act while the toolbar's do.
    return {
        {QStringLiteral("Page Down"), next},
        {QStringLiteral("Right"), next},
        {QStringLiteral("Space"), next},
        {QStringLiteral("Page Up"), previous},
        {QStringLiteral("Left"), previous},
        {QStringLiteral("Shift+Space"), previous},
        {QStringLiteral("Backspace"), previous},
        {QStringLiteral("Home"), QStringLiteral("The first spread (also Ctrl+Home)")},
        {QStringLiteral("End"), QStringLiteral("The last spread (also Ctrl+End)")},
        {QStringLiteral("Ctrl++"),
         QStringLiteral("A larger display font, one point more (also Ctrl+=); the book is laid out again")},
        {QStringLiteral("Ctrl+-"), QStringLiteral("A smaller display font, one point less")},
        {QStringLiteral("Ctrl+0"), QStringLiteral("The display font's size at start-up")},
        {QString::fromLatin1(kContentsKey),
         QStringLiteral("The book's chapters, each with its page (also Ctrl+Shift+C and the pages' menu); "
                        "Enter or a double click goes to one")},
        {QStringLiteral("F11"), QStringLiteral("Full screen on or off")},
        {QStringLiteral("Escape"), QStringLiteral("Leaves full screen")},
    };
}

}  // namespace tomelet
