#include "core/shelf/book_prf_file.h"

#include "core/shelf/book_list_file.h"
#include "core/shell/files.h"

namespace tomelet {

QStringList newBookPrfLines(const QString& title, const QString& path, const QString& prfName,
                            const QString& face, double size) {
    return {QStringLiteral("Title = ") + oneLine(title),
            QStringLiteral("Author = "),
            QStringLiteral("Path = ") + oneLine(path),
            QStringLiteral("Preference File = ") + oneLine(prfName),
            QStringLiteral("Font = ") + oneLine(face),
            QStringLiteral("FontSize = ") + formatFontSize(size),
            QStringLiteral("Bookmark = 0"),
            kNotesStart,
            kNotesEnd,
            kIndexWords,
            kIndexEnd};
}

QString prfLine(const QStringList& lines, qsizetype n) {
    return n >= 1 && n <= lines.size() ? lines[n - 1] : QString();
}

QString prfLineValue(const QStringList& lines, qsizetype n) { return keyLineValue(prfLine(lines, n)); }

std::optional<NotesBlock> notesBlockOf(const QStringList& lines) {
    // Seven key lines, none of them a marker, then "Notes:".
    if (lines.size() < 8 || firstMarkerLine(lines) != 7 || !isMarker(lines[7], kNotesStart))
        return std::nullopt;
    const qsizetype end = findMarker(lines, kNotesEnd, 8);
    if (end < 0) return std::nullopt;
    return NotesBlock{8, end};
}

namespace {
qsizetype indexWordsLine(const QStringList& lines) {
    const auto notes = notesBlockOf(lines);
    return findMarker(lines, kIndexWords, notes ? notes->end + 1 : 0);
}
}  // namespace

QStringList indexWords(const QStringList& lines) {
    const qsizetype start = indexWordsLine(lines);
    if (start < 0) return {};
    const qsizetype end = findMarker(lines, kIndexEnd, start + 1);
    return lines.mid(start + 1, end < 0 ? -1 : end - start - 1);
}

bool canStoreIndexWord(const QString& word) { return !isAnyMarker(oneLine(word)); }

std::optional<QStringList> withIndexWords(const QStringList& lines, const QStringList& words) {
    QStringList stored;
    for (const QString& word : words) {
        if (!canStoreIndexWord(word)) return std::nullopt;
        stored.append(oneLine(word));
    }
    const qsizetype start = indexWordsLine(lines);
    QStringList out = start < 0 ? lines + QStringList{kIndexWords} : lines.mid(0, start + 1);
    out += stored;
    out.append(kIndexEnd);
    return out;
}

QString NextFreePrfName(const QString& prfDir) {
    for (qint64 n = 0;; ++n) {
        const QString name = QStringLiteral("BK%1.PRF").arg(n);
        if (!FileIsReadable(prfDir + name)) return name;
    }
}

}  // namespace tomelet
