#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "core/pages/line_breaker.h"
#include "core/pages/measuring_box.h"
#include "core/pages/precomputed_lines.h"

namespace tomelet {

// The characters at which a plain text edit's setPlainText starts a new block (CR LF together is one
// break): the line breaks that end a paragraph. Asked of every character of a book as it is laid
// out, so it is inline.
inline bool isParagraphBreak(QChar c) {
    const char16_t u = c.unicode();
    // Every one of them is below U+2029 or at least U+FDD0: one comparison passes over most letters.
    if (u > u'\r' && u < 0x2029) return false;
    return u == u'\n' || u == u'\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
}

// A measuring box that keeps the lines of its text, each paragraph (the text between two line
// breaks) broken into lines by its LineBreaker.
//
// Lines are counted by the room they take: the box counts its lines as the number of empty lines'
// room that their rooms add up to, rounded up. A page cut at lineStart(n) thus never needs more room
// than n empty lines, and where every line takes an empty line's room (nearly every book) the count
// is plainly the number of lines.
//
// Lines are broken only when a question needs them and are kept: cutting lines off the front keeps
// the lines of what follows (greedy wrapping restarts at a line start just as it went on), and
// appending breaks again only the last, unterminated paragraph. A whole book thus costs about one
// pass of the breaker over its text.
//
// Lines of whole paragraphs may come ready-made from PrecomputedLines: whenever the box begins a
// paragraph at its first character and the paragraph's line break is in the box, it asks for them
// and breaks the paragraph itself only when none are offered.
class LineBox : public MeasuringBox {
public:
    explicit LineBox(std::unique_ptr<LineBreaker> breaker);
    ~LineBox() override;
    LineBox(const LineBox&) = delete;
    LineBox& operator=(const LineBox&) = delete;

    void clear() override;
    void append(const QString& text) override;
    QString text() const override;
    int lineCount() override;
    bool hasMoreLinesThan(int lines) override;
    qsizetype lineStart(int line) override;
    QString takeFront(qsizetype count) override;
    void takeFrontInto(qsizetype count, QString& into) override;

    // Where the box's text begins in the text poured in since the box was last cleared: how many
    // characters have been taken off its front.
    qsizetype frontPosition() const { return m_textStart + m_front; }
    // The breaker the box breaks its lines with.
    const LineBreaker& breaker() const { return *m_breaker; }
    // Where ready-made lines come from from now on; none when null. The source is not owned.
    void setPrecomputedLines(PrecomputedLines* source) { m_source = source; }

private:
    // Takes the first `count` characters (0 < count, at most what the box holds) off the box.
    void removeFront(qsizetype count);
    // The number of empty lines' room that lines of `height` in all take up.
    qsizetype linesFor(qreal height) const;
    // Lines of the box known so far, counted by their room.
    qsizetype knownLines() const {
        return linesFor(m_tops.back() - m_tops[static_cast<size_t>(m_firstLine)]);
    }
    // Breaks lines until more than `lines` lines of the box are known or the whole text is broken.
    void layOutBeyond(qsizetype lines);
    void addLine(qsizetype start, qreal height);
    void startParagraph();
    bool takePrecomputedLines();
    void finishParagraph();
    void closeLayout();
    // Forgets every line; the next paragraph starts at `from`, at its first character when `whole`.
    void resetLayout(qsizetype from, bool whole);
    void dropTakenText();

    std::unique_ptr<LineBreaker> m_breaker;
    PrecomputedLines* m_source = nullptr;
    // The room of an empty line.
    qreal m_lineHeight = 1;

    // The box's text is m_text from m_front on; the characters before m_front were taken off.
    // m_text[0] is character m_textStart of the text poured in since the box was last cleared.
    QString m_text;
    qsizetype m_front = 0;
    qsizetype m_textStart = 0;

    // Starts of the known lines, in m_text; the box's first line is m_starts[m_firstLine]. Line i
    // lies between the heights m_tops[i] and m_tops[i + 1] (one more entry than lines).
    std::vector<qsizetype> m_starts;
    std::vector<qreal> m_tops{0};
    qsizetype m_firstLine = 0;

    // The paragraph being broken (or next to be): its text runs from m_paraStart to m_paraEnd, a
    // line break follows when m_paraTerminated. Its first line is m_starts[m_paraFirstLine]. It is
    // whole unless a cut inside it left only its tail to lay out again.
    qsizetype m_paraStart = 0;
    bool m_paraWhole = true;
    qsizetype m_paraEnd = 0;
    qsizetype m_paraFirstLine = 0;
    bool m_paraStarted = false;
    bool m_paraTerminated = false;
    // The breaker holds the paragraph from m_layoutBase while lines are being made in it.
    bool m_layoutOpen = false;
    qsizetype m_layoutBase = 0;
    // Every line of the text is known; the last paragraph (unterminated) is the current one.
    bool m_complete = false;
};

}  // namespace tomelet
