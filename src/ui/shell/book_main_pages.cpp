// The pages of BookMain: laying a book out, showing a spread, and moving through the book.
#include <QApplication>
#include <QTextDocument>

#include "core/pages/page_layout.h"
#include "ui/pages/page_metrics.h"
#include "ui/pages/page_slider.h"
#include "ui/pages/text_layout_box.h"
#include "ui/pages/turn_arrow.h"
#include "ui/shell/book_main.h"
#include "ui/shell/rich_text_control.h"

namespace tomelet {

namespace {

// Connects the engine to the window: shows the first spread as soon as it exists, turns to the
// bookmark one page after it is found, counts the pages in the label, and lets events run.
class WindowLayoutHooks : public PageLayoutHooks {
public:
    WindowLayoutHooks(BookMain& main, std::function<void()> progress, std::function<bool()> stopRequested)
        : m_main(main), m_progress(std::move(progress)), m_stopRequested(std::move(stopRequested)) {}

    // The bookmark's spread is shown once per run, guarded by `turned`. The first spread waits for
    // the second page, so both sides can be filled. Progress comes last and so reports the state
    // after any turn.
    void pageMade(int pageCount, int target) override {
        if (target > 0 && !turned) {
            m_main.DisplayPages(target);
            turned = true;
        }
        if (pageCount == 2) m_main.DisplayPages(1);
        m_progress();
    }
    // The stop question is asked after the events, because they are what may close the window or
    // request another layout. False ends the run.
    bool letEventsRun() override {
        QCoreApplication::processEvents();
        return !m_stopRequested();
    }

