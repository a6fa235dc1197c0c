/*
 * Gives a caller's dialog its shared flags, size and font.
 */
#include "ui/base/dialog_window.h"

#include <QDialog>

#include "ui/base/design_sizes.h"
#include "ui/base/twips.h"

namespace tomelet {

void setUpDialog(QDialog& form, double width, double height) {
    // Replaces all window flags, which hides a visible widget: call this before showing the form.
    form.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint);
    form.setModal(false);
    form.setFixedSize(toPixels(width), toPixels(height));
    QFont design = form.font();
    design.setFamily(designFace());
    design.setPointSizeF(kDesignFontSize);
    form.setFont(design);
}

}  // namespace tomelet
