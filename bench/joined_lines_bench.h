#pragma once

#include <QString>

namespace tomelet::bench {

// Prints what "Join wrapped lines" costs the layout of the book at `bookPath` in the design font on
// the benchmark's page (see README.md): the joining itself, the threaded engine over the book's own
// text and over its joined text, and the time to the first two pages in both.
void joinedLinesReport(const QString& bookPath, int rounds, double lineWidth);

}  // namespace tomelet::bench
