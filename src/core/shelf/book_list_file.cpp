#include "core/shelf/book_list_file.h"

#include <charconv>

#include "core/shell/files.h"

namespace tomelet {

namespace {

const QString kDefault = QStringLiteral("Default");

// A line that may stand in a font slot (line 1 or 2) and be replaced there.
bool isFontSlotLine(const QString& line) { return !isAnyMarker(line) && !isEntryLine(line); }

struct ListRange {
    qsizetype start;  // the "Books in list:" line
    qsizetype end;    // the "End of book list." line, or lines.size() when there is none
};

std::optional<ListRange> listRange(const QStringList& lines) {
    const qsizetype start = findMarker(lines, kBooksInList);
    if (start < 0) return std::nullopt;
    const qsizetype end = findMarker(lines, kEndOfBookList, start + 1);
    return ListRange{start, end < 0 ? lines.size() : end};
}

// `lines` with a list start: unchanged when they have one, else with "Books in list:" appended, after
// default font lines where the file has fewer than two lines.
QStringList withListStart(const QStringList& lines) {
    if (findMarker(lines, kBooksInList) >= 0) return lines;
    QStringList out = lines;
    const QStringList defaults = defaultBookListLines();
    while (out.size() < 2) out.append(defaults[out.size()]);
    out.append(kBooksInList);
    return out;
}

}  // namespace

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
    return {QStringLiteral("Font = ") + oneLine(face), QStringLiteral("Font size =") + formatFontSize(size),
            kBooksInList, kEndOfBookList};
}

QStringList defaultBookListLines() {
    return {QStringLiteral("Font = ") + kDefault, QStringLiteral("Font size = ") + kDefault, kBooksInList,
            kEndOfBookList};
}

QStringList withFontLines(const QStringList& lines, const QString& face, double size) {
    const bool hasList = findMarker(lines, kBooksInList) >= 0;
    QStringList out = newBookListLines(face, size).mid(0, 2);
    qsizetype kept = 0;
    while (kept < 2 && kept < lines.size() && isFontSlotLine(lines[kept])) ++kept;
    out += lines.mid(kept);
    if (!hasList && lines.size() < 2) out += {kBooksInList, kEndOfBookList};
    return out;
}

bool isEntryLine(const QString& line) { return line.contains(kEntrySeparator); }

BookEntry splitEntryLine(const QString& line) {
    const qsizetype p1 = line.indexOf(kEntrySeparator);
    if (p1 < 0) return {trimBlanks(line), QString(), QString()};
    const qsizetype afterP1 = p1 + kEntrySeparator.size();
    const qsizetype p2 = line.indexOf(kEntrySeparator, afterP1);
    if (p2 < 0) return {trimBlanks(line.left(p1)), QString(), trimBlanks(line.mid(afterP1))};
    return {trimBlanks(line.left(p1)), trimBlanks(line.mid(p2 + kEntrySeparator.size())),
            trimBlanks(line.mid(afterP1, p2 - afterP1))};
}

QString entryLine(const BookEntry& entry) {
    return oneLine(entry.path) + kEntrySeparator + oneLine(entry.prfName) + kEntrySeparator +
           oneLine(entry.title);
}

bool canStoreEntry(const BookEntry& entry) {
    // Judged on the line itself: a column that ends in "-792ff" runs into the separator after it.
    for (const QString* column : {&entry.path, &entry.prfName})
        if (column->contains(u'\r') || column->contains(u'\n')) return false;
    const BookEntry back = splitEntryLine(entryLine(entry));
    return back.path == entry.path && back.prfName == entry.prfName;
}

std::vector<BookEntry> shelfEntries(const QStringList& lines) {
    std::vector<BookEntry> entries;
    const auto range = listRange(lines);
    if (!range) return entries;
    for (qsizetype i = range->start + 1; i < range->end; ++i)
        if (isEntryLine(lines[i])) entries.push_back(splitEntryLine(lines[i]));
    return entries;
}

QStringList withNewEntry(const QStringList& lines, const BookEntry& entry) {
    const QStringList base = withListStart(lines);
    const ListRange range = *listRange(base);
    QStringList out = base.mid(0, range.end);
    out.append(entryLine(entry));
    out.append(range.end < base.size() ? base[range.end] : kEndOfBookList);
    return out;
}

QStringList withRebuiltList(const QStringList& lines, const std::vector<BookEntry>& table) {
    const QStringList base = withListStart(lines);
    const ListRange range = *listRange(base);
    QStringList out = base.mid(0, range.start + 1);
    // The rows take the places of the old entry lines in turn, so the lines that are no entries keep
    // their places among them; rows beyond the old entries follow.
    size_t row = 0;
    for (qsizetype i = range.start + 1; i < range.end; ++i) {
        if (!isEntryLine(base[i]))
            out.append(base[i]);
        else if (row < table.size())
            out.append(entryLine(table[row++]));
    }
    for (; row < table.size(); ++row) out.append(entryLine(table[row]));
    out.append(kEndOfBookList);
    return out;
}

std::optional<QStringList> withEntryReplaced(const QStringList& lines, const QString& prfName,
                                             const BookEntry& entry) {
    const QString wanted = trimBlanks(prfName);
    const auto range = listRange(lines);
    if (!range || wanted.isEmpty()) return std::nullopt;
    for (qsizetype i = range->start + 1; i < range->end; ++i) {
        if (!isEntryLine(lines[i])) continue;
        if (splitEntryLine(lines[i]).prfName.compare(wanted, Qt::CaseInsensitive) != 0) continue;
        QStringList out = lines;
        out[i] = entryLine(entry);
        return out;
    }
    return std::nullopt;
}

std::vector<BookEntry> LoadBookList(const QString& bookListFile, const QString& tempFile, QString* error,
                                    QString* failedPath) {
    if (error) error->clear();
    if (failedPath) failedPath->clear();
    if (!FileIsReadable(bookListFile)) {
        replaceFileWithLines(bookListFile, tempFile, defaultBookListLines(), error, failedPath);
        return {};
    }
    const auto lines = readTextLines(bookListFile);
    if (!lines) {
        if (error) *error = QStringLiteral("%1 cannot be read.").arg(bookListFile);
        if (failedPath) *failedPath = bookListFile;
        return {};
    }
    return shelfEntries(*lines);
}

}  // namespace tomelet
