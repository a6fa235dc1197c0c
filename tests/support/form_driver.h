#pragma once

#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>

namespace tomelet::testing {

// Acts on a form from inside the wait loop that shows it: once the form is visible, runs `act` (a
// zero-delay timer acting inside the loop), then stops. Works for every form the reader shows made
// modal by hand: the test starts the flow that shows the form after making the driver.
template <typename Form>
class FormDriver : public QObject {
public:
    FormDriver(Form& form, std::function<void(Form&)> act) : m_form(form), m_act(std::move(act)) {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (!m_form.isVisible() || m_done) return;
            m_done = true;
            m_timer.stop();
            m_act(m_form);
            // A failed check inside `act` returns early: leave the form so the test does not hang.
            if (QTest::currentTestFailed() && m_form.isVisible()) m_form.hide();
        });
        m_timer.start();
    }
    bool acted() const { return m_done; }

private:
    Form& m_form;
    std::function<void(Form&)> m_act;
    QTimer m_timer;
    bool m_done = false;
};

}  // namespace tomelet::testing
