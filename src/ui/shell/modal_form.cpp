/*
 * Blocks its caller in an event loop of its own while the form is up, so code after the call can
 * rely on the form being closed or the program ending.
 */
#include "ui/shell/modal_form.h"

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include "ui/shell/reader_shell.h"
#include "ui/shell/window_placement.h"

namespace tomelet {

void showModalByHand(QWidget& form, ReaderShell& shell, QWidget* beneath) {
    QWidget& under = beneath ? *beneath : shell.mainForm();
    ScopedPromptOwner owner(shell.prompts(), &form);
    CenterForm(form);
    // The window manager keeps a form above the window it is transient for.
    form.winId();
    // winId() above forces the native window into being; before that, windowHandle() can be null.
    if (QWindow* window = form.windowHandle()) window->setTransientParent(under.windowHandle());
    under.setEnabled(false);
    form.show();
    form.raise();
    form.activateWindow();
    while (form.isVisible() && !shell.hasEnded())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    under.setEnabled(true);
    // Once the program has ended, the window beneath must not be shown again.
    if (shell.hasEnded()) return;
    under.show();
    under.raise();
    under.activateWindow();
    under.setFocus();
}

}  // namespace tomelet
