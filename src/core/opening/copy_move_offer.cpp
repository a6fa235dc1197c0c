#include "core/opening/copy_move_offer.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "core/opening/free_book_path.h"
#include "core/opening/path_names.h"
#include "core/shell/files.h"

namespace tomelet {

namespace {

bool sameFile(const QString& a, const QString& b) {
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

// The folder with every symbolic link on the way resolved; "" when it does not exist.
QString canonicalFolder(const QString& directory) {
    return directory.isEmpty() ? QString() : QDir(directory).canonicalPath();
}

// Deletes the original of a move. "" when it is gone, else why it is still there, in plain words.
QString deleteOriginal(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) == 0) return QString();
    const int error = errno;
    if (error == ENOENT) return QString();
    switch (error) {
        case EACCES:
        case EPERM:
            return QStringLiteral("You have no permission to delete it.");
        default:
            return writeErrorText(error);
    }
}

}  // namespace

QString directoryOf(const QString& path) { return path.left(path.lastIndexOf(u'/') + 1); }

bool liesInBookDir(const QString& path, const QString& bookDir) {
    const QString directory = directoryOf(path);
    if (directory == bookDir) return true;
    const QString folder = canonicalFolder(directory);
    return !folder.isEmpty() && folder == canonicalFolder(bookDir);
}

QString bookDirPath(const QString& path, const QString& bookDir) {
    return bookDir + GetShortName(path) + u'.' + FileExtension(path);
}

CopyMoveOutcome copyOrMoveIntoBookDir(const QString& currentPath, const QString& bookDir,
                                      CopyMoveChoice choice) {
    CopyMoveOutcome outcome;
    outcome.newPath = currentPath;
    if (choice == CopyMoveChoice::Leave) return outcome;
    // Moving a book of the book directory onto a new name there would take it from under its entry.
    if (liesInBookDir(currentPath, bookDir)) return outcome;
    const QString target = freeBookPath(bookDirPath(currentPath, bookDir), [&](const QString& path) {
        return filesHoldSameBytes(currentPath, path);
    });
    if (target.isEmpty()) {
        outcome.copy = WriteResult::failure(
            bookDir, QStringLiteral("Every name for it in the book directory is taken."));
        return outcome;
    }
    // Copying a file over itself and then deleting "the original" would lose it.
    if (sameFile(currentPath, target)) return outcome;
    // A file standing at the free name holds this book's bytes already: it is the copy.
    const bool copyThere = QFileInfo::exists(target);
    outcome.copy = copyThere ? WriteResult() : copyFileWhole(currentPath, target);
    if (outcome.copy.failed) return outcome;
    outcome.newPath = target;
    outcome.result = CopiedIntoBookDir;
    if (choice == CopyMoveChoice::Move) {
        outcome.deleteError = deleteOriginal(currentPath);
        outcome.originalKept = !outcome.deleteError.isEmpty();
        if (!outcome.originalKept) outcome.result = MovedIntoBookDir;
    }
    return outcome;
}

}  // namespace tomelet
