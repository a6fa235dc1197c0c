#pragma once

#include <QString>

// The largest file the reader opens as a book. A book, however long, is a few megabytes (War and Peace
// is about 3.3 MB); a file far beyond that would take many times its size in memory and hours of
// layout, with the toolbar disabled all the while.

namespace tomelet {

// 1 GB: the largest book file, in bytes.
inline constexpr qint64 kBookFileLimit = qint64(1) << 30;

// True when `path` is a file (or a link to one) of more than kBookFileLimit bytes. Only its size is
// looked at; nothing is read. A missing file, a folder or a device answers false: opening it fails as
// it would otherwise.
bool bookFileTooLarge(const QString& path);

// The message that refuses such a file, naming it and its size.
QString bookFileTooLargeText(const QString& path);

}  // namespace tomelet
