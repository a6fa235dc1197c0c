#pragma once

#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>
#include <source_location>

namespace tomelet::testing {

// What a driver that never acted (its form never showed) means at its end.
enum class IfNeverShown {
    Fail,   // the flow did not show the form: the test fails there
    Allow,  // a driver standing by for a form that may rightly stay away; the test asks acted()
};

// Acts on a form from inside the wait loop that shows it: once the form is visible, runs `act` (a
// zero-delay timer acting inside the loop), then stops. Works for every form the reader shows made
// modal by hand: the test starts the flow that shows the form after making the driver. A driver that
// ends without having acted fails the test, at the line that made it.
template <typename Form>
class FormDriver : public QObject {
public:
    FormDriver(Form& form, std::function<void(Form&)> act, IfNeverShown ifNeverShown = IfNeverShown::Fail,
               std::source_location made = std::source_location::current())
        : m_form(form), m_act(std::move(act)), m_ifNeverShown(ifNeverShown), m_made(made) {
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
    ~FormDriver() override {
        // A test that failed before says why already.
        if (m_done || m_ifNeverShown == IfNeverShown::Allow || QTest::currentTestFailed()) return;
        QTest::qFail("the form was never shown: the driver made here never acted", m_made.file_name(),
                     static_cast<int>(m_made.line()));
    }

    bool acted() const { return m_done; }

private:
    Form& m_form;
    std::function<void(Form&)> m_act;
    IfNeverShown m_ifNeverShown;
    std::source_location m_made;
    QTimer m_timer;
    bool m_done = false;
};

}  // namespace tomelet::testing
