#pragma once

#include <QString>

namespace tomelet::bench {

// Prints what "Join wrapped lines" costs the layout of the book at `bookPath` in the design font on
// the benchmark's page (see README.md): the joining itself, the threaded engine over the book's own
// text and over its joined text, and the time to the first two pages in both.
void joinedLinesReport(const QString& bookPath, int rounds, double lineWidth);

// Prints how well the joining finds the paragraphs of `sourcePath` (a paragraph to a line) in
// `rewrappedPath` (the same paragraphs wrapped, no empty lines): precision and recall of the kept
// line breaks, and how many breaks of each kind a rule on the text cannot tell apart. With
// `missesPath`, writes each wrongly kept and each missed break there.
void joinedLinesAccuracyReport(const QString& sourcePath, const QString& rewrappedPath, const QString& label,
                               const QString& missesPath);

}  // namespace tomelet::bench
