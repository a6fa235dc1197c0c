#pragma once

#include <QPlainTextEdit>

namespace tomelet {

// A page of the open book (and the hidden measuring box, which must lay text out exactly as the
// pages do). The reader selects its text with the mouse (a double-click selects a word), selects the
// whole page with Ctrl+A and copies with Ctrl+C or the context menu; nothing typed, pasted, cut or
// dropped changes it, and it never scrolls: a page shows exactly its text, from its first line.
// There is no text cursor: the keys the box does not use (the arrows, Home, End, Page Up, Page
// Down, ...) go on to the window, which turns the pages with them; Tab moves the focus on.
class PageBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PageBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void keepFirstLineOnTop();
};

}  // namespace tomelet
