// Placing BookMain's controls from the window's inner size, and the window's resize handling.
#include <QApplication>
#include <QPlainTextEdit>
#include <QResizeEvent>

#include "core/shell/files.h"
#include "core/shell/layout_file.h"
#include "core/shell/rounding.h"
#include "ui/base/twips.h"
#include "ui/base/window_placement.h"
#include "ui/pages/book_pages.h"
#include "ui/pages/page_slider.h"
#include "ui/pages/turn_arrow.h"
#include "ui/shell/book_main.h"
#include "ui/shell/reader_keys.h"

namespace tomelet {

namespace {
// Sizes in twips, like the arithmetic in SizeAndPosition; the two smallest sizes are for the outer
// window, frame included.
constexpr double kSliderHeight = 375;
constexpr double kPageLabelWidth = 1095;
constexpr double kPageLabelHeight = 255;
constexpr double kSmallestOuterWidth = 5500;
constexpr double kSmallestOuterHeight = 3500;

}  // namespace

// Works from the edges inwards: toolbar at the top, slider, arrows and labels up from the bottom,
// and the pages get what is left. The sums are done in twips and turned into pixels only when a
// widget is placed.
void BookMain::SizeAndPosition() {
    const double W = toTwips(width());
    const double H = toTwips(height());
    // Painting is held back so that half-placed controls are not drawn; an early return added
    // below would have to switch it on again.
    setUpdatesEnabled(false);
    m_toolbar->setGeometry(0, 0, width(), toPixels(kToolbarHeight));
    // Read back from the widget because its size limits and the rounding to pixels can make the
    // real height differ from the one asked for.
    const double toolbarHeight = toTwips(m_toolbar->height());

    const double arrowW = toTwips(m_c.turnPage[0]->width());
    const double arrowH = toTwips(m_c.turnPage[0]->height());
    const double sliderTop = H - kSliderHeight - 10;
    // The slider fills the gap between the arrows: with W = 12000 and arrows of 300 it runs from
    // 300 to 11700, where the right arrow starts.
    setGeometryInTwips(*m_c.pageSlider, arrowW, sliderTop, W - (toTwips(m_c.turnPage[1]->width()) + arrowW),
                       kSliderHeight);

    const double labelTop = H - (kSliderHeight + kPageLabelHeight);
    setGeometryInTwips(*m_c.pageLabel, W - kPageLabelWidth, labelTop, kPageLabelWidth, kPageLabelHeight);

    // The first label must take the width of its text before the second is placed, 50 twips past
    // that width.
    m_c.gotoLabel[0]->adjustSize();
    m_c.gotoLabel[0]->move(toPixels(10), toPixels(labelTop));
    m_c.gotoLabel[1]->move(toPixels(toTwips(m_c.gotoLabel[0]->width()) + 50), toPixels(labelTop));

    // Centres the arrows on the slider's height; one taller than the slider sticks out equally
    // above and below.
    const double arrowTop = sliderTop + (kSliderHeight - arrowH) / 2;
    m_c.turnPage[0]->move(0, toPixels(arrowTop));
    m_c.turnPage[1]->move(toPixels(W - toTwips(m_c.turnPage[1]->width())), toPixels(arrowTop));

    // With W = 12000 the half is 6000 and a page 5800 wide: the left page spans 100 to 5900, the
    // right 6100 to 11900, leaving 200 at the fold. The height subtracted puts the pages' lower
    // edge at labelTop, give or take rounding.
    const double halfWidth = static_cast<double>(roundHalfEven(W / 2));
    const double pageHeight =
        static_cast<double>(roundHalfEven(H - (kPageLabelHeight + kSliderHeight + toolbarHeight)));
    const double pageWidth = halfWidth - 200;

    setGeometryInTwips(*m_c.page[0], 100, toolbarHeight, pageWidth, pageHeight);
    setGeometryInTwips(*m_c.page[1], halfWidth + 100, toolbarHeight, pageWidth, pageHeight);
    // These two boxes are only sized like a page, not moved. The clamp matters because pageWidth
    // goes negative once W is below 400.
    m_c.page[2]->resize(std::max(0, toPixels(pageWidth)), std::max(0, toPixels(pageHeight)));
    m_rtfPage->resize(std::max(0, toPixels(pageWidth)), std::max(0, toPixels(pageHeight)));

    // Both ends share one x, so the fold is upright; it runs from the toolbar to the bottom of the
    // pages, where the process label follows, centred on it.
    m_lineX1 = m_lineX2 = halfWidth;
    m_lineY1 = toolbarHeight;
    m_lineY2 = toolbarHeight + pageHeight;
    placeCenterLine();
    setGeometryInTwips(*m_currentProcessLabel, halfWidth - pageWidth / 2, m_lineY2, pageWidth,
                       kPageLabelHeight);
    setUpdatesEnabled(true);
}

// Takes the ends in either order, since the layout file sets the four coordinates one at a time
// and they can be mixed in between. An upright line at pixel 400 becomes a strip 3 pixels wide,
// 399 to 401.
void BookMain::placeCenterLine() {
    const int x = toPixels(std::min(m_lineX1, m_lineX2));
    const int top = toPixels(std::min(m_lineY1, m_lineY2));
    m_centerLine->setGeometry(x - 1, top, toPixels(std::abs(m_lineX2 - m_lineX1)) + 3,
                              std::max(0, toPixels(std::abs(m_lineY2 - m_lineY1))));
}

// One line of LayOut.prf: how it is read off the window, and how it is applied. Some lines are
// written for the record and only read back: the window's sizes follow from its own size.
struct BookMain::LayoutField {
    enum Use { Applied, OnlyRead };
    std::function<double()> get;
    // Empty for OnlyRead fields, and calling an empty std::function throws, so check `use` first.
    std::function<void(int)> set;
    Use use = Applied;
    // Once the line is applied, events run (the window settles before the next group of lines).
    bool eventsAfter = false;
};

// The position in this list is the line's position in the file: saving and restoring both pair
// fields[i] with values[i]. Moving or inserting an entry shifts the meaning of every later line in
// files already written. The lambdas hold bare pointers to the widgets and the window, so use the
// list only while the window lives.
std::vector<BookMain::LayoutField> BookMain::layoutFields() {
    auto left = [](QWidget* w) {
        return LayoutField{[w] { return toTwips(w->x()); }, [w](int v) { w->move(toPixels(v), w->y()); }};
    };
    auto top = [](QWidget* w) {
        return LayoutField{[w] { return toTwips(w->y()); }, [w](int v) { w->move(w->x(), toPixels(v)); }};
    };
    auto width = [](QWidget* w) {
        return LayoutField{[w] { return toTwips(w->width()); },
                           [w](int v) { w->resize(std::max(0, toPixels(v)), w->height()); }};
    };
    auto height = [](QWidget* w) {
        return LayoutField{[w] { return toTwips(w->height()); },
                           [w](int v) { w->resize(w->width(), std::max(0, toPixels(v))); }};
    };
    auto readOnly = [](std::function<double()> get) {
        return LayoutField{std::move(get), {}, LayoutField::OnlyRead};
    };
    auto thenEvents = [](LayoutField field) {
        field.eventsAfter = true;
        return field;
    };
    // The coordinates are plain members in twips, not widget geometry, so the setter must also
    // redraw the line.
    auto line = [this](double BookMain::*member) {
        return LayoutField{[this, member] { return this->*member; },
                           [this, member](int v) {
                               this->*member = v;
                               placeCenterLine();
                           }};
    };
    return {
        thenEvents(LayoutField{
            [this] {
                // Full screen is no state of the file: the window is
                // kept as it was before it.
                const bool maximized = isFullScreen()
                                           ? bool(m_keys->stateBeforeFullScreen() & Qt::WindowMaximized)
                                           : isMaximized();
                // Minimized is tested first because a window can carry the minimized and maximized
                // flags together.
                return double(isMinimized() ? MinimizedWindow : maximized ? MaximizedWindow : NormalWindow);
            },
            [this](int v) {
                // setWindowState replaces all the flags at once; a number that is neither of the
                // two named states gives a normal window.
                if (v == MinimizedWindow)
                    setWindowState(Qt::WindowMinimized);
                else if (v == MaximizedWindow)
                    setWindowState(Qt::WindowMaximized);
                else
                    setWindowState(Qt::WindowNoState);
            }}),
        left(m_c.pageSlider),
        width(m_c.pageSlider),
        top(m_c.pageSlider),
        left(m_c.pageLabel),
        top(m_c.pageLabel),
        left(m_c.gotoLabel[0]),
        left(m_c.gotoLabel[1]),
        top(m_c.gotoLabel[0]),
        top(m_c.gotoLabel[1]),
        left(m_c.turnPage[0]),
        left(m_c.turnPage[1]),
        top(m_c.turnPage[0]),
        thenEvents(top(m_c.turnPage[1])),
        readOnly([this] { return toTwips(frameGeometry().width()) / 2; }),
        readOnly([this] { return toTwips(m_c.page[0]->width()); }),
        readOnly([this] { return toTwips(m_c.page[0]->height()); }),
        thenEvents(readOnly([this] { return toTwips(m_toolbar->height()); })),
        top(m_c.page[0]),
        width(m_c.page[0]),
        left(m_c.page[0]),
        height(m_c.page[0]),
        top(m_c.page[1]),
        width(m_c.page[1]),
        left(m_c.page[1]),
        height(m_c.page[1]),
        height(m_c.page[2]),
        width(m_c.page[2]),
        height(m_rtfPage),
        thenEvents(width(m_rtfPage)),
        line(&BookMain::m_lineX1),
        line(&BookMain::m_lineX2),
        line(&BookMain::m_lineY1),
        line(&BookMain::m_lineY2),
        width(m_currentProcessLabel),
        top(m_currentProcessLabel),
        thenEvents(left(m_currentProcessLabel)),
    };
}

void BookMain::SaveCurrentLayout() {
    LayoutValues values{};
    const auto fields = layoutFields();
    // Stops at the shorter of the two lists; values without a field keep their initial value.
    for (size_t i = 0; i < fields.size() && i < values.size(); ++i) values[i] = fields[i].get();
    // The rest of shutdown goes on whatever happens here; the next start then computes the layout.
    const WriteResult write =
        replaceFileWithLines(m_state.LayoutFile, m_state.TempFile, layoutFileLines(values));
    if (write.failed) tellWriteFailure(write);
}

// Without a readable file nothing is touched, and the controls stay where they are.
void BookMain::SetupPreviousLayout() {
    const auto lines = readTextLines(m_state.LayoutFile);
    if (!lines) return;
    const ReadLayoutValues values = parseLayoutFileLines(*lines);
    const auto fields = layoutFields();
    for (size_t i = 0; i < fields.size() && i < values.size(); ++i) {
        const LayoutField& field = fields[i];
        // A line that gave no value is skipped on its own; the lines after it still apply.
        if (values[i] && field.use == LayoutField::Applied) field.set(*values[i]);
        // Runs even if the line was skipped or is read-only, so the pauses between groups do not
        // depend on the file's content.
        if (field.eventsAfter) QCoreApplication::processEvents();
        // The toolbar keeps its designed height whatever the window did meanwhile.
        if (field.use == LayoutField::OnlyRead && field.eventsAfter)
            m_toolbar->setFixedHeight(toPixels(kToolbarHeight));
    }
}

void BookMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Until start-up has ended, resizes reach only the base class and trigger no layout.
    if (m_loaded) ResizeHandling();
}

