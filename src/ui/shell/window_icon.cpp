#include "ui/shell/window_icon.h"

#include <QDir>
#include <QFileInfo>

// The resources of a static library are linked in only when named.
static void initWindowIconResource() { Q_INIT_RESOURCE(window_icon); }

namespace tomelet {

QIcon builtInWindowIcon() {
    initWindowIconResource();
    QIcon icon;
    for (const QFileInfo& file : QDir(QStringLiteral(":/window-icon")).entryInfoList({"*.png"}, QDir::Files))
        icon.addFile(file.filePath());
    return icon;
}

QIcon readerWindowIcon(const QString& appId) { return QIcon::fromTheme(appId, builtInWindowIcon()); }

}  // namespace tomelet
