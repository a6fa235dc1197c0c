#include "core/pages/line_box.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace tomelet {

LineBox::LineBox(std::unique_ptr<LineBreaker> breaker) : m_breaker(std::move(breaker)) {
    if (const qreal room = m_breaker->emptyLineRoom(); room > 0) m_lineHeight = room;
}

LineBox::~LineBox() { closeLayout(); }

void LineBox::clear() {
    m_text.clear();
    m_front = 0;
    m_textStart = 0;
    resetLayout(0, true);
}

void LineBox::append(const QString& text) {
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

QString LineBox::text() const { return m_text.mid(m_front); }

int LineBox::lineCount() {
    layOutBeyond(std::numeric_limits<qsizetype>::max());
    return static_cast<int>(std::min<qsizetype>(knownLines(), INT_MAX));
}

bool LineBox::hasMoreLinesThan(int lines) {
    if (lines < 0) return true;
    layOutBeyond(lines);
    return knownLines() > lines;
}

qsizetype LineBox::lineStart(int line) {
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

QString LineBox::takeFront(qsizetype count) {
    count = std::clamp<qsizetype>(count, 0, m_text.size() - m_front);
    QString front = m_text.mid(m_front, count);
    if (count > 0) removeFront(count);
    return front;
}

void LineBox::takeFrontInto(qsizetype count, QString& into) {
    count = std::clamp<qsizetype>(count, 0, m_text.size() - m_front);
    into.append(QStringView(m_text).mid(m_front, count));
    if (count > 0) removeFront(count);
}

void LineBox::removeFront(qsizetype count) {
    const qsizetype newFront = m_front + count;
    if (newFront == m_text.size()) {
        // Everything is taken; what comes next still counts on from here.
        const bool endsParagraph = isParagraphBreak(m_text[newFront - 1]);
        const qsizetype poured = m_textStart + m_text.size();
        clear();
        m_textStart = poured;
        m_paraWhole = endsParagraph;
        return;
    }
    m_front = newFront;
    const auto first = m_starts.begin() + m_firstLine;
    const auto it = std::lower_bound(first, m_starts.end(), newFront);
    if (it == m_starts.end() || *it != newFront) {
        // Not a line start that is known: lay the rest out afresh.
        resetLayout(newFront, isParagraphBreak(m_text[newFront - 1]));
        return;
    }
    m_firstLine = it - m_starts.begin();
    // Cut inside the current paragraph: it goes on from its new first line.
    if (m_paraStarted && m_firstLine >= m_paraFirstLine) {
        m_paraWhole = m_paraWhole && newFront == m_paraStart;
        m_paraStart = newFront;
        m_paraFirstLine = m_firstLine;
    }
}

qsizetype LineBox::linesFor(qreal height) const {
    // Heights are whole pixels; the allowance only absorbs rounding.
    return static_cast<qsizetype>(std::ceil(height / m_lineHeight - 1e-6));
}

void LineBox::addLine(qsizetype start, qreal height) {
    m_starts.push_back(start);
    m_tops.push_back(m_tops.back() + height);
}

void LineBox::layOutBeyond(qsizetype lines) {
    // Two lines at least, so that the second line's start is known even after a very tall first.
    while ((knownLines() <= lines || static_cast<qsizetype>(m_starts.size()) - m_firstLine < 2) &&
           !m_complete) {
        if (!m_paraStarted) {
            startParagraph();
            continue;
        }
        if (m_layoutOpen) {
            BrokenLine line;
            if (m_breaker->nextLine(line)) {
                addLine(m_layoutBase + line.start, line.room);
                continue;
            }
            closeLayout();
        }
        finishParagraph();
    }
}

void LineBox::startParagraph() {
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
    if (m_paraWhole && m_paraTerminated && m_source && takePrecomputedLines()) return;
    m_breaker->start(m_text.mid(m_paraStart, end - m_paraStart));
    m_layoutOpen = true;
    m_layoutBase = m_paraStart;
}

bool LineBox::takePrecomputedLines() {
    const std::span<const BrokenLine> lines =
        m_source->linesOf(m_textStart + m_paraStart, m_textStart + m_paraEnd);
    if (lines.empty()) return false;
    for (const BrokenLine& line : lines) addLine(m_paraStart + line.start, line.room);
    finishParagraph();
    return true;
}

void LineBox::finishParagraph() {
    if (!m_paraTerminated) {
        // The last paragraph: everything is laid out until more text comes.
        m_complete = true;
        return;
    }
    const bool crlf =
        m_text[m_paraEnd] == u'\r' && m_paraEnd + 1 < m_text.size() && m_text[m_paraEnd + 1] == u'\n';
    m_paraStart = m_paraEnd + (crlf ? 2 : 1);
    m_paraWhole = true;
    m_paraStarted = false;
}

void LineBox::closeLayout() {
    if (!m_layoutOpen) return;
    m_breaker->finish();
    m_layoutOpen = false;
}

void LineBox::resetLayout(qsizetype from, bool whole) {
    closeLayout();
    m_starts.clear();
    m_tops.assign(1, 0);
    m_firstLine = 0;
    m_paraStart = from;
    m_paraWhole = whole;
    m_paraEnd = from;
    m_paraFirstLine = 0;
    m_paraStarted = false;
    m_paraTerminated = false;
    m_complete = false;
}

void LineBox::dropTakenText() {
    if (m_front == 0) return;
    m_text.remove(0, m_front);
    m_textStart += m_front;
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
