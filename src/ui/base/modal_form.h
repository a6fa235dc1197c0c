#pragma once

class QWidget;

namespace tomelet {

class ReaderShell;

// Shows `form` made modal by hand over the window beneath it (`beneath`, the main form when null): that
// window is disabled, the form centred, shown, raised and made active, and events run until the form
// hides itself or the program ends; then the window beneath is enabled and active again. Every prompt
// shown meanwhile belongs to `form`.
//
// While the form is up it keeps the activation: a click that makes the window beneath (or the main
// form) active gives it back to the topmost form shown this way, or to a message box over that form.
// Nor does it stay minimised: a window manager that offers a minimise button on it anyway minimises it
// together with the window it is shown over, and restoring the form brings both back.
void showModalByHand(QWidget& form, ReaderShell& shell, QWidget* beneath = nullptr);

// Raises and activates the window that takes the user's input while a form is shown modal by hand: a
// message box over it, else the topmost such form. False, nothing done, when no such form is up.
bool bringModalFormForward();

}  // namespace tomelet
