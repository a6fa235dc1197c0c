#include "ui/base/modal_form.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "ui/base/reader_shell.h"
#include "ui/base/window_placement.h"

namespace tomelet {

namespace {

// The forms shown modal by hand, the latest last (a form over a form: the notes over the bookshelf).
std::vector<QPointer<QWidget>>& shownForms() {
    static std::vector<QPointer<QWidget>> forms;
    return forms;
}

// The topmost of them on screen; null when there is none.
QWidget* topModalForm() {
    auto& forms = shownForms();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        if (*it && (*it)->isVisible()) return *it;
    return nullptr;
}

void restoreIfMinimized(QWidget& window) {
    if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
}

// While a form is up: an activation of the window beneath it goes back to the form, and the form does
// not stay minimised.
class ModalGuard final : public QObject {
public:
    ModalGuard(QWidget& form, QWidget& beneath) : m_form(form), m_beneath(beneath) {
        m_form.installEventFilter(this);
        m_beneath.installEventFilter(this);
    }
    ~ModalGuard() override {
        m_form.removeEventFilter(this);
        m_beneath.removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::WindowActivate:
                // The window manager has made the window beneath active (a click on it): once that is
                // over, the form takes the activation back.
                if (watched != &m_form) QTimer::singleShot(0, this, [] { bringModalFormForward(); });
                break;
            case QEvent::WindowStateChange:
                // Minimised from its title bar, or with the window beneath (the window manager keeps
                // the two together): the form comes back, and the window manager brings that window
                // back with it.
                if (watched == &m_form && m_form.isMinimized())
                    QTimer::singleShot(0, this, [this] {
                        if (m_form.isVisible()) bringModalFormForward();
                    });
                break;
            default:
                break;
        }
        return false;
    }

private:
    QWidget& m_form;
    QWidget& m_beneath;
};

}  // namespace

bool bringModalFormForward() {
    QWidget* form = topModalForm();
    if (!form) return false;
    restoreIfMinimized(*form);
    QWidget* front = QApplication::activeModalWidget();
    if (!front) front = form;
    restoreIfMinimized(*front);
    front->show();
    front->raise();
    front->activateWindow();
    return true;
}

void showModalByHand(QWidget& form, ReaderShell& shell, QWidget* beneath) {
    QWidget& under = beneath ? *beneath : shell.mainForm();
    ScopedPromptOwner owner(shell.prompts(), &form);
    CenterForm(form);
    // The window manager keeps a form above the window it is transient for.
    form.winId();
    if (QWindow* window = form.windowHandle()) window->setTransientParent(under.windowHandle());
    under.setEnabled(false);
    auto& forms = shownForms();
    forms.emplace_back(&form);
    {
        // A form over a form: the guard of the form beneath already watches the main form.
        ModalGuard guard(form, under);
        form.show();
        form.raise();
        form.activateWindow();
        while (form.isVisible() && !shell.hasEnded())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    forms.erase(std::remove(forms.begin(), forms.end(), QPointer<QWidget>(&form)), forms.end());
    under.setEnabled(true);
    if (shell.hasEnded()) return;
    under.show();
    under.raise();
    under.activateWindow();
    under.setFocus();
}

}  // namespace tomelet
