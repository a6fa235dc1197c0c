#pragma once

#include <QString>

namespace tomelet {

// The offer's three options, numbered as its option buttons are.
enum class CopyMoveChoice : int { Move = 0, Copy = 1, Leave = 2 };

// What the offer answers its caller (0: nothing copied or moved, 1: copied, 2: moved).
enum CopyMoveResult : int { NothingCopiedOrMoved = 0, CopiedIntoBookDir = 1, MovedIntoBookDir = 2 };

struct CopyMoveOutcome {
    int result = NothingCopiedOrMoved;
    QString newPath;          // the path to open
    bool copyFailed = false;  // the copy (of a copy or a move) failed: nothing was changed or deleted
    QString error;            // why the copy failed
};

// The directory of a path: everything up to and including its last "/" ("" when it has none).
QString directoryOf(const QString& path);

// True when the file lies in the book directory: its directory equals `bookDir` (which ends in "/"),
// compared without regard to letter case.
bool liesInBookDir(const QString& path, const QString& bookDir);

// The path a copied or moved file gets in the book directory: `bookDir`, the file's short name, "."
// and its upper-case extension ("TXT" for a name without "."): "/t/My.Story.txt" gives
// bookDir + "My.Story.TXT".
QString bookDirPath(const QString& path, const QString& bookDir);

// Carries out the option chosen for `currentPath`, a file outside the book directory:
// - Move: copies the file to bookDirPath (replacing a file of that name), then deletes the original;
//   when the delete fails the original stays and the answer is still "moved" (2).
// - Copy: copies the file to bookDirPath, replacing a file of that name; the answer is 1.
// - Leave: touches nothing; the answer is 0 and the path to open is `currentPath`.
// When the copy fails (the original cannot be read, the book directory cannot be written) nothing is
// deleted, the answer is 0 with `currentPath` to open, and `copyFailed` and `error` tell why. When
// bookDirPath is the original file itself (its directory is a link to the book directory), nothing
// is copied or deleted and the answer is 0.
CopyMoveOutcome copyOrMoveIntoBookDir(const QString& currentPath, const QString& bookDir,
                                      CopyMoveChoice choice);

}  // namespace tomelet