    bool turned = false;

private:
    BookMain& m_main;
    std::function<void()> m_progress;
    std::function<bool()> m_stopRequested;
};

}  // namespace

// `spaces` is appended to, not cleared, so the caller must pass it in empty.
void BookMain::GetPageDim(int& lines, QString& spaces) {
    m_heightTestLabel->setText(QStringLiteral("ABCDE"));
    const int lineHeight = m_heightTestLabel->sizeHint().height();
    // The rounded count of lines less four, unless that is more than the visible page shows.
    lines = pageLineBudget(*m_page[0], lineHeight);

    // Blanks in front of the page number until "10" with them is at least half a page wide.
    const QFontMetricsF metrics(m_widthTestLabel->font());
    // With half a page at 200 pixels, "10" at 14 and a blank at 4, the loop adds 47 blanks: 46
    // reach 198, 47 reach 202.
    const double half = static_cast<float>(m_page[0]->width() / 2.0);
    QString sample = QStringLiteral("10");
    // A font whose blank has no width would keep the loop below running for ever, hence the test
    // for blank > 0.
    const double blank = metrics.horizontalAdvance(u' ');
    while (metrics.horizontalAdvance(sample) < half && blank > 0) {
        sample += u' ';
        spaces += u' ';
    }
    m_widthTestLabel->setText(sample);
}

void BookMain::setPageLabelText() {
    m_pageLabel->setText(QStringLiteral("%1 of %2").arg(m_state.CurrentPage).arg(m_state.PageCount));
}

// Forward needs a page beyond the spread. With 5 pages it shows at left page 3 (3 < 4); with 4
// pages it is hidden there, as page 4 is already on the right.
void BookMain::updateArrows(int leftPage) {
    m_turnPage[0]->setVisible(leftPage != 1);
    m_turnPage[1]->setVisible(leftPage < m_state.PageCount - 1);
}

// The marker covers the open spread as fractions of the book: page 3 of 10 gives 0.2 to 0.4. A
// last page standing alone would run past the end, so the right edge is capped at 1. Without
// pages, -1 is passed for both ends.
void BookMain::updateSliderMarker() {
    if (!m_state.BookIsOpen || m_state.PageCount <= 0 || m_state.CurrentPage <= 0) {
        m_pageSlider->setMarker(-1, -1);
        return;
    }
    const double count = m_state.PageCount;
    m_pageSlider->setMarker((m_state.CurrentPage - 1) / count, std::min(1.0, (m_state.CurrentPage + 1) / count));
}

// Lays the whole book out while events keep running, so it can be called again from inside itself.
// The inner call just leaves a request and returns; the outer one stops at its next page and
// starts over with the current sizes.
void BookMain::LoadPageArray() {
    if (m_layoutRunning) {
        // A layout is running and lets events run: it starts over once it sees this.
        m_layoutAgain = true;
        return;
    }
    m_layoutRunning = true;
    do {
        // Cleared at the start of each pass, so a request counts only if it came during that pass.
        m_layoutAgain = false;
        DisableButtons();
        for (QPlainTextEdit* page : m_page) page->clear();
        m_pageSlider->hide();

        QString spaces;
        GetPageDim(m_state.LinesPerPage, spaces);
        m_state.PageCount = 0;
        const qint64 bookmark = m_state.BookIsListed ? GetBookMark(m_state.CurrentBookNumber) : 0;

        QString text = m_rtfPage->text();
        const qsizetype before = text.size();
        TextLayoutBox box(measuringFont(m_page[2]->font(), m_page[0]->font()), pageLineWidth(*m_page[2]));
        // The engine works on the state's own page list and count, which DisplayPages and the
        // progress function read while the layout is still running.
        PageLayoutEngine engine(box, m_state.Pages, m_state.PageCount);
        // Closing the window, or a request for another layout, ends this one at its next page.
        WindowLayoutHooks hooks(
            *this,
            [this] {
                if (m_state.PageCount == 2) m_pageLabel->show();
                if (m_state.PageCount > 2) updateArrows(m_state.CurrentPage);
                setPageLabelText();
                updateSliderMarker();
            },
            [this] { return m_layoutAgain || m_ended; });
        const bool finished = engine.run(text, m_state.LinesPerPage, spaces, bookmark, hooks);
        // The run may alter this copy of the text; it is written back only when its length has
        // changed.
        if (text.size() != before) m_rtfPage->setText(text);
        if (m_ended) break;
        // In a do-while, `continue` jumps to the condition at the bottom: a stopped pass is
        // repeated if another layout was asked for, otherwise the loop ends.
        if (!finished) continue;

        // A book of one page never reaches the hook's second page, so its spread is shown here. Up
        // to two pages fit one spread, and the slider stays hidden.
        if (m_state.PageCount <= 2) {
            DisplayPages(1);
        } else {
            // Catches a bookmark whose page was found too late for the hook to turn to it, such as
            // on the last page.
            if (engine.targetPage() > 0 && !hooks.turned) DisplayPages(engine.targetPage());
            m_pageSlider->show();
        }
        setPageLabelText();
        EnableButtons();
        // Disabling a control takes the keyboard focus from it, and it is usable again at once.
        m_page[0]->setEnabled(false);
        m_page[0]->setEnabled(true);
    } while (m_layoutAgain && !m_ended);
    m_layoutRunning = false;
}

// Shows pageNumber on the left and the next page on the right. Numbers below 1 are ignored, so
// callers may step back from page 1. PageBusy is set while events run, and the slider's press,
// drag and key handlers do nothing meanwhile.
void BookMain::DisplayPages(int pageNumber) {
    if (pageNumber <= 0) return;
    m_state.CurrentPage = pageNumber;
    m_state.PageBusy = true;
    const auto& pages = m_state.Pages;
    // Pages count from 1 and the list from 0: page 3 is entry 2, and its right-hand neighbour
    // entry 3.
    if (pageNumber <= m_state.PageCount) m_page[0]->document()->setPlainText(pages[static_cast<size_t>(pageNumber - 1)]);
    if (pageNumber + 1 <= m_state.PageCount)
        m_page[1]->document()->setPlainText(pages[static_cast<size_t>(pageNumber)]);
    else
        m_page[1]->clear();
    updateArrows(pageNumber);
    letEventsRun();
    m_state.CurrentPage = pageNumber;
    setPageLabelText();
    updateSliderMarker();
    m_state.PageBusy = false;
}

// ---- navigation ----

void BookMain::TurnPageClick(int index) {
    // A spread is two pages, so the left page number moves by two and stays odd.
    DisplayPages(index == 0 ? m_state.CurrentPage - 2 : m_state.CurrentPage + 2);
    TurnArrow* arrow = m_turnPage[static_cast<size_t>(index)];
    arrow->setEnabled(false);
    arrow->setEnabled(true);
}

// Gives 0 for a position above the slider or beyond its ends, which leads to the first page in the
// callers.
double BookMain::GetSliderFraction(QPoint pos) const {
    const int width = m_pageSlider->width();
    if (pos.y() >= 0 && pos.x() > 0 && pos.x() < width && width > 0) return double(pos.x()) / width;
    return 0;
}

// Halves go to the even number: a quarter of the way through 10 pages is 2.5, which gives page 2
// and so the spread starting at page 1.
int BookMain::pageAtFraction(double fraction) const {
    return static_cast<int>(roundHalfEven(fraction * m_state.PageCount));
}

namespace {
// Spreads start on odd pages: 4 becomes 3, and 0 becomes -1 and then 1.
int leftHandPage(int v) {
    if (v % 2 == 0) --v;
    return v <= 0 ? 1 : v;
}
}  // namespace

void BookMain::PageSliderMouseDown(Qt::MouseButton button, QPoint pos) {
    if (button == Qt::LeftButton && !m_state.PageBusy)
        DisplayPages(leftHandPage(pageAtFraction(GetSliderFraction(pos))));
}

// The hint names the exact page under the mouse, even a right-hand one, while dragging turns to
// the spread holding it. The comparison is exact, so a drag with a second button held turns
// nothing.
void BookMain::PageSliderMouseMove(Qt::MouseButtons buttons, QPoint pos) {
    const int v = pageAtFraction(GetSliderFraction(pos));
    if (v > 0) {
        m_gotoLabel[0]->show();
        m_gotoLabel[1]->setText(QString::number(v));
        m_gotoLabel[1]->adjustSize();
        m_gotoLabel[1]->show();
    }
    if (buttons == Qt::LeftButton && !m_state.PageBusy) DisplayPages(leftHandPage(v));
}

void BookMain::PageSliderMouseUp(Qt::MouseButton, QPoint pos) {
    DisplayPages(leftHandPage(pageAtFraction(GetSliderFraction(pos))));
}

void BookMain::PageSliderKeyDown(int keyCode) {
    if (m_state.PageBusy) return;
    // A reference into the state: the keys move CurrentPage itself, and the pages are redrawn only
    // if it changed.
    int& current = m_state.CurrentPage;
    const int before = current;
    switch (keyCode) {
        case KeyPageUp:
        case KeyLeft:
            if (current > 1) current -= 2;
            break;
        case KeyPageDown:
        case KeyRight:
            if (current < m_state.PageCount - 1) current += 2;
            break;
        // Ends on the left page of the last spread: 7 for a book of 7 pages, and 7 for one of 8.
        case KeyEnd: current = (m_state.PageCount % 2 == 1) ? m_state.PageCount : m_state.PageCount - 1; break;
        case KeyHome: current = 1; break;
        default: break;
    }
    if (current != before) DisplayPages(current);
}

void BookMain::hideGotoHint() {
    m_gotoLabel[0]->hide();
    m_gotoLabel[1]->hide();
}

}  // namespace tomelet
