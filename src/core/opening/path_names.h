#pragma once

#include <QString>

namespace tomelet {

// The file name of a path without its directory and without everything from its last ".".
// ".profile" gives "", "My.Story.txt" gives "My.Story".
QString GetShortName(const QString& path);

// The upper-case extension of a path's file name: the text after its last ".", "" when the name
// ends in ".", and "TXT" when the name has no "." at all.
QString FileExtension(const QString& path);

}  // namespace tomelet
