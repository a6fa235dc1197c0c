#include "ui/pages/page_box.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "core/pages/hyphenation.h"
#include "core/pages/page_layout.h"
#include "ui/pages/text_layout_line_breaker.h"

namespace tomelet {

namespace {

// A sixth of an inch.
constexpr qreal kMarginInches = 1.0 / 6.0;

struct PageColourSet {
    QColor paper;
    QColor text;
    // Invalid for the desktop's own selection colours.
    QColor highlight;
    QColor highlightedText;
};

// Each a contrast of at least 7:1 between text and paper, and between the selected text and its
// highlight.
PageColourSet colourSetOf(ReaderOptions::PageColours colours) {
    switch (colours) {
        case ReaderOptions::PageColours::Day:
            break;
        case ReaderOptions::PageColours::Sepia:
            return {QColor(0xf4, 0xec, 0xd8), QColor(0x3b, 0x2e, 0x22), QColor(0xc8, 0xa8, 0x70),
                    QColor(0x1a, 0x12, 0x0a)};
        case ReaderOptions::PageColours::Night:
            return {QColor(0x1e, 0x1f, 0x22), QColor(0xd6, 0xd6, 0xd0), QColor(0x4a, 0x6f, 0xa5),
                    QColor(0xff, 0xff, 0xff)};
    }
    return {Qt::white, Qt::black, QColor(), QColor()};
}

// The plain text edit's layout of a page's blocks, each line standing `spacing` times its room
// below the one before, the extra room above its text. The lines are moved when the edit first asks
// for the block's geometry after the block was laid out (a line at the block's top is one not moved
// yet), so the edit paints, scrolls, finds the cursor and hit-tests on the moved lines.
//
// A page's number line (its last block, a number after blanks, with an empty block before it) stands
// on the last whole line of the box's room, on the grid of lines that starts at the page's first
// line, wherever the page's text ends; a page whose text needs more lines than the box shows keeps
// its number where it falls.
class SpacedLineLayout : public QPlainTextDocumentLayout {
public:
    explicit SpacedLineLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {}

    void setSpacing(int percent) { m_spacing = percent; }
    int spacing() const { return m_spacing; }

    // The height the page's lines may take below the top of its first block, in pixels.
    void setLinesRoom(qreal room) { m_linesRoom = room; }
    qreal linesRoom() const { return m_linesRoom; }

    QRectF blockBoundingRect(const QTextBlock& block) const override {
        const QRectF laidOut = QPlainTextDocumentLayout::blockBoundingRect(block);
        QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0) return laidOut;
        const bool spaced = spaceLines(*layout);
        const bool placed = placeNumberLine(block);
        return spaced || placed ? QPlainTextDocumentLayout::blockBoundingRect(block) : laidOut;
    }

private:
    // Spaces the lines of a block not spaced yet; whether it moved them.
    bool spaceLines(QTextLayout& layout) const {
        if (m_spacing == 100 || layout.lineAt(0).y() != 0) return false;
        const qreal factor = m_spacing / 100.0;
        qreal top = 0;
        for (int i = 0; i < layout.lineCount(); ++i) {
            QTextLine line = layout.lineAt(i);
            const qreal leading = line.leading();
            // As the edit's own layout stands its lines: the height, less a negative leading rounded up.
            const qreal room = line.height() + (leading < 0 ? std::ceil(leading) : 0);
            line.setPosition(QPointF(line.x(), top + room * (factor - 1)));
            top += room * factor;
        }
        return true;
    }

    // Moves the number line of a page to the box's last whole line; whether it moved it.
    bool placeNumberLine(const QTextBlock& last) const {
        // A page ends in an empty line and its number after blanks; any other text is left as it is.
        static const QRegularExpression number(QStringLiteral("^ *[0-9]+$"));
        const QTextBlock gap = last.previous();
        if (last.next().isValid() || !gap.isValid() || !gap.text().isEmpty()) return false;
        QTextLayout* layout = last.layout();
        if (layout->lineCount() != 1 || !number.match(last.text()).hasMatch()) return false;
        QTextLine line = layout->lineAt(0);
        const qreal height = line.height();
        if (!(height > 0)) return false;
        // Lines of the spacing's room, each with its text below the extra room; the grid starts
        // where the first line's room does. The blocks before stand one below the other.
        const qreal step = height * m_spacing / 100.0;
        const qreal extra = step - height;
        const QTextBlock first = document()->firstBlock();
        qreal blockTop = 0;
        for (QTextBlock b = first; b.isValid() && b != last; b = b.next())
            blockTop += blockBoundingRect(b).height();
        const QTextLayout* firstLayout = first.layout();
        const qreal firstTop =
            (firstLayout && firstLayout->lineCount() > 0 ? firstLayout->lineAt(0).y() : 0) - extra;
        const int wholeLines = static_cast<int>(std::floor((m_linesRoom - firstTop) / step + 1e-6));
        const qreal below = std::max<qreal>(extra, firstTop + (wholeLines - 1) * step + extra - blockTop);
        if (line.y() == below) return false;
        line.setPosition(QPointF(line.x(), below));
        return true;
    }

    int m_spacing = 100;
    qreal m_linesRoom = 0;
};

}  // namespace

