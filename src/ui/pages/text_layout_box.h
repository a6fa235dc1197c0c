#pragma once

#include <QFont>
#include <QTextOption>

#include "core/pages/line_box.h"

namespace tomelet {

// The measuring box `Page(2)` on QTextLayout: it wraps exactly as a QPlainTextEdit in `font` whose
// viewport is `lineWidth` plus twice the document margin wide (see TextLayoutLineBreaker), and
// breaks its text into paragraphs where the edit's setPlainText would start a new block (CR LF,
// lone CR, lone LF, U+2029). Lines are counted by the room they take, in lines of the font's own
// height: a line of CJK text from a taller fallback font counts for more (see LineBox).
class TextLayoutBox : public LineBox {
public:
    // How the lines are broken: each laid out by QTextLayout, or from the advances of the words
    // measured once (WordWidthLineBreaker), which gives the same lines.
    enum class Breaking { EveryLine, WordWidths };

    // For an edit whose document has a plain text edit's own text option and margin.
    TextLayoutBox(const QFont& font, qreal lineWidth);
    // For an edit whose document has the text option `option` and the margin `documentMargin`.
    TextLayoutBox(const QFont& font, qreal lineWidth, const QTextOption& option, qreal documentMargin,
                  Breaking breaking = Breaking::EveryLine);
    // For an edit whose lines also stand `lineSpacing` times their room apart (see PageBox). Lines
    // spaced apart are always broken line by line.
    TextLayoutBox(const QFont& font, qreal lineWidth, const QTextOption& option, qreal documentMargin,
                  qreal lineSpacing, Breaking breaking = Breaking::EveryLine);

    // The text option a QPlainTextEdit's document lays its blocks out with.
    static QTextOption plainTextOption();
    // The room an empty line takes in a plain text edit's document in `font`, in pixels.
    static qreal emptyLineRoom(const QFont& font);
};

}  // namespace tomelet
