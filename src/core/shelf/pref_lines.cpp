#include "core/shelf/pref_lines.h"

#include <algorithm>

namespace tomelet {

bool isMarker(const QString& line, const QString& marker) {
    return line.compare(marker, Qt::CaseInsensitive) == 0;
}

bool isAnyMarker(const QString& line) {
    for (const QString* marker :
         {&kBooksInList, &kEndOfBookList, &kNotesStart, &kNotesEnd, &kIndexWords, &kIndexEnd})
        if (isMarker(line, *marker)) return true;
    return false;
}

qsizetype findMarker(const QStringList& lines, const QString& marker, qsizetype from) {
    for (qsizetype i = std::max<qsizetype>(from, 0); i < lines.size(); ++i)
        if (isMarker(lines[i], marker)) return i;
    return -1;
}

qsizetype firstMarkerLine(const QStringList& lines) {
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (isAnyMarker(lines[i])) return i;
    return lines.size();
}

QString keyLineValue(const QString& line) {
    const qsizetype eq = line.indexOf(u'=');
    // Only the first "=" splits, so "Title = a = b" gives "a = b", and a line that ends in "="
    // gives an empty string.
    return trimBlanks(eq < 0 ? line : line.mid(eq + 1));
}

std::optional<QString> keyOfLine(const QString& line) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return std::nullopt;
    return trimBlanks(line.left(eq));
}

}  // namespace tomelet
