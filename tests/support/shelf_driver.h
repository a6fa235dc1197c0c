#pragma once

#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main.h"

namespace tomelet::testing {

// Acts on the bookshelf dialog from inside its wait loop: once the dialog is visible, runs `act`
// (a zero-delay timer acting inside the loop), then stops.
class ShelfDriver : public QObject {
public:
    ShelfDriver(BookMain& main, std::function<void(BookListForm&)> act) : m_main(main), m_act(std::move(act)) {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            BookListForm& form = m_main.bookListForm();
            if (!form.isVisible() || m_done) return;
            m_done = true;
            m_timer.stop();
            m_act(form);
            // A failed check inside `act` returns early: leave the dialog so the test does not hang.
            if (QTest::currentTestFailed() && form.isVisible()) form.reject();
        });
        m_timer.start();
    }
    bool acted() const { return m_done; }

private:
    BookMain& m_main;
    std::function<void(BookListForm&)> m_act;
    QTimer m_timer;
    bool m_done = false;
};

}  // namespace tomelet::testing
