/*
 * Splits paths by string search alone, looking for the dot only after the last slash.
 */
#include "core/opening/path_names.h"

namespace tomelet {

namespace {
// Without a "/" lastIndexOf gives -1, so mid(0) returns the whole path.
QString fileNameOf(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }
}  // namespace

QString GetShortName(const QString& path) {
    QString name = fileNameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    return name;
}

QString FileExtension(const QString& path) {
    const QString name = fileNameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) return QStringLiteral("TXT");
    return name.mid(dot + 1).toUpper();
}

}  // namespace tomelet
