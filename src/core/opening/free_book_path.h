#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Choosing the name of a file written into the book directory so that it never replaces another book.

namespace tomelet {

// `path` with "-n" put before the extension of its file name: "/b/story.TXT" and 2 give
// "/b/story-2.TXT", "/b/My.Story.txt" gives "/b/My.Story-2.txt", "/b/README" gives "/b/README-2".
QString numberedPath(const QString& path, int n);

// Where a file may be written in place of `wanted` without replacing another book: `wanted` itself when
// nothing stands there or `holdsSameBytes` answers true for it (the file there already is this book),
// otherwise the first of numberedPath(wanted, 2), numberedPath(wanted, 3), ... of which the same holds.
// Anything that stands at a path (a regular file, a directory, a link, even one that leads nowhere)
// makes it taken unless `holdsSameBytes` accepts it. "" when no free name is found among the first
// thousands.
QString freeBookPath(const QString& wanted, const std::function<bool(const QString&)>& holdsSameBytes);

// True when `path` is a regular file (or a link to one) that holds exactly `bytes`.
bool fileHoldsBytes(const QString& path, const QByteArray& bytes);

// True when both paths are regular files (or links to them) with the same bytes; read in chunks, so
// neither is held whole.
bool filesHoldSameBytes(const QString& a, const QString& b);

}  // namespace tomelet
