#include "ui/pages/page_box.h"

#include <QKeyEvent>
#include <QScrollBar>

namespace tomelet {

PageBox::PageBox(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    // Selectable by the mouse alone: no caret to place or blink, and the arrow keys stay free to turn
    // the pages.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTabChangesFocus(true);
    setUndoRedoEnabled(false);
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
