#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <Qt>
#include <array>
#include <functional>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QWidget;

namespace tomelet {

class DisplayFont;

// The keys every reader has, beside the toolbar's: full screen (F11, Escape to leave it), a larger,
// smaller or the start-up display font (Ctrl+plus, Ctrl+minus, Ctrl+0), Space and Backspace to turn
// spreads, and a short word in the status line that the bookmark was placed.
class ReaderKeys : public QObject {
    Q_OBJECT
public:
    // `window`: the main window, which gets the keys' actions. `mayAct`: whether the window's own
    // commands may act now (no form over the window, no layout running), as its toolbar's keys.
    // `statusLabel`: the status line the short words go to.
    ReaderKeys(QWidget& window, DisplayFont& font, std::function<bool()> mayAct, QLabel& statusLabel,
               QObject* parent = nullptr);

    // The display font as start-up left it, which Ctrl+0 goes back to.
    void rememberStartSize();
    // The size Ctrl+plus / Ctrl+minus give from `size`; `size` itself when there is no larger or
    // smaller one.
    static double largerSize(double size);
    static double smallerSize(double size);

    // The page key that a turning key of the window stands for (Space: Page Down; Shift+Space and
    // Backspace: Page Up), or 0 for any other key.
    static int turningKey(int key, Qt::KeyboardModifiers modifiers);
    // Escape in full screen: the window leaves it. True when the key was used.
    bool leaveFullScreenKey(int key, Qt::KeyboardModifiers modifiers);

    // Full screen on or off, as F11 switches it.
    void toggleFullScreen();
    // The window state full screen was entered from (normal or maximized); Qt::WindowNoState when the
    // window is not in full screen.
    Qt::WindowStates stateBeforeFullScreen() const { return m_beforeFullScreen; }

    // Tells, for a few seconds, that the bookmark was placed. The status line is left alone while it
    // says something else (a step of opening a book).
    void tellBookmarkPlaced();
    // Tells `text` for a few seconds, as the bookmark's word is told.
    void tellBriefly(const QString& text) { tell(text); }

    QAction* fullScreenAction() const { return m_fullScreen; }
    QAction* largerAction() const { return m_larger; }
    QAction* smallerAction() const { return m_smaller; }
    QAction* startSizeAction() const { return m_startSize; }

private:
    void setFontSize(double size);
    void tell(const QString& text);

    QWidget& m_window;
    DisplayFont& m_font;
    std::function<bool()> m_mayAct;
    QLabel& m_status;
    double m_startSizeValue = 0;
    Qt::WindowStates m_beforeFullScreen = Qt::WindowNoState;
    QAction* m_fullScreen = nullptr;
    QAction* m_larger = nullptr;
    QAction* m_smaller = nullptr;
    QAction* m_startSize = nullptr;
    QString m_told;
    QTimer m_tellTimer;
};

// The key of the book's chapters (also Ctrl+Shift+C and the pages' context menu).
inline constexpr const char* kContentsKey = "F9";

// The keys above as the help and the README list them: the key and what it does.
std::vector<std::pair<QString, QString>> readerKeyRows();

// The sizes Ctrl+plus and Ctrl+minus stay within, in points.
constexpr double kSmallestKeyFontSize = 4;
constexpr double kLargestKeyFontSize = 96;

}  // namespace tomelet
