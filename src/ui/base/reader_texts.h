#pragma once

#include <QString>

namespace tomelet {

// The texts that more than one place of the reader shows.

// The caption of the main window with no book open.
inline const QString kProgramCaption = QStringLiteral("Tomelet 1.81");
// The title of the reader's message boxes.
inline const QString kMessageTitle = QStringLiteral("Tomelet");

// A book's preference file is not there (or cannot be read) where the notes or the index need it.
inline const QString kMissingPrf = QStringLiteral("The preference file is missing!");
// A file chosen or handed to the reader cannot be read.
inline const QString kFileNotFound = QStringLiteral("Can't find the specified file.");

}  // namespace tomelet
