/*
 * Paints a push button in two steps: the style draws it without a caption, then the caption is
 * drawn over it, centred and word-wrapped.
 */
#include "ui/base/wrapping_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace tomelet {

void WrappingButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // Left in, the text would also be drawn by the style, beneath the wrapped caption.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect area =
        style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(1, 0, -1, 0);
    QString shown = caption;
    shown.remove(u'&');
    painter.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap, option.palette, isEnabled(), shown,
                         QPalette::ButtonText);
}

}  // namespace tomelet
