#pragma once

#include <QIcon>
#include <QString>

namespace tomelet {

// The reader's window icon: `appId` from the desktop's icon theme when the reader is installed there,
// else the copy built into the program (16 to 128 pixels).
QIcon readerWindowIcon(const QString& appId);

// The built-in copy alone.
QIcon builtInWindowIcon();

}  // namespace tomelet