void BookMain::ResizeHandling() {
    // Leaves the last recorded size alone, so a window restored to that size need not be laid out
    // again.
    if (isMinimized()) return;
    // The minimum is for the outer window but resize() takes the inner size: an outer minimum of
    // 360 pixels with 16 of frame leaves 344.
    const QSize frameExtra = frameGeometry().size() - size();
    const int smallestW = toPixels(kSmallestOuterWidth) - frameExtra.width();
    const int smallestH = toPixels(kSmallestOuterHeight) - frameExtra.height();
    if (width() < smallestW || height() < smallestH) {
        resize(std::max(width(), smallestW), std::max(height(), smallestH));
        return;  // the resize comes back here with the enlarged size
    }
    const double outerW = toTwips(frameGeometry().width());
    const double outerH = toTwips(frameGeometry().height());
    // Both sizes start at zero, so the first call goes through.
    if (outerW == m_lastWidth && outerH == m_lastHeight) return;
    // m_loaded is tested again because this method can also be called directly, not only from
    // resizeEvent.
    if (!isMaximized() && !isFullScreen() && m_loaded) CenterForm(*this);
    // Override cursors stack, so each way out below must restore this one exactly once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Recorded before the layout, during which events can arrive: a nested call for the same size
    // can then return early.
    m_lastWidth = static_cast<double>(roundHalfEven(outerW));
    m_lastHeight = static_cast<double>(roundHalfEven(outerH));
    // Old text and arrows go first, so they are not shown in the new geometry while the book is
    // laid out. Nothing in this method shows the arrows again.
    m_c.page[0]->clear();
    m_c.page[1]->clear();
    m_c.pageLabel->clear();
    m_c.turnPage[0]->hide();
    m_c.turnPage[1]->hide();
    SizeAndPosition();
    // With no book open, placing the controls is all there is to do.
    if (m_state.BookIsOpen) {
        const bool placeKept = m_pages->layOutAnew();
        // Shutdown may have come in the middle of the layout: then there are no pages to show.
        if (m_ended) {
            QApplication::restoreOverrideCursor();
            return;
        }
        // Only when the layout could not keep the reader's place does the display fall back to 1.
        if (!placeKept) m_pages->DisplayPages(1);
    }
    QApplication::restoreOverrideCursor();
}

}  // namespace tomelet
