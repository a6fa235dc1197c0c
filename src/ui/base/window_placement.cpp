/*
 * Centres a form on its screen's full geometry, then runs pending events, so other handlers may
 * run before the call returns.
 */
#include "ui/base/window_placement.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tomelet {

void CenterForm(QWidget& form) {
    const QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    const QSize outer = form.frameGeometry().size();
    // A form 1000 wide on an 800 screen starts at -100.
    form.move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    QCoreApplication::processEvents();
}

}  // namespace tomelet
