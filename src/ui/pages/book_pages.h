#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "core/pages/hyphenation.h"
#include "core/pages/line_joining.h"
#include "core/pages/page_layout.h"
#include "core/shell/page_place.h"

class QLabel;
class QPlainTextEdit;

namespace tomelet {

class BookmarkPlaces;
class LineBox;
class OpenBook;
class PageSlider;
class ReaderOptions;
class ReaderShell;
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
};

// Laying the open book out into pages, showing a spread, and moving through the book with the arrows,
// the slider, the keys and the mouse wheel.
class BookPages : public QObject {
    Q_OBJECT
public:
    // The pages are made of the text of `book` and kept in it. With `options`, the pages of a
    // plain-text book are made of its joined text while "Join wrapped lines" is on.
    BookPages(ReaderShell& shell, OpenBook& book, BookmarkPlaces& bookmarks, const PageControls& controls,
              const ReaderOptions* options = nullptr, QObject* parent = nullptr);

    // Set while DisplayPages shows a spread (and lets events run): the slider ignores its input.
    bool PageBusy = false;

    // Cuts the open book's text into pages that fit the page boxes, showing the first spread (or the
    // bookmark's) as soon as it exists. A call while a layout runs makes that layout start over.
    void LoadPageArray();
    // `beginning` is the start of the text of the book being read (kTextBeginning characters of
    // a longer one): the first spread is laid out of it and shown while the rest is still read,
    // exactly as the layout of the whole text will make it. Nothing is shown when the pages would
    // be made of another text (joined or hyphenated), or when the beginning is too short for them.
    // The label, the slider and the arrows stay hidden: only the layout of the whole text tells the
    // page count, and it shows the spread again.
    void showBeginning(const QString& beginning);
    // The next layout opens the book at `place` (characters of page text, as a bookmark counts)
    // instead of its bookmark; 0 leaves the bookmark. Only that layout: later ones go by the bookmark.
    void openAtPlace(const PagePlace& place) { m_openAt = place; }
    void GetPageDim(int& lines, QString& spaces);
    // Shows page `pageNumber` on the left and the next one on the right.
    void DisplayPages(int pageNumber);
    bool layoutRunning() const;
    // "Join wrapped lines" was turned on or off: the open book is laid out again when that changes its
    // pages (a plain-text book that is hard-wrapped), at the spread that holds the first word of the
    // spread on display.
    void joiningSwitched();
    // "Hyphenate words" was turned on or off: the open book is laid out again.
    void hyphenationSwitched();
    // The open book is laid out again for a new window size or display font: with "Keep my place on a
    // new layout" on, at the spread that holds the first word of the spread on display, else as
    // LoadPageArray lays it out. Returns whether the place was kept (the caller shows no spread of its own).
    bool layOutAnew();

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPageLabelText();
    void updateArrows(int leftPage);
    void updateSliderMarker();
    // Shows the spread `leftPage` when it differs from the one on display and no spread is being shown.
    void goToSpread(int leftPage);
    int lastSpread() const;
    // What the layout being made turns to for `place` (a bookmark, the place a book was left at):
    // its count in its own mode, its text in the other or when `byText` (see pageTargetFor). When its
    // text position is not known, the pages of its own mode are made through `box` up to it first, and
    // `place` gets it. When the book's text is not the one the place was kept in, the words the place
    // began with are looked for; when they are gone, a place `byText` gives nothing (nullopt) and a
    // bookmark its count, with a word to the user.
    std::optional<PageTarget> targetOfPlace(PagePlace& place, LineBox& box, int linesPerPage,
                                            const QString& spaces, bool byText);
    // The next layout opens at the place of the spread on display (a layout running keeps the place it
    // is making its way to while it shows page 1). Nothing when no spread of the open book is shown.
    void keepPlaceOnDisplay();
    // Tells that the open book's text has changed `since` (the rest of the sentence).
    void tellTextChanged(const QString& since);
    // Whether the open book's pages are made of its joined text.
    bool joinsLines() const;
    // Whether the open book's pages are hyphenated (when its language has patterns).
    bool hyphenates() const;
    // `text` hyphenated (hyphenate) on a worker thread while the window's events run, the book's
    // declared language looked up there first when it is not known yet: the dictionary's loading
    // and the hyphenating never hold the window up. Nothing when another layout is asked for or the
    // window closes first (the worker's result is dropped then).
    std::optional<Hyphenation> hyphenationOffThread(const QString& text);
    // The hyphenated text of `text` the layout is made of, kept in m_hyphenation: made off the
    // window's thread (hyphenationOffThread) unless kept already. Nothing as there.
    std::optional<std::shared_ptr<const HyphenatedText>> hyphenatedText(const QString& text);
    // The joined text of `text` (the book's text), joined once for as long as the text stays.
    std::shared_ptr<const JoinedText> joinedTextOf(const QString& text);
    // What the layout turns to for the listed book's bookmark, its text position found first through
    // `box` when it was placed in the other mode and is not known.
    PageTarget bookmarkTarget(LineBox& box, int linesPerPage, const QString& spaces);

    ReaderShell& m_shell;
    OpenBook& m_book;
    BookmarkPlaces& m_bookmarks;
    PageControls m_c;
    const ReaderOptions* m_options = nullptr;
    QString m_joinSource;
    std::shared_ptr<const JoinedText> m_joined;
    HyphenationCache m_hyphenation;
    bool m_layoutAgain = false;
    // The spread on display was laid out of the beginning of the text: the next layout leaves it in
    // view until it shows its own first spread.
    bool m_beginningShown = false;
    PagePlace m_openAt;
    // Spreads put on display so far: tells DisplayPages whether another was shown while events ran.
    quint64 m_displayed = 0;
    int m_wheelRest = 0;
};

}  // namespace tomelet
