#include "core/shelf/book_list_file.h"

#include <charconv>

namespace tomelet {

namespace {
QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ') ++b;
    while (e > b && s[e - 1] == u' ') --e;
    return s.mid(b, e - b);
}
}  // namespace

QString keyLineValue(const QString& line) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return QString();
    return trimBlanks(line.mid(eq + 1));
}

QString formatFontSize(double size) {
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, static_cast<float>(size));
    return QString::fromLatin1(buf, result.ptr - buf);
}

std::optional<DisplayFontLines> fontLinesOf(const QStringList& lines) {
    if (lines.isEmpty()) return std::nullopt;
    return DisplayFontLines{keyLineValue(lines[0]), lines.size() > 1 ? keyLineValue(lines[1]) : QString()};
}

QStringList newBookListLines(const QString& face, double size) {
    return {QStringLiteral("Font = ") + face, QStringLiteral("Font size =") + formatFontSize(size), kBooksInList,
            kEndOfBookList};
}

QStringList withFontLines(const QStringList& lines, const QString& face, double size) {
    if (lines.size() < 2 && !lines.contains(kBooksInList, Qt::CaseInsensitive)) return newBookListLines(face, size);
    QStringList out = newBookListLines(face, size).mid(0, 2);
    out += lines.mid(2);
    return out;
}

}  // namespace tomelet
