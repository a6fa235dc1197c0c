#include "ui/base/dialog_window.h"

#include <QWidget>

namespace tomelet {

void setFixedDialogWindow(QWidget& form) {
    form.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint);
}

}  // namespace tomelet