PageBox::PageBox(QWidget* parent) : QPlainTextEdit(parent) {
    // A document of the box's own whose layout can space its lines.
    auto* spaced = new QTextDocument(this);
    spaced->setDocumentLayout(new SpacedLineLayout(spaced));
    setDocument(spaced);
    setReadOnly(true);
    // Selectable by the mouse alone: no caret to place or blink, and the arrow keys stay free to turn
    // the pages.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTabChangesFocus(true);
    setUndoRedoEnabled(false);
    // The document keeps its margin and text option whatever text it is given later.
    document()->setDocumentMargin(pageMargin(logicalDpiX()));
    m_ragged = document()->defaultTextOption().alignment();
    // Nothing the box does on its own may move the text: dragging a selection past an edge, a
    // selection's end kept in view, a key that would scroll. The text goes back to its first line at once.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
            if (value != 0) keepFirstLineOnTop();
        });
    // Some of the box's own scrolling moves the text without a signal of the bar.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect&, int dy) {
        if (dy != 0) keepFirstLineOnTop();
    });
}

int PageBox::pageMargin(qreal logicalDpi) {
    return static_cast<int>(std::lround((logicalDpi > 0 ? logicalDpi : 96.0) * kMarginInches));
}

void PageBox::setJustified(bool justified) {
    if (justified == isJustified()) return;
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(justified ? Qt::AlignJustify : m_ragged);
    // The document lays its text out again and the box repaints; the lines break where they did.
    document()->setDefaultTextOption(option);
}

void PageBox::setLineSpacing(int percent) {
    if (percent < 100) return;
    m_chosenSpacing = percent;
    applyLineSpacing();
}

void PageBox::applyLineSpacing() {
    int percent = m_chosenSpacing;
    if (percent > 100) {
        // The smallest page takes its two lines and three more, and the room of one line more is
        // kept for a taller line (of a fallback font) among them.
        const qreal room = height() - 2 * frameWidth() - 2 * document()->documentMargin() - 1;
        const qreal line = TextLayoutLineBreaker::emptyLineRoom(font());
        const int lines = kSmallestLineBudget + 4;
        if (line > 0)
            percent =
                std::clamp(static_cast<int>(std::floor(100 * room / (lines * line) + 1e-6)), 100, percent);
    }
    auto* layout = static_cast<SpacedLineLayout*>(document()->documentLayout());
    if (percent == layout->spacing()) return;
    layout->setSpacing(percent);
    // Every block is laid out again, and spaced anew when the box asks where it stands.
    document()->markContentsDirty(0, document()->characterCount());
    viewport()->update();
}

int PageBox::lineSpacing() const {
    return static_cast<const SpacedLineLayout*>(document()->documentLayout())->spacing();
}

bool PageBox::isJustified() const {
    return document()->defaultTextOption().alignment().testFlag(Qt::AlignJustify);
}

void PageBox::setColours(ReaderOptions::PageColours colours) {
    m_colours = colours;
    const PageColourSet set = colourSetOf(colours);
    const QPalette desktop = QApplication::palette(this);
    QPalette pal = palette();
    // In every group: the pages keep their colours while a form shown over the window disables it.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, set.paper);
        pal.setColor(group, QPalette::Text, set.text);
        pal.setColor(group, QPalette::Highlight,
                     set.highlight.isValid() ? set.highlight : desktop.color(group, QPalette::Highlight));
        pal.setColor(group, QPalette::HighlightedText,
                     set.highlightedText.isValid() ? set.highlightedText
                                                   : desktop.color(group, QPalette::HighlightedText));
    }
    setPalette(pal);
}

QMenu* PageBox::createContextMenu(const QPoint& pos) {
    QMenu* menu = createStandardContextMenu(pos);
    if (!m_menuActions.isEmpty()) {
        menu->addSeparator();
        menu->addActions(m_menuActions);
    }
    return menu;
}

void PageBox::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void PageBox::keepFirstLineOnTop() {
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
        if (bar->value() != 0) bar->setValue(0);
}

void PageBox::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy || event == QKeySequence::SelectAll) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Not the box's key: the window's (the keys that turn pages), or nobody's.
    event->ignore();
}

void PageBox::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    applyLineSpacing();
    placePageNumberLine();
}

void PageBox::placePageNumberLine() {
    auto* layout = static_cast<SpacedLineLayout*>(document()->documentLayout());
    // The box never scrolls: its first block stands a margin below the viewport's top, and the
    // lines keep a margin (and the edit's one pixel) above its bottom.
    const qreal room = viewport()->height() - 2 * document()->documentMargin() - 1;
    if (room == layout->linesRoom()) return;
    layout->setLinesRoom(room);
    // The last block is laid out again, and its number placed anew when the box asks where it stands.
    const QTextBlock last = document()->lastBlock();
    document()->markContentsDirty(last.position(), last.length());
}

void PageBox::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) applyLineSpacing();
}

void PageBox::inputMethodEvent(QInputMethodEvent* event) { event->ignore(); }

bool PageBox::canInsertFromMimeData(const QMimeData*) const { return false; }

void PageBox::insertFromMimeData(const QMimeData*) {}

QMimeData* PageBox::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(withoutSoftHyphens(textCursor().selection().toPlainText()));
    return data;
}

}  // namespace tomelet
