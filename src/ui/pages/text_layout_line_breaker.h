#pragma once

#include <QFont>
#include <QTextLayout>
#include <QTextOption>

#include "core/pages/line_breaker.h"

namespace tomelet {

// Breaks paragraphs as a QPlainTextEdit in `font` whose viewport is `lineWidth` plus twice the
// document margin wide lays its blocks out: one QTextLayout with the text option of the edit's
// document (plainTextOption() unless told), its lines `lineWidth` wide, the leading included. A line's room
// is its height with the leading (less a negative leading, rounded up): a line is as high as the font's own
// lines unless some of its characters come from a fallback font with a larger ascent or descent.
class TextLayoutLineBreaker : public LineBreaker {
public:
    TextLayoutLineBreaker(const QFont& font, qreal lineWidth);
    // The same for an edit whose document has the text option `option` (its wrap mode, tab stops
    // and alignment) and the margin `documentMargin` on each side.
    TextLayoutLineBreaker(const QFont& font, qreal lineWidth, const QTextOption& option,
                          qreal documentMargin);
    // The same for a page box whose lines stand `lineSpacing` times their room apart (1 for single
    // spacing): every line, the empty line too, takes that much more room.
    TextLayoutLineBreaker(const QFont& font, qreal lineWidth, const QTextOption& option, qreal documentMargin,
                          qreal lineSpacing);
    ~TextLayoutLineBreaker() override;
    TextLayoutLineBreaker(const TextLayoutLineBreaker&) = delete;
    TextLayoutLineBreaker& operator=(const TextLayoutLineBreaker&) = delete;

    void start(const QString& paragraph) override;
    bool nextLine(BrokenLine& line) override;
    void finish() override;
    qreal emptyLineRoom() const override { return m_emptyLineRoom; }
    // Lays out in a copy of the font that shares no private data with this one's: Qt keeps the
    // font engines a font has used with its private data, and those belong to the thread that
    // loaded them.
    std::unique_ptr<LineBreaker> copy() const override;
    // Lays out in this breaker's own font, whose engines this thread has loaded.
    std::unique_ptr<LineBreaker> copyForThisThread() const override;

    // The text option a QPlainTextEdit's document lays its blocks out with (wrapping at word
    // boundaries, or anywhere inside a word wider than a line).
    static QTextOption plainTextOption();
    // The margin a QPlainTextEdit's document keeps on each side of its lines unless told otherwise.
    static constexpr qreal kPlainTextMargin = 4;
    // The text option this breaker lays out with.
    const QTextOption& textOption() const { return m_option; }
    // The room an empty line takes in a plain text edit's document in `font`, in pixels.
    static qreal emptyLineRoom(const QFont& font);
    // A copy of `font` that shares no private data with it, for another thread.
    static QFont fontOfItsOwn(const QFont& font);

private:
    // A breaker whose empty line's room is known: nothing is laid out in `font` on this thread.
    TextLayoutLineBreaker(const QFont& font, qreal lineWidth, const QTextOption& option, qreal documentMargin,
                          qreal lineSpacing, qreal emptyLineRoom);

    QFont m_font;
    QTextOption m_option;
    qreal m_documentMargin;
    qreal m_givenWidth;
    qreal m_lineWidth;
    qreal m_lineSpacing;
    qreal m_emptyLineRoom;
    QTextLayout m_layout;
    bool m_open = false;
};

}  // namespace tomelet
