#pragma once

class QWidget;

namespace tomelet {

class ReaderShell;

// Shows `form` made modal by hand over the main form: the main form is disabled, the form centred,
// shown, raised and made active, and events run until the form hides itself or the program ends;
// then the main form is enabled and active again. Every prompt shown meanwhile belongs to `form`.
void showModalByHand(QWidget& form, ReaderShell& shell);

}  // namespace tomelet
