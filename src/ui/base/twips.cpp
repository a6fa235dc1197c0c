/*
 * Converts between twips and pixels at the primary screen's horizontal logical DPI, which is read
 * afresh on each call and used for heights too.
 */
#include "ui/base/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "core/shell/rounding.h"

namespace tomelet {

double twipsPerPixel() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen or a DPI of zero, 96 keeps the divisor positive.
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

int toPixels(double twips) { return static_cast<int>(roundHalfEven(twips / twipsPerPixel())); }

double toTwips(double pixels) { return pixels * twipsPerPixel(); }

void setGeometryInTwips(QWidget& widget, double left, double top, double width, double height) {
    widget.setGeometry(toPixels(left), toPixels(top), std::max(0, toPixels(width)),
                       std::max(0, toPixels(height)));
}

}  // namespace tomelet
