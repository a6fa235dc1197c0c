#include "core/shell/files.h"

#include "core/opening/text_decoding.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tomelet {

bool FileIsReadable(const QString& path) {
    if (path.isEmpty()) return false;
    QFile file(path);
    if (QFileInfo(path).isDir()) return false;
    if (!file.open(QIODevice::ReadOnly)) return false;
    char byte = 0;
    return file.read(&byte, 1) == 1;
}

std::optional<QStringList> readTextLines(const QString& path) {
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    // UTF-8, or CP1252 for an older file that is not valid UTF-8: no byte is lost on a rewrite.
    const QString text = decodeText(file.readAll());
    return splitTextLines(text);
}

std::optional<QByteArray> readFileBytes(const QString& path) {
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

QStringList splitTextLines(const QString& text, bool lastLineAfterBreak) {
    QStringList lines;
    qsizetype begin = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.mid(begin, i - begin));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        begin = i + 1;
    }
    if (begin < n || lastLineAfterBreak) lines.append(text.mid(begin));
    return lines;
}

bool replaceFileWithLines(const QString& path, const QString& tempPath, const QStringList& lines,
                          QString* error) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return replaceFileWithBytes(path, tempPath, bytes, error);
}

bool replaceFileWithBytes(const QString& path, const QString& tempPath, const QByteArray& bytes,
                          QString* error) {
    auto fail = [&](const QString& why) {
        QFile::remove(tempPath);
        if (error) *error = why;
        return false;
    };
    auto systemError = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    // A link is written through: the file it points to is replaced, the link stays.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        target = resolved.isEmpty() ? info.symLinkTarget() : resolved;
    }
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {};
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    // Renaming over a file needs only the directory's permission: ask the file's own first.
    if (exists && ::access(targetName.constData(), W_OK) != 0) return fail(systemError());
    QFile temp(tempPath);
    // A failure of the scratch file names it: the user would look for the fault in the target.
    auto scratchError = [&] { return tempPath + QStringLiteral(": ") + temp.errorString(); };
    if (!temp.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(scratchError());
    if (temp.write(bytes) != bytes.size() || !temp.flush()) return fail(scratchError());
    if (exists && S_ISREG(old.st_mode) && ::fchmod(temp.handle(), old.st_mode & 07777) != 0)
        return fail(systemError());
    if (::fsync(temp.handle()) != 0) return fail(systemError());
    temp.close();
    // rename() replaces the target in one step: readers see the old file or the new one.
    if (std::rename(QFile::encodeName(tempPath).constData(), targetName.constData()) != 0) return fail(systemError());
    if (error) error->clear();
    return true;
}

QString oneLine(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    return out;
}

}  // namespace tomelet
