/*
 * Hands LineBox the line breaker that does the work; the box itself adds only the choice between
 * two breakers, made once at construction. The static helpers pass straight on to
 * TextLayoutLineBreaker.
 */
#include "ui/pages/text_layout_box.h"

#include "ui/pages/text_layout_line_breaker.h"
#include "ui/pages/word_width_line_breaker.h"

namespace tomelet {

TextLayoutBox::TextLayoutBox(const QFont& font, qreal lineWidth)
    : LineBox(std::make_unique<TextLayoutLineBreaker>(font, lineWidth)) {}

namespace {

std::unique_ptr<LineBreaker> breakerFor(const QFont& font, qreal lineWidth, const QTextOption& option,
                                        qreal documentMargin, qreal lineSpacing,
                                        TextLayoutBox::Breaking breaking) {
    // WordWidthLineBreaker takes no spacing, so it serves single spaced lines only: WordWidths at
    // 1.15 still gets TextLayoutLineBreaker. The exact comparison holds for a spacing worked out
    // as 100 / 100.0.
    if (breaking == TextLayoutBox::Breaking::WordWidths && lineSpacing == 1.0)
        return std::make_unique<WordWidthLineBreaker>(font, lineWidth, option, documentMargin);
    return std::make_unique<TextLayoutLineBreaker>(font, lineWidth, option, documentMargin, lineSpacing);
}

}  // namespace

// Lines are single spaced here, so `breaking` alone picks the breaker.
TextLayoutBox::TextLayoutBox(const QFont& font, qreal lineWidth, const QTextOption& option,
                             qreal documentMargin, Breaking breaking)
    : LineBox(breakerFor(font, lineWidth, option, documentMargin, 1.0, breaking)) {}

TextLayoutBox::TextLayoutBox(const QFont& font, qreal lineWidth, const QTextOption& option,
                             qreal documentMargin, qreal lineSpacing, Breaking breaking)
    : LineBox(breakerFor(font, lineWidth, option, documentMargin, lineSpacing, breaking)) {}

QTextOption TextLayoutBox::plainTextOption() { return TextLayoutLineBreaker::plainTextOption(); }

qreal TextLayoutBox::emptyLineRoom(const QFont& font) { return TextLayoutLineBreaker::emptyLineRoom(font); }

}  // namespace tomelet
