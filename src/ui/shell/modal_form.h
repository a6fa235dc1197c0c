#pragma once

class QWidget;

namespace tomelet {

class ReaderShell;

// Shows `form` made modal by hand over the window beneath it (`beneath`, the main form when null): that
// window is disabled, the form centred, shown, raised and made active, and events run until the form
// hides itself or the program ends; then the window beneath is enabled and active again. Every prompt
// shown meanwhile belongs to `form`.
void showModalByHand(QWidget& form, ReaderShell& shell, QWidget* beneath = nullptr);

}  // namespace tomelet
