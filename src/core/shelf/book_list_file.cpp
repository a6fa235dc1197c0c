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
    // Searching after the start line ignores an end marker that stands before it.
    const qsizetype end = findMarker(lines, kEndOfBookList, start + 1);
    return ListRange{start, end < 0 ? lines.size() : end};
}

// `lines` with a list start: unchanged when they have one, else with "Books in list:" appended, after
// default font lines where the file has fewer than two lines.
QStringList withListStart(const QStringList& lines) {
    // Callers dereference listRange on the result without a check, so each path out of here must
    // leave a start line in it.
    if (findMarker(lines, kBooksInList) >= 0) return lines;
    QStringList out = lines;
    const QStringList defaults = defaultBookListLines();
    while (out.size() < 2) out.append(defaults[out.size()]);
    // No end line is added: the range then runs to the end of the lines, and the calling writer
    // supplies the end.
    out.append(kBooksInList);
    return out;
}

}  // namespace

QString formatFontSize(double size) {
    char buf[64];
    // The cast to float keeps the text short: a single-precision 8.3 widened to double would
    // otherwise print with its long tail of digits.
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
    // Only the two font lines are taken; the empty list that follows them is left behind.
    QStringList out = newBookListLines(face, size).mid(0, 2);
    qsizetype kept = 0;
    while (kept < 2 && kept < lines.size() && isFontSlotLine(lines[kept])) ++kept;
    out += lines.mid(kept);
    if (!hasList && lines.size() < 2) out += {kBooksInList, kEndOfBookList};
    return out;
}

bool readsAsShelf(const QStringList& lines) {
    if (findMarker(lines, kBooksInList) < 0) return false;
    for (const QString& line : lines)
        if (line.contains(QChar(0))) return false;
    return true;
}

bool holdsFontLines(const QStringList& lines, const QString& face, double size) {
    if (lines.size() < 2 || !isFontSlotLine(lines[0]) || !isFontSlotLine(lines[1])) return false;
    if (keyLineValue(lines[0]) != oneLine(face)) return false;
    bool ok = false;
    const double stored = keyLineValue(lines[1]).toDouble(&ok);
    return ok && formatFontSize(stored) == formatFontSize(size);
}

bool isEntryLine(const QString& line) { return line.contains(kEntrySeparator); }

QString shownTitle(const QString& title) {
    if (title.size() <= kShownTitleLength) return title;
    qsizetype cut = kShownTitleLength;
    // A high surrogate in the last place would lose its partner, so the cut moves back to 999
    // characters.
    if (title[cut - 1].isHighSurrogate()) --cut;
    return title.left(cut) + QChar(0x2026);
}

BookEntry shelfEntry(const QString& path, const QString& title, const QString& prfName) {
    // A title within the limit needs no separate stored copy.
    if (title.size() <= kShownTitleLength) return {path, title, prfName};
    return {path, shownTitle(title), prfName, title};
}

BookEntry splitEntryLine(const QString& line) {
    const qsizetype p1 = line.indexOf(kEntrySeparator);
    if (p1 < 0) return {trimBlanks(line), QString(), QString()};
    const qsizetype afterP1 = p1 + kEntrySeparator.size();
    // Only the first two separators divide the line; later ones stay in the title, so
    // "p-792ff-f-792ff-A-792ff-B" has the title "A-792ff-B".
    const qsizetype p2 = line.indexOf(kEntrySeparator, afterP1);
    if (p2 < 0) return {trimBlanks(line.left(p1)), QString(), trimBlanks(line.mid(afterP1))};
    return shelfEntry(trimBlanks(line.left(p1)), trimBlanks(line.mid(p2 + kEntrySeparator.size())),
                      trimBlanks(line.mid(afterP1, p2 - afterP1)));
}

QString entryLine(const BookEntry& entry) {
    return oneLine(entry.path) + kEntrySeparator + oneLine(entry.prfName) + kEntrySeparator +
           oneLine(entry.fullTitle());
}

