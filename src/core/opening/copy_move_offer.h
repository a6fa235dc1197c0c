#pragma once

#include <QString>

#include "core/shell/files.h"

namespace tomelet {

// The offer's three options, numbered as its option buttons are.
enum class CopyMoveChoice : int { Move = 0, Copy = 1, Leave = 2 };

// What the offer answers its caller (0: nothing copied or moved, 1: copied, 2: moved).
enum CopyMoveResult : int { NothingCopiedOrMoved = 0, CopiedIntoBookDir = 1, MovedIntoBookDir = 2 };

struct CopyMoveOutcome {
    int result = NothingCopiedOrMoved;
    QString newPath;            // the path to open
    WriteResult copy;           // failed when the copy (of a copy or a move) failed: nothing was
                                // changed or deleted; it names the file that failed and says why
    bool originalKept = false;  // a move whose original could not be deleted: the answer is a copy
    QString deleteError;        // why the original could not be deleted, in plain words
};

// The directory of a path: everything up to and including its last "/" ("" when it has none).
QString directoryOf(const QString& path);

// True when the file lies in the book directory: its directory equals `bookDir` (which ends in "/")
// exactly, or both are the same folder once symbolic links are resolved (a path through a link to the
// program directory or to the book directory). Letter case counts: "books/" and "BOOKS/" are two
// folders.
bool liesInBookDir(const QString& path, const QString& bookDir);

// The path a copied or moved file is meant to get in the book directory: `bookDir`, the file's short
// name, "." and its upper-case extension ("TXT" for a name without "."): "/t/My.Story.txt" gives
// bookDir + "My.Story.TXT".
QString bookDirPath(const QString& path, const QString& bookDir);

// Carries out the option chosen for `currentPath`, a file outside the book directory. The file goes to
// bookDirPath, unless another book (other bytes, or anything that is no such file) stands there: then
// to the first free numbered name, "story-2.TXT", "story-3.TXT", ... (freeBookPath). A file there that
// holds the same bytes already is this book: it is taken as it is, and nothing is written.
// - Copy: copies the file there; the answer is 1 and the path to open is the file in the book directory.
// - Move: as a copy, then deletes the original; the answer is 2. When the original cannot be deleted it
//   stays, the answer is that of a copy (1), and `originalKept` and `deleteError` tell why.
// - Leave: touches nothing; the answer is 0 and the path to open is `currentPath`.
// When the copy fails (the original cannot be read, the book directory cannot be written, no free name
// is left) nothing is deleted, the answer is 0 with `currentPath` to open, and `copy` says what failed
// and why. A file that lies in the book directory already (liesInBookDir), or whose copy would be the
// original itself (a link to a book of the book directory), is neither copied nor deleted: the answer
// is 0.
CopyMoveOutcome copyOrMoveIntoBookDir(const QString& currentPath, const QString& bookDir,
                                      CopyMoveChoice choice);

}  // namespace tomelet
