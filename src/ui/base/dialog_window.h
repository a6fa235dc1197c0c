#pragma once

class QDialog;

namespace tomelet {

// Sets `form` up as every dialog of the reader is: `width` by `height` twips, not modal (each is shown
// modal by hand or beside the main window, never in a loop of its own), in the design font, which its
// narrow controls are made for, and a dialog window of fixed size: a title bar with the close box
// alone, no minimise or maximise button (the window's hints tell the window manager to offer neither).
// The window manager keeps such a form with the window it is shown over; minimising it would hide that
// window too.
void setUpDialog(QDialog& form, double width, double height);

}  // namespace tomelet
