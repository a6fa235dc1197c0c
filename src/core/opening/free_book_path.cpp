/*
 * Picks a path that can be written without replacing a different file, and compares contents to
 * tell whether a taken path already holds the same book. Candidates are only checked, never
 * created or reserved.
 */
#include "core/opening/free_book_path.h"

#include <QFile>
#include <QFileInfo>

namespace tomelet {

namespace {

constexpr int kMostNumbers = 9999;

bool somethingStandsAt(const QString& path) {
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, which still occupies the name.
    return info.exists() || info.isSymLink();
}

bool isRegularFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

}  // namespace

QString numberedPath(const QString& path, int n) {
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the file name belongs to a directory: in "/my.books/README" the dot is at 3 and
    // the name starts at 10, so the number goes at the end.
    const qsizetype at = dot >= nameStart ? dot : path.size();
    return path.left(at) + u'-' + QString::number(n) + path.mid(at);
}

QString freeBookPath(const QString& wanted, const std::function<bool(const QString&)>& holdsSameBytes) {
    // The callback is asked only about paths that are taken.
    const auto usable = [&](const QString& path) { return !somethingStandsAt(path) || holdsSameBytes(path); };
    if (usable(wanted)) return wanted;
    for (int n = 2; n <= kMostNumbers; ++n) {
        const QString path = numberedPath(wanted, n);
        if (usable(path)) return path;
    }
    return QString();
}

bool fileHoldsBytes(const QString& path, const QByteArray& bytes) {
    if (!isRegularFile(path) || QFileInfo(path).size() != bytes.size()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return file.readAll() == bytes && file.error() == QFileDevice::NoError;
}

bool filesHoldSameBytes(const QString& a, const QString& b) {
    if (!isRegularFile(a) || !isRegularFile(b) || QFileInfo(a).size() != QFileInfo(b).size()) return false;
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
    constexpr qint64 kChunk = 1 << 16;
    for (;;) {
        const QByteArray ca = fa.read(kChunk);
        const QByteArray cb = fb.read(kChunk);
        // A failed read also returns an empty array, so errors are ruled out before emptiness
        // counts as the end.
        if (fa.error() != QFileDevice::NoError || fb.error() != QFileDevice::NoError) return false;
        if (ca != cb) return false;
        // Equal and empty chunks mean both files ended together; two empty files match on the
        // first pass.
        if (ca.isEmpty()) return true;
    }
}

}  // namespace tomelet
