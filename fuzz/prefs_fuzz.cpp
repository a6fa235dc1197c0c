// Runs every reader and writer of Book.prf and the book preference files over the lines of the input,
// and checks what each writer promises: the lines it does not replace are kept, and what it wrote
// reads back. The input also serves as the bytes of a preference file as an editor or an older
// program may have left it, lines in UTF-8, CP1252 or neither mixed: every line's text must survive
// the rewrite cycle (read line by line, written in UTF-8, read again).
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/notes/bookmark.h"
#include "core/notes/notes_block.h"
#include "core/shelf/book_list_file.h"
#include "core/shelf/book_prf_file.h"
#include "core/shelf/pref_lines.h"
#include "core/shell/code_pages.h"
#include "core/shell/files.h"
#include "core/shell/text_decoding.h"

using namespace tomelet;

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

bool same(const BookEntry& a, const BookEntry& b) {
    return a.path == b.path && a.title == b.title && a.prfName == b.prfName;
}
bool same(const std::vector<BookEntry>& a, const std::vector<BookEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}
bool blankTrimmed(const QString& s) { return !s.startsWith(u' ') && !s.endsWith(u' '); }
// An entry as it reads back from its own line.
BookEntry stored(const BookEntry& e) { return splitEntryLine(entryLine(e)); }

void checkLineRules(const QStringList& lines) {
    for (const QString& line : lines) {
        check(blankTrimmed(keyLineValue(line)));
        check(keyOfLine(line).has_value() == line.contains(u'='));
        if (isAnyMarker(line)) check(blankTrimmed(line) && !line.isEmpty());
        const BookEntry e = splitEntryLine(line);
        check(blankTrimmed(e.path) && blankTrimmed(e.prfName) && blankTrimmed(e.title));
        const QString built = entryLine(e);
        check(!built.contains(u'\r') && !built.contains(u'\n'));
        if (canStoreEntry(e)) check(same(splitEntryLine(built), e));
    }
}

void checkBookList(const QStringList& lines, const QString& userText) {
    const std::vector<BookEntry> shelf = shelfEntries(lines);
    check(shelf.size() <= size_t(lines.size()));
    const qsizetype start = findMarker(lines, kBooksInList);
    const qsizetype endLine = start < 0 ? -1 : findMarker(lines, kEndOfBookList, start + 1);
    const qsizetype listEnd = endLine < 0 ? lines.size() : endLine;

    // Adding: every line up to the end of the list stays, the shelf grows by the new entry.
    const BookEntry added{QStringLiteral("/books/") + QString(userText).remove(kEntrySeparator), userText,
                          QStringLiteral("BK7.PRF")};
    const QStringList withAdded = withNewEntry(lines, added);
    check(withAdded.mid(0, start < 0 ? lines.size() : listEnd) ==
          lines.mid(0, start < 0 ? lines.size() : listEnd));
    std::vector<BookEntry> grown = shelf;
    grown.push_back(stored(added));
    check(same(shelfEntries(withAdded), grown));
    check(isMarker(withAdded.last(), kEndOfBookList));

    // Rebuilding from the shelf as read: the same shelf, every line of the list that is no entry kept.
    const QStringList rebuilt = withRebuiltList(lines, shelf);
    std::vector<BookEntry> canonical;
    for (const BookEntry& e : shelf) canonical.push_back(stored(e));
    check(same(shelfEntries(rebuilt), canonical));
    if (start >= 0) {
        check(rebuilt.mid(0, start + 1) == lines.mid(0, start + 1));
        QStringList oldOthers, newOthers;
        for (qsizetype i = start + 1; i < listEnd; ++i)
            if (!isEntryLine(lines[i])) oldOthers.append(lines[i]);
        for (qsizetype i = start + 1; i + 1 < rebuilt.size(); ++i)
            if (!isEntryLine(rebuilt[i])) newOthers.append(rebuilt[i]);
        check(oldOthers == newOthers);
    } else {
        check(rebuilt.mid(0, lines.size()) == lines);
    }
    if (!shelf.empty()) {
        const std::vector<BookEntry> rest(shelf.begin() + 1, shelf.end());
        std::vector<BookEntry> restCanonical(canonical.begin() + 1, canonical.end());
        check(same(shelfEntries(withRebuiltList(lines, rest)), restCanonical));
        // Replacing the entry of the last row changes that one line only, and the row reads back with
        // the new title; a row whose path is not in the list changes nothing.
        const int last = static_cast<int>(shelf.size()) - 1;
        const BookEntry renamed{shelf[size_t(last)].path, userText, shelf[size_t(last)].prfName};
        const auto replaced = withRowEntryReplaced(lines, last, renamed);
        check(replaced.has_value());
        check(replaced->size() == lines.size());
        int changed = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) changed += (*replaced)[i] != lines[i];
        check(changed <= 1);
        std::vector<BookEntry> expected = shelf;
        expected[size_t(last)] = stored(renamed);
        check(same(shelfEntries(*replaced), expected));
        // A row that is not where it was is found where its path and preference file name first stand.
        size_t first = 0;
        while (shelf[first].path != renamed.path || shelf[first].prfName != renamed.prfName) ++first;
        check(withRowEntryReplaced(lines, last + 1, renamed) ==
              withRowEntryReplaced(lines, int(first), renamed));
        const BookEntry stale{shelf[size_t(last)].path + QStringLiteral("x"), userText,
                              shelf[size_t(last)].prfName};
        check(!withRowEntryReplaced(lines, last, stale));
    }

    // Saving the font: the font reads back, and the shelf and what follows the font lines stay.
    const QStringList fonts = withFontLines(lines, QStringLiteral("Serif"), 12);
    check(fontLinesOf(fonts)->face == QStringLiteral("Serif") &&
          fontLinesOf(fonts)->size == QStringLiteral("12"));
    check(same(shelfEntries(fonts), shelf));
    if (lines.size() >= 2) check(fonts.mid(fonts.size() - (lines.size() - 2)) == lines.mid(2));
}

