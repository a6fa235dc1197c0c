#include "ui/pages/page_box.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

#include "core/pages/hyphenation.h"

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

}  // namespace

PageBox::PageBox(QWidget* parent) : QPlainTextEdit(parent) {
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

void PageBox::paintEvent(QPaintEvent* event) {
    placePageNumberLine();
    QPlainTextEdit::paintEvent(event);
}

void PageBox::placePageNumberLine() {
    const QTextBlock last = document()->lastBlock();
    const QTextBlock gap = last.previous();
    // A page ends in an empty line and its number after blanks; any other text is left as it is.
    static const QRegularExpression number(QStringLiteral("^ *[0-9]+$"));
    if (!gap.isValid() || !gap.text().isEmpty() || !number.match(last.text()).hasMatch()) return;
    QTextLayout* layout = last.layout();
    if (!layout || layout->lineCount() != 1) return;
    QTextLine line = layout->lineAt(0);
    const qreal height = line.height();
    if (!(height > 0)) return;
    // Where the line stands as laid out (its block's top), and the top of the box's last whole line
    // on the grid of lines that starts at the page's first line.
    const qreal blockTop = blockBoundingGeometry(last).translated(contentOffset()).top();
    const QTextBlock first = document()->firstBlock();
    const qreal firstTop = blockBoundingGeometry(first).translated(contentOffset()).top() +
                           (first.layout()->lineCount() > 0 ? first.layout()->lineAt(0).y() : 0);
    const qreal margin = document()->documentMargin();
    const qreal room = viewport()->height() - firstTop - margin - 1;
    const int wholeLines = static_cast<int>(std::floor(room / height + 1e-6));
    // A page whose text needs more lines than the box shows keeps its number where it falls.
    const qreal below = std::max<qreal>(0, firstTop + (wholeLines - 1) * height - blockTop);
    if (line.y() != below) line.setPosition(QPointF(line.x(), below));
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

void PageBox::inputMethodEvent(QInputMethodEvent* event) { event->ignore(); }

bool PageBox::canInsertFromMimeData(const QMimeData*) const { return false; }

void PageBox::insertFromMimeData(const QMimeData*) {}

QMimeData* PageBox::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(withoutSoftHyphens(textCursor().selection().toPlainText()));
    return data;
}

}  // namespace tomelet
