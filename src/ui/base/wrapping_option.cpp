/*
 * Draws a radio button's indicator and its wrapped caption separately and takes clicks over the
 * whole rectangle. Painting and height measurement share captionRect and kCaptionFlags, so both
 * wrap the caption at the same width.
 */
#include "ui/base/wrapping_option.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace tomelet {

namespace {
constexpr int kCaptionFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
}

QRect WrappingOption::captionRect() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect indicator = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    const int spacing = style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, this);
    QRect area = rect();
    // QRect::right() is the last column inside the indicator, hence the + 1: columns 0 to 12 and a
    // spacing of 6 start the caption at 19.
    area.setLeft(indicator.right() + 1 + spacing);
    return area;
}

int WrappingOption::wrappedCaptionHeight() const {
    QString shown = text();
    shown.remove(u'&');
    const QRect area = captionRect();
    // The height given is only a generous bound. The result depends on the button's present width,
    // so the width must be set before this is asked.
    return fontMetrics().boundingRect(QRect(0, 0, area.width(), 100000), kCaptionFlags, shown).height();
}

void WrappingOption::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The indicator stands beside the caption's middle, as for a one-line option.
    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    indicator.rect.moveTop((height() - indicator.rect.height()) / 2);
    painter.drawPrimitive(QStyle::PE_IndicatorRadioButton, indicator);

    QString shown = option.text;
    shown.remove(u'&');
    const QRect area = captionRect();
    painter.drawItemText(area, kCaptionFlags, option.palette, isEnabled(), shown, QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame follows the wrapped text, one pixel wider on each side, and is clipped
        // to the button.
        focus.rect =
            painter.fontMetrics().boundingRect(area, kCaptionFlags, shown).adjusted(-1, 0, 1, 0) & rect();
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool WrappingOption::hitButton(const QPoint& pos) const { return rect().contains(pos); }

}  // namespace tomelet
