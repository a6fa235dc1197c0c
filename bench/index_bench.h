#pragma once

#include <QString>

namespace tomelet::bench {

// Prints the cost of the index searches on the book at `bookPath` (laid out by the layout engine in
// the design font) against plain QString::indexOf passes over the same pages: adding one word, and
// Update All with fifty entries. See README.md.
void indexReport(const QString& bookPath, int rounds);

}  // namespace tomelet::bench