bool canStoreEntry(const BookEntry& entry) {
    // Judged on the line itself: a column that ends in "-792ff" runs into the separator after it.
    for (const QString* column : {&entry.path, &entry.prfName})
        if (column->contains(u'\r') || column->contains(u'\n')) return false;
    // With the preference file name "BK1-792ff", the separator is found right after "BK1", so the
    // name reads back as "BK1" and the entry is refused. The title is left out of the comparison,
    // since reading may trim it.
    const BookEntry back = splitEntryLine(entryLine(entry));
    return back.path == entry.path && back.prfName == entry.prfName;
}

bool canStoreBookPath(const QString& path) {
    // The preference file name given here reads back unchanged, so the answer depends on the path
    // alone.
    return canStoreEntry({path, QString(), QStringLiteral("BK0.PRF")});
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
    // Has a value because withListStart guarantees a start line.
    const ListRange range = *listRange(base);
    // Stops short of the end line, so that the new entry goes in before it.
    QStringList out = base.mid(0, range.end);
    out.append(entryLine(entry));
    // When the list ran to the end of the lines there is no end line to copy, and one is added.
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
    // Old lines E1, X, E2, where X is no entry, become R1, X for a table of one row, and R1, X,
    // R2, R3 for one of three. Entry lines left without a row are dropped.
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

namespace {

// The index of the entry line of `entry`'s row in `lines`, -1 when the list holds none: the entry
// line at place `row` among the entry lines when it carries the row's path and preference file name,
// else the first entry line of the list that carries them (the file was changed by hand since the shelf
// was read, and the row moved).
qsizetype ownEntryLine(const QStringList& lines, const ListRange& range, int row, const BookEntry& entry) {
    const auto carries = [&](qsizetype i) {
        const BookEntry there = splitEntryLine(lines[i]);
        return there.path == entry.path && there.prfName == entry.prfName;
    };
    qsizetype first = -1;
    int place = 0;
    for (qsizetype i = range.start + 1; i < range.end; ++i) {
        if (!isEntryLine(lines[i])) continue;
        const bool atRow = place++ == row;
        if ((atRow || first < 0) && carries(i)) {
            if (atRow) return i;
            first = i;
        }
    }
    return first;
}

}  // namespace

std::optional<QStringList> withRowEntryReplaced(const QStringList& lines, int row, const BookEntry& entry) {
    const auto range = listRange(lines);
    if (!range || row < 0) return std::nullopt;
    const qsizetype at = ownEntryLine(lines, *range, row, entry);
    if (at < 0) return std::nullopt;
    QStringList out = lines;
    out[at] = entryLine(entry);
    return out;
}

std::optional<QStringList> withRowEntryRemoved(const QStringList& lines, int row, const BookEntry& entry) {
    const auto range = listRange(lines);
    if (!range || row < 0) return std::nullopt;
    const qsizetype at = ownEntryLine(lines, *range, row, entry);
    if (at < 0) return std::nullopt;
    QStringList out = lines.mid(0, range->end);
    out.removeAt(at);
    out.append(range->end < lines.size() ? lines[range->end] : kEndOfBookList);
    return out;
}

BookListRead LoadBookList(const QString& bookListFile, const QString& tempFile) {
    BookListRead read;
    const FileState state = fileState(bookListFile);
    if (state == FileState::Missing || state == FileState::Empty) {
        read.outcome = BookListRead::Outcome::Defaulted;
        read.write = replaceFileWithLines(bookListFile, tempFile, defaultBookListLines());
        return read;
    }
    const auto lines = state == FileState::Readable ? readTextLines(bookListFile) : std::nullopt;
    if (!lines) {
        read.outcome = BookListRead::Outcome::Unreadable;
        return read;
    }
    if (!readsAsShelf(*lines)) {
        read.outcome = BookListRead::Outcome::NotAShelf;
        return read;
    }
    read.entries = shelfEntries(*lines);
    return read;
}

}  // namespace tomelet
