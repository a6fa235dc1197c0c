#include "ui/pages/text_layout_box.h"

#include "ui/pages/text_layout_line_breaker.h"

namespace tomelet {

TextLayoutBox::TextLayoutBox(const QFont& font, qreal lineWidth)
    : LineBox(std::make_unique<TextLayoutLineBreaker>(font, lineWidth)) {}

TextLayoutBox::TextLayoutBox(const QFont& font, qreal lineWidth, const QTextOption& option,
                             qreal documentMargin)
    : LineBox(std::make_unique<TextLayoutLineBreaker>(font, lineWidth, option, documentMargin)) {}

TextLayoutBox::TextLayoutBox(const QFont& font, qreal lineWidth, const QTextOption& option,
                             qreal documentMargin, qreal lineSpacing)
    : LineBox(std::make_unique<TextLayoutLineBreaker>(font, lineWidth, option, documentMargin, lineSpacing)) {
}

QTextOption TextLayoutBox::plainTextOption() { return TextLayoutLineBreaker::plainTextOption(); }

qreal TextLayoutBox::emptyLineRoom(const QFont& font) { return TextLayoutLineBreaker::emptyLineRoom(font); }

}  // namespace tomelet
