#include "ui/pages/page_box.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextOption>
#include <cmath>

namespace tomelet {

namespace {

// A sixth of an inch.
constexpr qreal kMarginInches = 1.0 / 6.0;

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

void PageBox::inputMethodEvent(QInputMethodEvent* event) { event->ignore(); }

bool PageBox::canInsertFromMimeData(const QMimeData*) const { return false; }

void PageBox::insertFromMimeData(const QMimeData*) {}

}  // namespace tomelet
