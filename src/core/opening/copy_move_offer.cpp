#include "core/opening/copy_move_offer.h"

#include <QFile>
#include <QFileInfo>

#include "core/opening/path_names.h"
#include "core/shell/files.h"

namespace tomelet {

namespace {

bool sameFile(const QString& a, const QString& b) {
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

}  // namespace

QString directoryOf(const QString& path) { return path.left(path.lastIndexOf(u'/') + 1); }

bool liesInBookDir(const QString& path, const QString& bookDir) {
    return directoryOf(path).compare(bookDir, Qt::CaseInsensitive) == 0;
}

QString bookDirPath(const QString& path, const QString& bookDir) {
    return bookDir + GetShortName(path) + u'.' + FileExtension(path);
}

CopyMoveOutcome copyOrMoveIntoBookDir(const QString& currentPath, const QString& bookDir,
                                      CopyMoveChoice choice) {
    CopyMoveOutcome outcome;
    outcome.newPath = currentPath;
    if (choice == CopyMoveChoice::Leave) return outcome;
    const QString target = bookDirPath(currentPath, bookDir);
    // Copying a file over itself and then deleting "the original" would lose it.
    if (sameFile(currentPath, target)) return outcome;
    if (!copyFileWhole(currentPath, target, &outcome.error)) {
        outcome.copyFailed = true;
        return outcome;
    }
    outcome.newPath = target;
    if (choice == CopyMoveChoice::Copy) {
        outcome.result = CopiedIntoBookDir;
    } else {
        QFile::remove(currentPath);  // a file that cannot be deleted stays where it is
        outcome.result = MovedIntoBookDir;
    }
    return outcome;
}

}  // namespace tomelet
