#pragma once

#include <QString>
#include <vector>

namespace tomelet::bench {

// Opens generated plain-text books of each size in `megabytes` (the book at `bookPath` repeated, in a
// temporary file) in the shown main window, the way the reader opened them before the reading moved
// off the window's thread and the way it opens them now, and prints for each the time to the first
// spread and to the whole layout, the longest the window's thread went without running its events
// (a 5 ms timer's longest gap) in the loading and in the whole opening, and the peak memory against
// the text's UTF-16 size. See README.md.
void bookLoadingReport(const QString& bookPath, const std::vector<int>& megabytes);

}  // namespace tomelet::bench
