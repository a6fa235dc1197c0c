/*
 * Draws the strip with a lighter marker over the shown part of the book, and passes mouse and key
 * events on as signals without acting on them. The setters only store state: the marker's
 * fractions are turned into pixels at each paint, so they hold at any width. The page numbers are
 * not painted; they feed the accessible value and name.
 */
#include "ui/pages/page_slider.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tomelet {

PageSlider::PageSlider(QWidget* parent) : QWidget(parent) {
    // Without tracking, moves would arrive only while a button is held; with it mouseMove is also
    // emitted with no buttons.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt fills the ground with the Window colour before paintEvent, which draws only the focus
    // frame and the marker.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(pal);
}

void PageSlider::setMarker(double start, double end) {
    if (start == m_markerStart && end == m_markerEnd) return;
    m_markerStart = start;
    m_markerEnd = end;
    update();
}

// The numbers are stored before the event is sent, so that a client that answers it by asking for
// the page gets the new one.
void PageSlider::setPagePosition(int currentPage, int pageCount) {
    const bool moved = currentPage != m_currentPage || pageCount != m_pageCount;
    m_currentPage = currentPage;
    m_pageCount = pageCount;
    if (moved && QAccessible::isActive()) {
        QAccessibleValueChangeEvent change(this, currentPage);
        QAccessible::updateAccessibility(&change);
    }
    const QString name = QStringLiteral("Page %1 of %2").arg(currentPage).arg(pageCount);
    if (name != accessibleName()) setAccessibleName(name);
}

void PageSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (hasFocus()) {
        painter.setPen(QColor(200, 200, 200));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (m_markerStart < 0) return;
    const int x0 = static_cast<int>(m_markerStart * width());
    // At least 3 pixels wide, so a short spread stays visible: at width 600, 0.5 to 0.502 gives
    // 300 to 301, widened to 303.
    const int x1 = std::max(x0 + 3, static_cast<int>(m_markerEnd * width()));
    painter.fillRect(QRect(x0, 2, x1 - x0, height() - 4), QColor(235, 235, 235));
}

void PageSlider::mousePressEvent(QMouseEvent* event) {
    emit mouseDown(event->button(), event->position().toPoint());
}

void PageSlider::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMove(event->buttons(), event->position().toPoint());
}

void PageSlider::mouseReleaseEvent(QMouseEvent* event) {
    emit mouseUp(event->button(), event->position().toPoint());
}

void PageSlider::keyPressEvent(QKeyEvent* event) {
    int code = 0;
    switch (event->key()) {
        case Qt::Key_PageUp:
            code = KeyPageUp;
            break;
        case Qt::Key_PageDown:
            code = KeyPageDown;
            break;
        case Qt::Key_End:
            code = KeyEnd;
            break;
        case Qt::Key_Home:
            code = KeyHome;
            break;
        case Qt::Key_Left:
            code = KeyLeft;
            break;
        case Qt::Key_Right:
            code = KeyRight;
            break;
        // Up and down reach the key handler too, as codes 38 and 40, which turn no page.
        case Qt::Key_Up:
            code = 38;
            break;
        case Qt::Key_Down:
            code = 40;
            break;
        default:
            // The base class ignores the key, so it goes on to the parent widget.
            QWidget::keyPressEvent(event);
            return;
    }
    emit keyDown(code);
}

}  // namespace tomelet
