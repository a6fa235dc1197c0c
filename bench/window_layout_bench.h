#pragma once

#include <QString>

namespace tomelet::bench {

// Prints the time the shown main window takes to lay the book at `bookPath` out (LoadPageArray, as a
// user waits for it: the spreads, the page label and the events it lets run) against the layout
// engine alone on the same page size, for the window maximised and at its designed size. Runs on a
// real X server when DISPLAY is set, offscreen otherwise. See README.md.
void windowLayoutReport(const QString& bookPath, int rounds);

}  // namespace tomelet::bench
