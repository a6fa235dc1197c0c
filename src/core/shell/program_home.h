#pragma once

#include <QString>

namespace tomelet {

// An installed reader keeps its program directory (bookshelf, preferences, books, the toolbar
// bitmaps) in one place that persists between runs, wherever it is started from: a menu starts it
// in the user's home folder, a terminal anywhere.

// The program directory of an installed reader: $TOMELET_HOME when set, else "tomelet" in the
// user's data directory ($XDG_DATA_HOME, by default ~/.local/share). No "/" at its end.
QString programHomePath();

// Makes `home` (and its parents) when missing, and copies into it every bitmap (*.bmp) of
// `bitmapDir` that `home` lacks, or holds only as an empty or unreadable file. A bitmap already in
// `home` is kept as it is. False when the folder cannot be made or a bitmap not copied; `error`
// (when given) then says which and why.
bool prepareProgramHome(const QString& home, const QString& bitmapDir, QString* error = nullptr);

enum class HomeStart {
    NotInstalled,  // `dataDir` does not exist: nothing done, the current directory stays
    Entered,       // the program directory is prepared and is now the current directory
    Failed,        // it could not be prepared; `error` tells the user why
};

struct HomeStartResult {
    HomeStart outcome = HomeStart::NotInstalled;
    QString home;
    QString error;
};

// Start-up of the executable. `dataDir` is the folder where an installation keeps the toolbar
// bitmaps, as found from the executable's own folder. A reader run from its build tree has no such
// folder beside it and works in the current directory, which scripts/run has prepared; an installed
// one prepares programHomePath() and makes it the current directory.
HomeStartResult enterProgramHome(const QString& dataDir);

}  // namespace tomelet
