#include "ui/pages/text_layout_box.h"

#include <QTextLine>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace tomelet {

namespace {

// A plain text edit's document keeps this margin on each side of its lines.
constexpr qreal kDocumentMargin = 4;

// The characters at which setPlainText starts a new block (CR LF together is one break).
bool isParagraphBreak(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
}

// The room a line takes in a plain text edit's document: its height with the leading, less a
// negative leading rounded up.
qreal roomOf(const QTextLine& line) {
    const qreal leading = line.leading();
    return line.height() + (leading < 0 ? std::ceil(leading) : 0);
}

}  // namespace

QTextOption TextLayoutBox::plainTextOption() {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(80);
    return option;
}

TextLayoutBox::TextLayoutBox(const QFont& font, qreal lineWidth) : m_lineWidth(lineWidth) {
    m_layout.setFont(font);
    m_layout.setTextOption(plainTextOption());
    // A viewport of no width does not wrap at all, as in the plain text edit's document layout.
    if (lineWidth + 2 * kDocumentMargin <= 0) m_lineWidth = qreal(INT_MAX) - 2 * kDocumentMargin;
    if (const qreal room = emptyLineRoom(font); room > 0) m_lineHeight = room;
}

qreal TextLayoutBox::emptyLineRoom(const QFont& font) {
    QTextLayout layout(QString(), font);
    layout.setTextOption(plainTextOption());
    layout.beginLayout();
    QTextLine empty = layout.createLine();
    empty.setLeadingIncluded(true);
    empty.setLineWidth(100);
    const qreal room = roomOf(empty);
    layout.endLayout();
    return room;
}

TextLayoutBox::~TextLayoutBox() { closeLayout(); }

void TextLayoutBox::clear() {
    m_text.clear();
    m_front = 0;
    resetLayout(0);
}

void TextLayoutBox::append(const QString& text) {
    if (text.isEmpty()) return;
    dropTakenText();
    const qsizetype oldSize = m_text.size();
    // The last paragraph runs to the end of the text: its lines change with what follows.
    if (m_paraStarted && !m_paraTerminated) {
        closeLayout();
        m_starts.resize(static_cast<size_t>(m_paraFirstLine));
        m_tops.resize(static_cast<size_t>(m_paraFirstLine) + 1);
        m_paraStarted = false;
        m_complete = false;
    }
    m_text += text;
    // A CR at the old end and an LF at the start of the new text are one line break.
    if (!m_paraStarted && m_paraStart == oldSize && oldSize > m_front && m_text[oldSize - 1] == u'\r' &&
        text[0] == u'\n')
        ++m_paraStart;
}

QString TextLayoutBox::text() const { return m_text.mid(m_front); }

int TextLayoutBox::lineCount() {
    layOutBeyond(std::numeric_limits<qsizetype>::max());
    return static_cast<int>(std::min<qsizetype>(knownLines(), INT_MAX));
}

bool TextLayoutBox::hasMoreLinesThan(int lines) {
    if (lines < 0) return true;
    layOutBeyond(lines);
    return knownLines() > lines;
}

qsizetype TextLayoutBox::lineStart(int line) {
    if (line <= 0) return 0;
    layOutBeyond(line);
    // The first line after the first that does not end within the room of `line` lines: a line
    // taller than that room still stands alone on its page.
    const qreal top = m_tops[static_cast<size_t>(m_firstLine)];
    const auto begin = m_starts.begin() + m_firstLine + 1;
    const auto it = std::partition_point(begin, m_starts.end(), [&](const qsizetype& start) {
        const size_t i = static_cast<size_t>(&start - m_starts.data());
        return linesFor(m_tops[i + 1] - top) <= line;
    });
    if (it == m_starts.end()) return m_text.size() - m_front;
    return *it - m_front;
}

