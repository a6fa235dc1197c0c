#include "support/plain_text_edit_box.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tomelet::testing {

namespace {

// The room a line takes in the document layout: its height, less a negative leading rounded up.
qreal roomOf(const QTextLine& line) {
    const qreal leading = line.leading();
    return line.height() + (leading < 0 ? std::ceil(leading) : 0);
}

}  // namespace

PlainTextEditBox::PlainTextEditBox(const QFont& font, int lineWidth)
    : m_edit(std::make_unique<QPlainTextEdit>()) {
    QPlainTextEdit& edit = *m_edit;
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit.setFont(font);
    const int margin = qRound(edit.document()->documentMargin());
    edit.resize(lineWidth + 2 * margin + 2 * edit.frameWidth(), 200);
    // A never-shown edit neither places its viewport nor gives its document a width: show it once,
    // off the screen, and hide it again.
    edit.setAttribute(Qt::WA_DontShowOnScreen);
    edit.show();
    edit.hide();
    const int viewport = std::max(0, lineWidth + 2 * margin);
    if (edit.viewport()->width() != viewport)
        qFatal("PlainTextEditBox: viewport %d wide, wanted %d", edit.viewport()->width(), viewport);
    // The height of one empty line, as the document layout adds it up.
    const QTextBlock block = edit.document()->firstBlock();
    edit.document()->documentLayout()->blockBoundingRect(block);
    if (block.layout()->lineCount() != 1) qFatal("PlainTextEditBox: an empty document has not one line");
    m_lineHeight = roomOf(block.layout()->lineAt(0));
}

PlainTextEditBox::~PlainTextEditBox() = default;

void PlainTextEditBox::clear() {
    m_text.clear();
    m_loaded = false;
}

void PlainTextEditBox::append(const QString& text) {
    m_text += text;
    m_loaded = false;
}

int PlainTextEditBox::lineCount() {
    layOutBeyond(std::numeric_limits<qsizetype>::max());
    return static_cast<int>(knownLines());
}

bool PlainTextEditBox::hasMoreLinesThan(int lines) {
    layOutBeyond(lines);
    return knownLines() > lines;
}

qsizetype PlainTextEditBox::lineStart(int line) {
    layOutBeyond(line);
    if (line >= knownLines()) qFatal("PlainTextEditBox: no line %d", line);
    if (line == 0) return 0;
    // The first line after the first that does not end within the room of `line` lines.
    size_t i = 1;
    while (i < m_starts.size() && linesFor(m_tops[i + 1]) <= line) ++i;
    return i < m_starts.size() ? m_starts[i] : m_text.size();
}

QString PlainTextEditBox::takeFront(qsizetype count) {
    QString front = m_text.left(count);
    m_text.remove(0, count);
    m_loaded = false;
    return front;
}

void PlainTextEditBox::reload() {
    m_edit->setPlainText(m_text);
    m_starts.clear();
    m_tops.assign(1, 0);
    m_nextBlock = m_edit->document()->firstBlock();
    m_nextOffset = 0;
    m_loaded = true;
}

qsizetype PlainTextEditBox::linesFor(qreal height) const {
    return static_cast<qsizetype>(std::ceil(height / m_lineHeight - 1e-6));
}

void PlainTextEditBox::layOutBeyond(qsizetype lines) {
    if (!m_loaded) reload();
    QAbstractTextDocumentLayout* layout = m_edit->document()->documentLayout();
    while ((knownLines() <= lines || m_starts.size() < 2) && m_nextBlock.isValid()) {
        const QTextBlock block = m_nextBlock;
        layout->blockBoundingRect(block);  // lays the block out when it is not yet
        const QTextLayout* blockLines = block.layout();
        for (int i = 0; i < blockLines->lineCount(); ++i) {
            m_starts.push_back(m_nextOffset + blockLines->lineAt(i).textStart());
            m_tops.push_back(m_tops.back() + roomOf(blockLines->lineAt(i)));
        }
        const QString blockText = block.text();
        if (QStringView(m_text).mid(m_nextOffset, blockText.size()) != blockText) m_faithful = false;
        m_nextOffset += blockText.size();
        m_nextBlock = block.next();
        if (m_nextBlock.isValid()) {
            // The block separator stands for one line break of the box's text: CR LF, or one character.
            const bool crlf = m_nextOffset + 1 < m_text.size() && m_text[m_nextOffset] == u'\r' &&
                              m_text[m_nextOffset + 1] == u'\n';
            m_nextOffset += crlf ? 2 : 1;
        }
    }
}

}  // namespace tomelet::testing
