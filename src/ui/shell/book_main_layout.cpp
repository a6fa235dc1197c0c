// Placing BookMain's controls from the window's inner size, and the window's resize handling.
#include <QApplication>
#include <QResizeEvent>
#include <QScreen>

#include "core/pages/page_layout.h"
#include "ui/pages/page_slider.h"
#include "ui/pages/turn_arrow.h"
#include "ui/shell/book_main.h"
#include "ui/shell/rich_text_control.h"
#include "ui/shell/twips.h"

namespace tomelet {

namespace {
constexpr double kToolbarHeight = 630;
constexpr double kSliderHeight = 375;
constexpr double kPageLabelWidth = 1095;
constexpr double kPageLabelHeight = 255;
constexpr double kSmallestOuterWidth = 5500;
constexpr double kSmallestOuterHeight = 3500;

void place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(toPixels(left), toPixels(top), std::max(0, toPixels(width)), std::max(0, toPixels(height)));
}
}  // namespace

void BookMain::SizeAndPosition() {
    const double W = toTwips(width());
    const double H = toTwips(height());
    setUpdatesEnabled(false);
    m_toolbar->setGeometry(0, 0, width(), toPixels(kToolbarHeight));
    const double toolbarHeight = toTwips(m_toolbar->height());

    const double arrowW = toTwips(m_turnPage[0]->width());
    const double arrowH = toTwips(m_turnPage[0]->height());
    const double sliderTop = H - kSliderHeight - 10;
    place(m_pageSlider, arrowW, sliderTop, W - (toTwips(m_turnPage[1]->width()) + arrowW), kSliderHeight);

    const double labelTop = H - (kSliderHeight + kPageLabelHeight);
    place(m_pageLabel, W - kPageLabelWidth, labelTop, kPageLabelWidth, kPageLabelHeight);

    m_gotoLabel[0]->adjustSize();
    m_gotoLabel[0]->move(toPixels(10), toPixels(labelTop));
    m_gotoLabel[1]->move(toPixels(toTwips(m_gotoLabel[0]->width()) + 50), toPixels(labelTop));

    const double arrowTop = sliderTop + (kSliderHeight - arrowH) / 2;
    m_turnPage[0]->move(0, toPixels(arrowTop));
    m_turnPage[1]->move(toPixels(W - toTwips(m_turnPage[1]->width())), toPixels(arrowTop));

    const double halfWidth = static_cast<double>(roundHalfEven(W / 2));
    const double pageHeight =
        static_cast<double>(roundHalfEven(H - (kPageLabelHeight + kSliderHeight + toolbarHeight)));
    const double pageWidth = halfWidth - 200;

    place(m_page[0], 100, toolbarHeight, pageWidth, pageHeight);
    place(m_page[1], halfWidth + 100, toolbarHeight, pageWidth, pageHeight);
    m_page[2]->resize(std::max(0, toPixels(pageWidth)), std::max(0, toPixels(pageHeight)));
    m_rtfPage->resize(std::max(0, toPixels(pageWidth)), std::max(0, toPixels(pageHeight)));

    const double lineBottom = toolbarHeight + pageHeight;
    place(m_centerLine, halfWidth - toTwips(1), toolbarHeight, toTwips(3), pageHeight);
    place(m_currentProcessLabel, halfWidth - pageWidth / 2, lineBottom, pageWidth, kPageLabelHeight);
    setUpdatesEnabled(true);
}

void BookMain::CenterForm(QWidget& form) {
    const QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    const QSize outer = form.frameGeometry().size();
    form.move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    QCoreApplication::processEvents();
}

void BookMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_loaded) ResizeHandling();
}

void BookMain::ResizeHandling() {
    if (isMinimized()) return;
    const QSize frameExtra = frameGeometry().size() - size();
    const int smallestW = toPixels(kSmallestOuterWidth) - frameExtra.width();
    const int smallestH = toPixels(kSmallestOuterHeight) - frameExtra.height();
    if (width() < smallestW || height() < smallestH) {
        resize(std::max(width(), smallestW), std::max(height(), smallestH));
        return;  // the resize comes back here with the enlarged size
    }
    const double outerW = toTwips(frameGeometry().width());
    const double outerH = toTwips(frameGeometry().height());
    if (outerW == m_lastWidth && outerH == m_lastHeight) return;
    if (!isMaximized() && !isFullScreen() && m_loaded) CenterForm(*this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_lastWidth = static_cast<double>(roundHalfEven(outerW));
    m_lastHeight = static_cast<double>(roundHalfEven(outerH));
    m_page[0]->clear();
    m_page[1]->clear();
    m_pageLabel->clear();
    m_turnPage[0]->hide();
    m_turnPage[1]->hide();
    SizeAndPosition();
    if (m_state.BookIsOpen) {
        LoadPageArray();
        DisplayPages(1);
    }
    QApplication::restoreOverrideCursor();
}

}  // namespace tomelet
