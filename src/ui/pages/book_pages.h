#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <array>

class QLabel;
class QPlainTextEdit;

namespace tomelet {

class Bookmarks;
class PageSlider;
class ReaderShell;
class RichTextControl;
class TurnArrow;

// The controls of the main window that show pages and move through them. The main window makes and
// places them; the pages flow fills them.
struct PageControls {
    std::array<QPlainTextEdit*, 3> page{};  // Page(0) left, Page(1) right, Page(2) the hidden measuring box
    std::array<TurnArrow*, 2> turnPage{};
    PageSlider* pageSlider = nullptr;
    QLabel* pageLabel = nullptr;
    std::array<QLabel*, 2> gotoLabel{};
    QLabel* widthTestLabel = nullptr;
    QLabel* heightTestLabel = nullptr;
    RichTextControl* rtfPage = nullptr;
};

// Laying the open book out into pages, showing a spread, and moving through the book with the arrows,
// the slider, the keys and the mouse wheel.
class BookPages : public QObject {
    Q_OBJECT
public:
    BookPages(ReaderShell& shell, const Bookmarks& bookmarks, const PageControls& controls,
              QObject* parent = nullptr);

    // Cuts the open book's text into pages that fit the page boxes, showing the first spread (or the
    // bookmark's) as soon as it exists. A call while a layout runs makes that layout start over.
    void LoadPageArray();
    // The next layout opens the book at `place` (characters of page text, as a bookmark counts)
    // instead of its bookmark; 0 leaves the bookmark. Only that layout: later ones go by the bookmark.
    void openAtPlace(qint64 place) { m_openAt = place; }
    void GetPageDim(int& lines, QString& spaces);
    // Shows page `pageNumber` on the left and the next one on the right.
    void DisplayPages(int pageNumber);
    bool layoutRunning() const { return m_layoutRunning; }

    // Empties the page boxes and hides the label, the slider and the arrows: no book is laid out.
    void clearDisplay();

    // Navigation.
    void TurnPageClick(int index);
    double GetSliderFraction(QPoint posInSlider) const;
    int pageAtFraction(double fraction) const;
    void PageSliderMouseDown(Qt::MouseButton button, QPoint pos);
    void PageSliderMouseMove(Qt::MouseButtons buttons, QPoint pos);
    void PageSliderMouseUp(Qt::MouseButton button, QPoint pos);
    void PageSliderKeyDown(int keyCode);
    void hideGotoHint();
    // A key pressed anywhere in the main window (a page box leaves its keys to the window): Page Up,
    // Page Down, Left and Right turn a spread, Home and End (also with Ctrl) show the first and the
    // last spread, as the slider's keys do. Returns whether the key was used.
    bool mainWindowKey(int key, Qt::KeyboardModifiers modifiers);

signals:
    // A layout has begun: until it ends (ReaderShell::layoutEnded) the pages are only partly made.
    void layoutStarted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPageLabelText();
    void updateArrows(int leftPage);
    void updateSliderMarker();
    // Shows the spread `leftPage` when it differs from the one on display and no spread is being shown.
    void goToSpread(int leftPage);
    int lastSpread() const;

    ReaderShell& m_shell;
    const Bookmarks& m_bookmarks;
    PageControls m_c;
    bool m_layoutRunning = false;
    bool m_layoutAgain = false;
    qint64 m_openAt = 0;
    int m_wheelRest = 0;
};

}  // namespace tomelet
