#include "core/shelf/book_prf_file.h"

#include <sys/stat.h>

#include <QFile>
#include <QSet>
#include <cerrno>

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

namespace {

// True when nothing stands at `path`: lstat finds no entry there (a link is looked at itself, not
// followed). An lstat that fails for another reason than "too large to describe" (which means there is
// something) counts as free too: such a failure (a directory that cannot be searched, an I/O error)
// would be the same for the next name, and writing the file tells the user why it fails.
bool nothingAt(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    return ::lstat(name.constData(), &info) != 0 && errno != EOVERFLOW;
}

}  // namespace

QString NextFreePrfName(const QString& prfDir, const QStringList& taken) {
    QSet<QString> used;
    for (const QString& name : taken) used.insert(name.toUpper());
    for (qint64 n = 0;; ++n) {
        const QString name = QStringLiteral("BK%1.PRF").arg(n);
        if (used.contains(name)) continue;
        if (nothingAt(prfDir + name)) return name;
    }
}

}  // namespace tomelet