void checkBookPrf(const QStringList& lines, const QString& userText, qint64 number) {
    for (qsizetype n = -1; n <= 9; ++n) (void)prfLineValue(lines, n);
    const auto block = notesBlockOf(lines);
    const QStringList notes = noteLines(lines);
    const QStringList words = indexWords(lines);
    const qint64 bookmark = bookmarkValue(lines);
    check(bookmark >= 0 && bookmark <= kMaxBookmark);
    const SummaryInfo info = readSummary(lines);
    check(info.bookmark == bookmark);
    check(bookmarkNumber(userText) >= 0 && bookmarkNumber(userText) <= kMaxBookmark);

    // Placing a bookmark: one line replaced or inserted, the value reads back, the blocks stay.
    const auto marked = withBookmark(lines, number);
    if (marked) {
        const qsizetype at = bookmarkLineIndex(*marked);
        check(at >= 0);
        check(bookmarkValue(*marked) == std::clamp<qint64>(number, 0, kMaxBookmark));
        QStringList others = *marked;
        others.removeAt(at);
        if (marked->size() == lines.size()) {
            check(bookmarkLineIndex(lines) == at);
            QStringList old = lines;
            old.removeAt(at);
            check(others == old);
        } else {
            check(marked->size() == lines.size() + 1 && bookmarkLineIndex(lines) < 0 && others == lines);
        }
        const auto again = withBookmark(*marked, number / 2);
        check(again && again->size() == marked->size());
        if (block)
            check(notesBlockOf(*marked).has_value() && noteLines(*marked) == notes &&
                  indexWords(*marked) == words);
    } else {
        check(bookmarkLineIndex(lines) < 0);
    }

    // Saving notes: refused unless the block is well formed and the text storable; else it reads back.
    const QString noteText = QString(userText).replace(u'|', u'\n');
    const auto withNote = withNotes(lines, noteText);
    check(withNote.has_value() == (block.has_value() && canStoreNoteText(noteText)));
    if (withNote) {
        check(noteLines(*withNote) == noteTextLines(noteText));
        check(withNote->mid(0, 7) == lines.mid(0, 7));
        check(withNote->mid(withNote->size() - (lines.size() - block->end - 1)) == lines.mid(block->end + 1));
        check(indexWords(*withNote) == words && bookmarkValue(*withNote) == bookmark);
    }
    SummaryEdit edit{userText, userText, info.fontFace, info.fontSize, number % 2 == 0, noteText};
    const auto saved = withSummary(lines, edit);
    check(saved.has_value() == withNote.has_value());
    if (saved) {
        const SummaryInfo back = readSummary(*saved);
        check(back.title == trimBlanks(oneLine(userText)) && back.author == back.title);
        check(back.notes == noteTextLines(noteText).join(QStringLiteral("\r\n")));
        check(indexWords(*saved) == words && saved->size() == withNote->size());
        if (edit.clearBookmark)
            check(back.bookmark == 0);
        else
            check(back.bookmark == bookmark || bookmarkLineIndex(lines) == 0 ||
                  bookmarkLineIndex(lines) == 1 || bookmarkLineIndex(lines) == 4 ||
                  bookmarkLineIndex(lines) == 5);
    }

    // Saving the index: refused for a marker word; else the words read back and the lines before stay.
    const QStringList newWords = userText.split(u'|');
    bool storable = true;
    for (const QString& w : newWords) storable = storable && canStoreIndexWord(w);
    const auto indexed = withIndexWords(lines, newWords);
    check(indexed.has_value() == storable);
    if (indexed) {
        QStringList expected;
        for (const QString& w : newWords) expected.append(oneLine(w));
        check(indexWords(*indexed) == expected);
        const qsizetype kept = indexed->size() - newWords.size() - 1;  // up to and including "Index words:"
        check(kept >= 1 && isMarker((*indexed)[kept - 1], kIndexWords));
        check(indexed->mid(0, kept - 1) == lines.mid(0, kept - 1));
        check(bookmarkValue(*indexed) == bookmark);
        if (block) check(noteLines(*indexed) == notes);
    }

    std::vector<QString> pages(lines.begin(), lines.end());
    qint64 all = 0;
    for (const QString& p : pages) all += p.size();
    check(bookmarkTotal(pages, number) <= all && bookmarkTotal(pages, qint64(pages.size())) == all);
}