QString TextLayoutBox::takeFront(qsizetype count) {
    count = std::clamp<qsizetype>(count, 0, m_text.size() - m_front);
    QString front = m_text.mid(m_front, count);
    if (count == 0) return front;
    const qsizetype newFront = m_front + count;
    if (newFront == m_text.size()) {
        clear();
        return front;
    }
    m_front = newFront;
    const auto first = m_starts.begin() + m_firstLine;
    const auto it = std::lower_bound(first, m_starts.end(), newFront);
    if (it == m_starts.end() || *it != newFront) {
        // Not a line start that is known: lay the rest out afresh.
        resetLayout(newFront);
        return front;
    }
    m_firstLine = it - m_starts.begin();
    // Cut inside the current paragraph: it goes on from its new first line.
    if (m_paraStarted && m_firstLine >= m_paraFirstLine) {
        m_paraStart = newFront;
        m_paraFirstLine = m_firstLine;
    }
    return front;
}

qsizetype TextLayoutBox::linesFor(qreal height) const {
    // Heights are whole pixels; the allowance only absorbs rounding.
    return static_cast<qsizetype>(std::ceil(height / m_lineHeight - 1e-6));
}

void TextLayoutBox::addLine(qsizetype start, qreal height) {
    m_starts.push_back(start);
    m_tops.push_back(m_tops.back() + height);
}

void TextLayoutBox::layOutBeyond(qsizetype lines) {
    // Two lines at least, so that the second line's start is known even after a very tall first.
    while ((knownLines() <= lines || static_cast<qsizetype>(m_starts.size()) - m_firstLine < 2) &&
           !m_complete) {
        if (!m_paraStarted) {
            startParagraph();
            continue;
        }
        if (m_layoutOpen) {
            QTextLine line = m_layout.createLine();
            if (line.isValid()) {
                line.setLeadingIncluded(true);
                line.setLineWidth(m_lineWidth);
                addLine(m_layoutBase + line.textStart(), roomOf(line));
                continue;
            }
            closeLayout();
        }
        finishParagraph();
    }
}

void TextLayoutBox::startParagraph() {
    const QChar* data = m_text.constData();
    const qsizetype size = m_text.size();
    qsizetype end = m_paraStart;
    while (end < size && !isParagraphBreak(data[end])) ++end;
    m_paraEnd = end;
    m_paraTerminated = end < size;
    m_paraFirstLine = static_cast<qsizetype>(m_starts.size());
    m_paraStarted = true;
    if (end == m_paraStart) {
        // An empty paragraph is one empty line.
        addLine(m_paraStart, m_lineHeight);
        return;
    }
    m_layout.setText(m_text.mid(m_paraStart, end - m_paraStart));
    m_layout.beginLayout();
    m_layoutOpen = true;
    m_layoutBase = m_paraStart;
}

void TextLayoutBox::finishParagraph() {
    if (!m_paraTerminated) {
        // The last paragraph: everything is laid out until more text comes.
        m_complete = true;
        return;
    }
    const bool crlf =
        m_text[m_paraEnd] == u'\r' && m_paraEnd + 1 < m_text.size() && m_text[m_paraEnd + 1] == u'\n';
    m_paraStart = m_paraEnd + (crlf ? 2 : 1);
    m_paraStarted = false;
}

void TextLayoutBox::closeLayout() {
    if (!m_layoutOpen) return;
    m_layout.endLayout();
    m_layoutOpen = false;
}

void TextLayoutBox::resetLayout(qsizetype from) {
    closeLayout();
    m_starts.clear();
    m_tops.assign(1, 0);
    m_firstLine = 0;
    m_paraStart = from;
    m_paraEnd = from;
    m_paraFirstLine = 0;
    m_paraStarted = false;
    m_paraTerminated = false;
    m_complete = false;
}

void TextLayoutBox::dropTakenText() {
    if (m_front == 0) return;
    m_text.remove(0, m_front);
    m_starts.erase(m_starts.begin(), m_starts.begin() + m_firstLine);
    for (qsizetype& start : m_starts) start -= m_front;
    m_tops.erase(m_tops.begin(), m_tops.begin() + m_firstLine);
    const qreal top = m_tops.front();
    for (qreal& y : m_tops) y -= top;
    m_paraFirstLine -= m_firstLine;
    m_firstLine = 0;
    m_paraStart -= m_front;
    m_paraEnd -= m_front;
    m_layoutBase -= m_front;
    m_front = 0;
}

}  // namespace tomelet
