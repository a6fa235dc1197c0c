/*
 * Paints a small arrow on a label and makes it behave as a button. A left press is remembered in
 * m_pressed, and the release that follows emits clicked() if it is still over the label; press()
 * emits the same signal without a mouse.
 */
#include "ui/pages/turn_arrow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace tomelet {

namespace {
QPixmap arrowPicture(TurnArrow::Direction direction) {
    QPixmap pixmap(17, 17);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    painter.setBrush(QColor(70, 110, 170));
    QPolygonF arrow;
    // The outlines mirror each other about x = 8.5: the tip at 2 becomes 15, and the shaft's end
    // at 15 becomes 2.
    if (direction == TurnArrow::Back)
        arrow << QPointF(2, 8.5) << QPointF(9, 2) << QPointF(9, 6) << QPointF(15, 6) << QPointF(15, 11)
              << QPointF(9, 11) << QPointF(9, 15);
    else
        arrow << QPointF(15, 8.5) << QPointF(8, 2) << QPointF(8, 6) << QPointF(2, 6) << QPointF(2, 11)
              << QPointF(8, 11) << QPointF(8, 15);
    painter.drawPolygon(arrow);
    return pixmap;
}
}  // namespace

TurnArrow::TurnArrow(Direction direction, QWidget* parent) : QLabel(parent) {
    setPixmap(arrowPicture(direction));
    setFixedSize(17, 17);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(direction == Back ? QStringLiteral("Previous pages") : QStringLiteral("Next pages"));
}

void TurnArrow::press() {
    if (isVisible() && isEnabled()) emit clicked();
}

void TurnArrow::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void TurnArrow::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging off the arrow before letting go cancels the click.
    const bool click =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared before clicked() goes out, so its receivers find no press pending.
    m_pressed = false;
    event->accept();
    if (click && isEnabled()) emit clicked();
}

}  // namespace tomelet