// The lines a rewrite leaves: what the reader reads from the bytes the writer writes (the rewrite
// cycle reads a file with readTextLines and writes it with replaceFileWithLines, which decode and
// encode exactly so).
QStringList rewritten(const QStringList& lines) { return decodeTextLines(encodeTextLines(lines)); }

// UTF-8 as text, a leading U+FEFF included.
QString fromUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(bytes);
}

QString fromCp1252(const QByteArray& bytes) {
    QString text;
    for (const char c : bytes) text.append(QChar(cp1252ToUnicode(static_cast<unsigned char>(c))));
    return text;
}

// The CP1252 bytes of `text`, nullopt when a character has none.
std::optional<QByteArray> toCp1252(const QString& text) {
    QByteArray bytes;
    for (const QChar c : text) {
        int found = -1;
        for (int b = 0; b < 256 && found < 0; ++b)
            if (cp1252ToUnicode(static_cast<unsigned char>(b)) == c.unicode()) found = b;
        if (found < 0) return std::nullopt;
        bytes.append(static_cast<char>(found));
    }
    return bytes;
}

// The input's bytes as a preference file.
void checkRawFile(const QByteArray& bytes) {
    const QStringList lines = decodeTextLines(bytes);
    // Every line's text survives a rewrite, and a second rewrite changes nothing more.
    check(rewritten(lines) == lines);
    check(encodeTextLines(rewritten(lines)) == encodeTextLines(lines));
    // Each line reads as its own encoding, whatever the other lines are in.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) return;  // UTF-16, read whole
    QByteArray body = bytes;
    while (body.startsWith("\xEF\xBB\xBF")) body.remove(0, 3);
    qsizetype begin = 0, index = 0;
    for (qsizetype i = 0; i <= body.size(); ++i) {
        if (i < body.size() && body[i] != '\r' && body[i] != '\n') continue;
        if (i == body.size() && begin == i) break;
        check(index < lines.size());
        const QByteArray line = body.mid(begin, i - begin);
        check(lines[index] ==
              (isValidUtf8(line.constData(), line.size()) ? fromUtf8(line) : fromCp1252(line)));
        ++index;
        if (i + 1 < body.size() && body[i] == '\r' && body[i + 1] == '\n') ++i;
        begin = i + 1;
    }
    check(index == lines.size());
}

// A file made of the input's lines, every second one written in CP1252 where it can be: each line
// reads back as its text (unless its CP1252 bytes happen to be valid UTF-8, where UTF-8 wins), and
// survives a rewrite.
void checkMixedFile(QStringList lines) {
    // U+FEFF at the very start of a file is a byte-order mark, no text.
    while (!lines.isEmpty() && lines[0].startsWith(QChar(0xFEFF))) lines[0].remove(0, 1);
    QByteArray bytes;
    std::vector<bool> exact;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto cp1252 = i % 2 == 1 ? toCp1252(lines[i]) : std::nullopt;
        const QByteArray line = cp1252 ? *cp1252 : lines[i].toUtf8();
        exact.push_back(!cp1252 || !isValidUtf8(cp1252->constData(), cp1252->size()));
        bytes += line + "\r\n";
    }
    const QStringList read = decodeTextLines(bytes);
    check(read.size() == lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (exact[size_t(i)]) check(read[i] == lines[i]);
    check(rewritten(read) == read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const QStringList lines =
        splitTextLines(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    // The first line also serves as the user's text (title, note with "|" for line breaks, index words),
    // and the input's length and last byte as a bookmark value.
    const QString userText = lines.isEmpty() ? QString() : lines.first();
    const qint64 number = size == 0 ? 0 : (qint64(data[size - 1]) << (size % 56)) - 3;
    checkLineRules(lines);
    checkBookList(lines, userText);
    checkBookPrf(lines, userText, number);

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkRawFile(bytes);
    // The text lines without CR or LF (splitTextLines gives none) and without lone surrogates.
    checkMixedFile(lines);
    // The readers and writers see the lines as the reader reads them from the file.
    const QStringList fileLines = decodeTextLines(bytes);
    if (fileLines != lines) {
        checkLineRules(fileLines);
        checkBookList(fileLines, userText);
        checkBookPrf(fileLines, userText, number);
    }
    return 0;
}
