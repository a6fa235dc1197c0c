#pragma once

class QWidget;

namespace tomelet {

// Makes `form` a dialog window of fixed size: a title bar with the close box alone, no minimise or
// maximise button (the window's hints tell the window manager to offer neither). The window manager
// keeps such a form with the window it is shown over; minimising it would hide that window too.
void setFixedDialogWindow(QWidget& form);

}  // namespace tomelet
