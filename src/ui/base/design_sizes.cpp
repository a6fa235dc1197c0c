/*
 * Asks QFontInfo which installed family really stands behind the system's general font name.
 */
#include "ui/base/design_sizes.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

namespace tomelet {

QString designFace() {
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    return QFontInfo(QFont(general.family())).family();
}

}  // namespace tomelet
