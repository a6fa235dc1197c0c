#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <vector>

#include "core/pages/measuring_box.h"

namespace tomelet {

// The measuring box `Page(2)` on QTextLayout. It wraps exactly as a QPlainTextEdit in `font` whose
// viewport is `lineWidth` plus twice the document margin wide: each paragraph (the text between two
// line breaks) is one QTextLayout with the text option of a plain text edit's document, its lines
// `lineWidth` wide, and breaks where the edit's setPlainText would start a new block (CR LF, lone CR,
// lone LF, U+2029).
//
// Lines are counted by the room they take: a line is as high as the font's own lines unless some of
// its characters come from a fallback font with a larger ascent or descent (CJK text, mostly), and
// the box counts its lines as the number of the font's lines that their heights add up to, rounded
// up. A page cut at lineStart(n) thus never needs more room than n lines of the font, and where
// every line has the font's height (nearly every book) the count is plainly the number of lines.
//
// Lines are laid out only when a question needs them and are kept: cutting lines off the front
// keeps the layout of what follows (greedy wrapping restarts at a line start just as it went on),
// and appending re-lays out only the last, unterminated paragraph. A whole book thus costs about one
// QTextLayout pass over its text.
class TextLayoutBox : public MeasuringBox {
  public:
    TextLayoutBox(const QFont& font, qreal lineWidth);
    ~TextLayoutBox() override;
    TextLayoutBox(const TextLayoutBox&) = delete;
    TextLayoutBox& operator=(const TextLayoutBox&) = delete;

    void clear() override;
    void append(const QString& text) override;
    QString text() const override;
    int lineCount() override;
    bool hasMoreLinesThan(int lines) override;
    qsizetype lineStart(int line) override;
    QString takeFront(qsizetype count) override;

    // The text option a QPlainTextEdit's document lays its blocks out with (wrapping at word
    // boundaries, or anywhere inside a word wider than a line).
    static QTextOption plainTextOption();
    // The room an empty line takes in a plain text edit's document in `font`, in pixels.
    static qreal emptyLineRoom(const QFont& font);

  private:
    // The number of the font's lines that lines of `height` in all take up.
    qsizetype linesFor(qreal height) const;
    // Lines of the box known so far, counted by their room.
    qsizetype knownLines() const {
        return linesFor(m_tops.back() - m_tops[static_cast<size_t>(m_firstLine)]);
    }
    // Lays out lines until more than `lines` lines of the box are known or the whole text is laid out.
    void layOutBeyond(qsizetype lines);
    void addLine(qsizetype start, qreal height);
    void startParagraph();
    void finishParagraph();
    void closeLayout();
    void resetLayout(qsizetype from);
    void dropTakenText();

    QTextLayout m_layout;
    qreal m_lineWidth;
    // The height of a line in the font alone (an empty line).
    qreal m_lineHeight = 1;

    // The box's text is m_text from m_front on; the characters before m_front were taken off.
    QString m_text;
    qsizetype m_front = 0;

    // Starts of the laid-out lines, in m_text; the box's first line is m_starts[m_firstLine]. Line i
    // lies between the heights m_tops[i] and m_tops[i + 1] (one more entry than lines).
    std::vector<qsizetype> m_starts;
    std::vector<qreal> m_tops{0};
    qsizetype m_firstLine = 0;

    // The paragraph being laid out (or next to be): its text runs from m_paraStart to m_paraEnd, a
    // line break follows when m_paraTerminated. Its first line is m_starts[m_paraFirstLine].
    qsizetype m_paraStart = 0;
    qsizetype m_paraEnd = 0;
    qsizetype m_paraFirstLine = 0;
    bool m_paraStarted = false;
    bool m_paraTerminated = false;
    // m_layout holds the paragraph from m_layoutBase while lines are being made in it.
    bool m_layoutOpen = false;
    qsizetype m_layoutBase = 0;
    // Every line of the text is laid out; the last paragraph (unterminated) is the current one.
    bool m_complete = false;
};

}  // namespace tomelet
