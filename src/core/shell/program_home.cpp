/*
 * Chooses the program's home directory, fills it with the toolbar bitmaps and makes it the current
 * directory. enterProgramHome runs these steps in that order and stops at the first failure.
 * Bitmaps already readable in the home are kept as they are, so a repeated start copies just those
 * that are absent, empty or unreadable.
 */
#include "core/shell/program_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/shell/files.h"

namespace tomelet {

QString programHomePath() {
    const QString home = qEnvironmentVariable("TOMELET_HOME");
    // A relative TOMELET_HOME is resolved against the current directory here, so the path still
    // holds after enterProgramHome changes directory.
    if (!home.isEmpty()) return QDir::cleanPath(QFileInfo(home).absoluteFilePath());
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tomelet");
}

bool prepareProgramHome(const QString& home, const QString& bitmapDir, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (!QFileInfo(home).isDir() && !QDir().mkpath(home))
        return fail(QStringLiteral("The folder %1 cannot be made.").arg(home));
    const QDir source(bitmapDir);
    const QStringList bitmaps = source.entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name);
    if (bitmaps.isEmpty()) return fail(QStringLiteral("No toolbar bitmaps in %1.").arg(bitmapDir));
    for (const QString& name : bitmaps) {
        const QString target = home + u'/' + name;
        if (FileIsReadable(target)) continue;
        // An empty or unreadable file in the way is replaced; anything else there (a folder) stays.
        if (QFileInfo(target).isFile()) QFile::remove(target);
        QFile from(source.filePath(name));
        // QFile::copy never overwrites, so whatever still stands at the target, such as a folder,
        // ends the preparation here.
        if (!from.copy(target))
            return fail(QStringLiteral("%1 cannot be copied to %2: %3.")
                            .arg(from.fileName(), home, from.errorString()));
    }
    return true;
}

HomeStartResult enterProgramHome(const QString& dataDir) {
    HomeStartResult result;
    // Without a data directory the result keeps its default outcome, and no directory is made or
    // entered.
    if (!QFileInfo(dataDir).isDir()) return result;
    result.home = programHomePath();
    QString why;
    if (!prepareProgramHome(result.home, dataDir, &why)) {
        result.outcome = HomeStart::Failed;
        result.error = QStringLiteral("The program directory cannot be prepared.\r%1").arg(why);
        return result;
    }
    if (!QDir::setCurrent(result.home)) {
        result.outcome = HomeStart::Failed;
        result.error = QStringLiteral("The program directory cannot be prepared.\r%1 cannot be entered.")
                           .arg(result.home);
        return result;
    }
    result.outcome = HomeStart::Entered;
    return result;
}

}  // namespace tomelet
