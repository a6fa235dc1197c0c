#include "core/shell/files.h"

#include "core/opening/text_decoding.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace tomelet {

bool fileIsReadable(const QString& path) {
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
    // Line by line UTF-8, or CP1252 for a line that is not valid UTF-8: no byte is lost on a rewrite.
    return decodeTextLines(file.readAll());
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
    auto fail = [&](const QString& why) {
        QFile::remove(tempPath);
        if (error) *error = why;
        return false;
    };
    const QByteArray bytes = encodeTextLines(lines);
    QFile temp(tempPath);
    if (!temp.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(temp.errorString());
    if (temp.write(bytes) != bytes.size() || !temp.flush()) return fail(temp.errorString());
    if (::fsync(temp.handle()) != 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    temp.close();
    // rename() replaces the target in one step: readers see the old file or the new one.
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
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
