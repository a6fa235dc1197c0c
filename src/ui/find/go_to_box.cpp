/*
 * Turns a typed page or share of the book into a request for a spread. The Ctrl+G action leads to
 * open, which shows the page range and takes the focus; Enter in the box comes through the event
 * filter to go, which has goToPage read the text against the current page count. An answer with a
 * page closes the box and emits spreadAsked; any other is written in the label and the box stays.
 * Focus that has already gone elsewhere only hides the box, while close also hands the focus back
 * to the pages.
 */
#include "ui/find/go_to_box.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <algorithm>

#include "core/find/go_to_page.h"
#include "core/pages/open_book.h"

namespace tomelet {

GoToBox::GoToBox(const OpenBook& book, QWidget& window, QWidget& pageFocus)
    : QFrame(&window), m_book(book), m_window(window), m_pageFocus(pageFocus) {
    setObjectName(QStringLiteral("GoToBox"));
    setAccessibleName(QStringLiteral("Go to a page"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* label = new QLabel(QStringLiteral("&Go to page:"), this);
    m_box = new QLineEdit(this);
    m_box->setObjectName(QStringLiteral("GoToText"));
    m_box->setAccessibleName(QStringLiteral("Go to page"));
    m_box->setPlaceholderText(QStringLiteral("a page, or 40%"));
    m_box->installEventFilter(this);
    // With the buddy set, the label's mnemonic (Alt+G) moves the focus into the box.
    label->setBuddy(m_box);
    m_answer = new QLabel(this);
    m_answer->setObjectName(QStringLiteral("GoToAnswer"));
    m_answer->setAccessibleName(QStringLiteral("Go to page answer"));
    m_answer->setWordWrap(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_box, 0, 1);
    grid->addWidget(m_answer, 1, 0, 1, 2);
    // textEdited comes from the user's typing only, so an answer stays until the text it speaks of
    // is changed.
    connect(m_box, &QLineEdit::textEdited, m_answer, &QLabel::clear);
    // A box for one number, not a panel that stays: the focus gone to the pages or any other control
    // (Tab, a click, a key that opens a form) closes it where the focus went. The window losing the
    // desktop's focus leaves no widget focused, and the box waits for it to come back.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Focus that stays within the box, as when open gives it to the line edit, must not hide
        // it.
        if (isVisible() && now && now != this && !isAncestorOf(now)) hide();
    });
    // A child widget not hidden explicitly would appear together with its window.
    hide();
}

void GoToBox::installKeys(std::function<bool()> mayAct) {
    // Kept because go asks it again, not only the action.
    m_mayAct = mayAct;
    auto* action = new QAction(QStringLiteral("Go to a Page"), &m_window);
    action->setObjectName(QStringLiteral("goToPage"));
    action->setShortcut(QKeySequence(QStringLiteral("Ctrl+G"), QKeySequence::PortableText));
    // Only in the main window while it is enabled: not while a form is shown modal over it.
    action->setShortcutContext(Qt::WindowShortcut);
    m_window.addAction(action);
    connect(action, &QAction::triggered, this, [this] {
        // An empty function counts as permission; calling it would throw.
        if (!m_mayAct || m_mayAct()) open();
    });
}

void GoToBox::open() {
    // Read at each opening, since the number of pages can differ from one opening to the next.
    m_answer->setText(m_book.PageCount() > 0
                          ? QStringLiteral("Pages 1 to %1").arg(QLocale().toString(m_book.PageCount()))
                          : QString());
    place();
    show();
    raise();
    m_box->setFocus(Qt::ShortcutFocusReason);
    m_box->selectAll();
}

void GoToBox::close() {
    // Asked before hiding, because hiding a widget takes the focus away from it. When the focus
    // was elsewhere it is left there.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    if (hadFocus) m_pageFocus.setFocus(Qt::OtherFocusReason);
}

void GoToBox::go() {
    // Enter gets here without passing through the action, so the permission is checked again.
    if (m_mayAct && !m_mayAct()) return;
    const GoToAnswer answer = goToPage(m_box->text(), m_book.PageCount());
    const QLocale locale;
    switch (answer.kind) {
        case GoToAnswer::Page:
            // Closing first gives the focus back to the pages before any receiver of the signal
            // runs. Page 8 then asks for left page 7, and page 7 for itself.
            close();
            // Every spread has an odd page on the left.
            emit spreadAsked(answer.page % 2 == 1 ? answer.page : answer.page - 1);
            return;
        case GoToAnswer::OutOfRange:
            // Both values go in through a single arg call, so a percent sign and digit in the
            // typed text are not taken for a placeholder.
            m_answer->setText(QStringLiteral("There is no page %1: the pages are 1 to %2.")
                                  .arg(m_box->text().trimmed(), locale.toString(answer.lastPage)));
            break;
        case GoToAnswer::NotANumber:
            m_answer->setText(
                QStringLiteral("Type a page number (1 to %1) or a share of the book, such as 40%.")
                    .arg(locale.toString(m_book.PageCount())));
            break;
        case GoToAnswer::NoPages:
            m_answer->setText(QStringLiteral("No pages are laid out."));
            break;
    }
    // Reached by every answer but a page: the next key typed replaces the text, and that edit
    // clears the answer.
    m_box->selectAll();
}

void GoToBox::place() {
    const QFontMetrics fm(font());
    const int width = std::min(m_window.width(), fm.horizontalAdvance(QLatin1Char('x')) * 48);
    // One text line more than the layout asks for, which leaves room for an answer that wraps.
    resize(width, sizeHint().height() + fm.height());
    move((m_window.width() - width) / 2, std::max(0, m_pageFocus.geometry().top()));
}

bool GoToBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_box && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the numeric keypad carries KeypadModifier, so that one is masked out; with
        // Shift, Ctrl or Alt the key goes on to the line edit.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            go();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void GoToBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        close();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

}  // namespace tomelet
