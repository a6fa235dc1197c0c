#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/shelf/rewrite_cycle.h"

// The index words of a book preference file, read into entries and written from them. Only the
// words are stored; pages are computed afresh for every layout.

namespace tomelet {

// The entries of the stored index of the book preference file at `prfPath`, before their pages are
// known: each stored word followed by " - " (an empty line gives an entry without a word), in
// sorted places. Empty when the file has no index block or nothing in it; nullopt when the file is
// not readable.
std::optional<QStringList> readIndexEntries(const QString& prfPath);

// Stores the word parts of `entries`, in list order, as the index block of the book preference file
// at `prfPath`, through the rewrite cycle: everything after its "Index words:" line is replaced by
// the words and "Index End:"; a file without the block gets it appended at its end. Missing when the
// file is not readable, Refused when a word would read back as a marker line; nothing is written
// then.
RewriteResult saveIndexEntries(const QString& prfPath, const QString& tempPath, const QStringList& entries);

}  // namespace tomelet
