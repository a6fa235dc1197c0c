/*
 * Wraps one paragraph at a time with a QTextLayout and reports where each line starts and how much
 * room it takes. start() opens the layout over a paragraph, nextLine() hands out lines until it
 * returns false, and finish() closes it. m_open tells whether a layout is under way, so nextLine()
 * without a start() yields nothing.
 */
#include "ui/pages/text_layout_line_breaker.h"

#include <QTextLine>
#include <climits>
#include <cmath>

namespace tomelet {

namespace {

// The room a line takes in a plain text edit's document: its height with the leading, less a
// negative leading rounded up.
qreal roomOf(const QTextLine& line) {
    const qreal leading = line.leading();
    // The height holds the leading only because callers call setLeadingIncluded(true) first. A
    // height of 18 with a leading of -1.5 gives 18 + ceil(-1.5) = 17.
    return line.height() + (leading < 0 ? std::ceil(leading) : 0);
}

// A copy of `font` with private data of its own. Setting a different value detaches the copy; the
// font's own value is then put back.
QFont ownCopy(const QFont& font) {
    QFont copy = font;
    const QFont::StyleStrategy strategy = font.styleStrategy();
    // The exclusive or flips one bit, so the value differs from the font's own whatever that is.
    copy.setStyleStrategy(QFont::StyleStrategy(strategy ^ QFont::PreferQuality));
    copy.setStyleStrategy(strategy);
    return copy;
}

}  // namespace

QFont TextLayoutLineBreaker::fontOfItsOwn(const QFont& font) { return ownCopy(font); }

QTextOption TextLayoutLineBreaker::plainTextOption() {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(80);
    return option;
}

qreal TextLayoutLineBreaker::emptyLineRoom(const QFont& font) {
    QTextLayout layout(QString(), font);
    layout.setTextOption(plainTextOption());
    layout.beginLayout();
    QTextLine empty = layout.createLine();
    empty.setLeadingIncluded(true);
    // The number does not matter, as there is no text to wrap, but the line has no height to read
    // until a width is set.
    empty.setLineWidth(100);
    const qreal room = roomOf(empty);
    layout.endLayout();
    return room;
}

TextLayoutLineBreaker::TextLayoutLineBreaker(const QFont& font, qreal lineWidth)
    : TextLayoutLineBreaker(font, lineWidth, plainTextOption(), kPlainTextMargin) {}

TextLayoutLineBreaker::TextLayoutLineBreaker(const QFont& font, qreal lineWidth, const QTextOption& option,
                                             qreal documentMargin)
    : TextLayoutLineBreaker(font, lineWidth, option, documentMargin, 1.0) {}

TextLayoutLineBreaker::TextLayoutLineBreaker(const QFont& font, qreal lineWidth, const QTextOption& option,
                                             qreal documentMargin, qreal lineSpacing)
    : TextLayoutLineBreaker(font, lineWidth, option, documentMargin, lineSpacing,
                            emptyLineRoom(font) * lineSpacing) {}

// `emptyLineRoom` comes with the spacing applied and must not be multiplied again. m_givenWidth
// keeps the width as passed, for copies, since m_lineWidth may be replaced below.
TextLayoutLineBreaker::TextLayoutLineBreaker(const QFont& font, qreal lineWidth, const QTextOption& option,
                                             qreal documentMargin, qreal lineSpacing, qreal emptyLineRoom)
    : m_font(font),
      m_option(option),
      m_documentMargin(documentMargin),
      m_givenWidth(lineWidth),
      m_lineWidth(lineWidth),
      m_lineSpacing(lineSpacing),
      m_emptyLineRoom(emptyLineRoom) {
    m_layout.setFont(m_font);
    m_layout.setTextOption(m_option);
    // A viewport of no width does not wrap at all, as in the plain text edit's document layout.
    if (lineWidth + 2 * documentMargin <= 0) m_lineWidth = qreal(INT_MAX) - 2 * documentMargin;
}

TextLayoutLineBreaker::~TextLayoutLineBreaker() { finish(); }

void TextLayoutLineBreaker::start(const QString& paragraph) {
    // A paragraph left half read is closed before its text is replaced.
    finish();
    m_layout.setText(paragraph);
    m_layout.beginLayout();
    m_open = true;
}

bool TextLayoutLineBreaker::nextLine(BrokenLine& line) {
    if (!m_open) return false;
    QTextLine next = m_layout.createLine();
    if (!next.isValid()) return false;
    next.setLeadingIncluded(true);
    // Fixes how many characters the line takes, so it must come before the room is read and the
    // next line is created.
    next.setLineWidth(m_lineWidth);
    line.start = next.textStart();
    line.room = m_lineSpacing == 1 ? roomOf(next) : roomOf(next) * m_lineSpacing;
    return true;
}

void TextLayoutLineBreaker::finish() {
    if (!m_open) return;
    m_layout.endLayout();
    m_open = false;
}

// Copies the settings, not the paragraph under way: the new breaker needs its own start().
std::unique_ptr<LineBreaker> TextLayoutLineBreaker::copy() const {
    return std::unique_ptr<LineBreaker>(new TextLayoutLineBreaker(
        ownCopy(m_font), m_givenWidth, m_option, m_documentMargin, m_lineSpacing, m_emptyLineRoom));
}

std::unique_ptr<LineBreaker> TextLayoutLineBreaker::copyForThisThread() const {
    return std::unique_ptr<LineBreaker>(new TextLayoutLineBreaker(
        m_font, m_givenWidth, m_option, m_documentMargin, m_lineSpacing, m_emptyLineRoom));
}

}  // namespace tomelet
