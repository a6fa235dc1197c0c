#pragma once

#include <QFrame>
#include <functional>

class QLabel;
class QLineEdit;
class QWidget;

namespace tomelet {

class OpenBook;

// Go to a page (Ctrl+G): a small box over the main window for a page number or a share of the book
// ("40%"). Enter shows the spread of that page and closes the box; a number of no page says the
// range, and the box stays. Escape closes it and gives the focus back to the pages; the focus moved
// elsewhere (Tab, a click on the pages) closes it too.
class GoToBox : public QFrame {
    Q_OBJECT
public:
    // `window`: the main window the box stands over; `pageFocus`: the page box the focus goes back to.
    GoToBox(const OpenBook& book, QWidget& window, QWidget& pageFocus);

    // Ctrl+G on the main window, acting only while `mayAct` says the window's own keys may; Enter in
    // the box as well.
    void installKeys(std::function<bool()> mayAct);

    // Shows the box, at the top of the pages, with the focus in it.
    void open();
    void close();
    // Reads the box: shows the spread, or says why not.
    void go();

    QLineEdit* pageBox() const { return m_box; }
    QLabel* answerLabel() const { return m_answer; }

signals:
    // Asks for the spread whose left page is `leftPage` to be shown.
    void spreadAsked(int leftPage);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place();

    const OpenBook& m_book;
    QWidget& m_window;
    QWidget& m_pageFocus;
    std::function<bool()> m_mayAct;
    QLineEdit* m_box = nullptr;
    QLabel* m_answer = nullptr;
};

}  // namespace tomelet
