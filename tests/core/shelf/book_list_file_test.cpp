#include "core/shelf/book_list_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "core/test_files.h"

namespace tomelet {

// Internal to this file and found through the argument's namespace.
static bool operator==(const BookEntry& a, const BookEntry& b) {
    return a.path == b.path && a.title == b.title && a.prfName == b.prfName;
}
static void PrintTo(const BookEntry& e, std::ostream* os) {
    *os << "{" << e.path.toStdString() << " | " << e.prfName.toStdString() << " | " << e.title.toStdString()
        << "}";
}

namespace {

// True when every line of `kept` occurs in `out`, in the same order.
bool keepsInOrder(const QStringList& kept, const QStringList& out) {
    qsizetype at = 0;
    for (const QString& line : kept) {
        while (at < out.size() && out[at] != line) ++at;
        if (at == out.size()) return false;
        ++at;
    }
    return true;
}

const QString kA = "/books/a.txt-792ff-BK0.PRF-792ff-A";
const QString kB = "/books/b.txt-792ff-BK1.PRF-792ff-B";

TEST(FontSize, ShortestDecimalForm) {
    EXPECT_EQ(formatFontSize(8.25), "8.25");
    EXPECT_EQ(formatFontSize(12), "12");
    EXPECT_EQ(formatFontSize(9.75), "9.75");
    EXPECT_EQ(formatFontSize(10.8), "10.8");  // single precision, no tail of digits
}

TEST(BookListLines, NewFileAndFontRewriteKeepTheShelf) {
    EXPECT_EQ(newBookListLines("DejaVu Sans", 8.25),
              QStringList({"Font = DejaVu Sans", "Font size =8.25", "Books in list:", "End of book list."}));
    EXPECT_EQ(defaultBookListLines(),
              QStringList({"Font = Default", "Font size = Default", "Books in list:", "End of book list."}));
    const QStringList shelf = {"Font = Default", "Font size = Default",
                               "Books in list:", "/b/x.txt-792ff-BK0.PRF-792ff-X", "End of book list."};
    EXPECT_EQ(withFontLines(shelf, "Serif", 12),
              QStringList({"Font = Serif", "Font size =12",
                           "Books in list:", "/b/x.txt-792ff-BK0.PRF-792ff-X", "End of book list."}));
    EXPECT_EQ(withFontLines({}, "Serif", 12), newBookListLines("Serif", 12));
    EXPECT_EQ(withFontLines({"Font = Old"}, "Serif", 12), newBookListLines("Serif", 12));
}

TEST(BookListLines, FontSaveNeverReplacesTheListOrAnEntry) {
    struct Case {
        QStringList lines;
        QStringList out;
    } cases[] = {
        // The font lines are missing: they are inserted before the list.
        {{"Books in list:", kA, "End of book list."},
         {"Font = Serif", "Font size =12", "Books in list:", kA, "End of book list."}},
        {{"Font = Old", "Books in list:", "End of book list."},
         {"Font = Serif", "Font size =12", "Books in list:", "End of book list."}},
        {{kA, "Font size =3"}, {"Font = Serif", "Font size =12", kA, "Font size =3"}},
        // Lines after the font lines are copied unchanged, also without a list.
        {{"a", "b", "c"}, {"Font = Serif", "Font size =12", "c"}},
        {{kA}, {"Font = Serif", "Font size =12", kA, "Books in list:", "End of book list."}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withFontLines(c.lines, "Serif", 12), c.out) << c.lines.join('|').toStdString();
}

TEST(BookListLines, FontLinesReadByPosition) {
    const auto lines = fontLinesOf({"Font = Serif", "Font size =12", "Books in list:"});
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->face, "Serif");
    EXPECT_EQ(lines->size, "12");
    EXPECT_EQ(fontLinesOf({"Font = Serif", "Font size = 12"})->size, "12");  // both spacings read alike
    EXPECT_EQ(fontLinesOf({"Font = Serif", "Font size =twelve"})->size, "twelve");
    EXPECT_EQ(fontLinesOf({"Font = Only"})->size, "");
    EXPECT_FALSE(fontLinesOf({}).has_value());
}

TEST(EntryLine, SplitsIntoTrimmedColumns) {
    struct Case {
        const char* line;
        BookEntry entry;  // path, title, prfName
    } cases[] = {
        {"/b/x.txt-792ff-BK0.PRF-792ff-A Sample Book", {"/b/x.txt", "A Sample Book", "BK0.PRF"}},
        {" /b/x.txt -792ff- BK3.PRF -792ff-  Spaced Title  ", {"/b/x.txt", "Spaced Title", "BK3.PRF"}},
        {"/b/x.txt-792ff-BK1.PRF-792ff-Part one-792ff-Part two",
         {"/b/x.txt", "Part one-792ff-Part two", "BK1.PRF"}},
        {"/b/x.txt-792ff-BK2.PRF-792ff-", {"/b/x.txt", "", "BK2.PRF"}},
        {"/b/x.txt-792ff-BK2.PRF", {"/b/x.txt", "", "BK2.PRF"}},  // one separator: no title
        {"-792ff--792ff-", {"", "", ""}},
        {"  no separator  ", {"no separator", "", ""}},
        {"Title = a = b-792ff-BK4.PRF-792ff-t", {"Title = a = b", "t", "BK4.PRF"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitEntryLine(c.line), c.entry) << c.line;
}

TEST(EntryLine, BuiltUntrimmedAndReadBackTrimmed) {
    const BookEntry entry{"/b/x.txt", "  A -792ff- B  ", "BK7.PRF"};
    EXPECT_EQ(entryLine(entry), "/b/x.txt-792ff-BK7.PRF-792ff-  A -792ff- B  ");
    EXPECT_EQ(splitEntryLine(entryLine(entry)), (BookEntry{"/b/x.txt", "A -792ff- B", "BK7.PRF"}));
    // A line break in a column would start another line of the file.
    EXPECT_EQ(entryLine({"/b/x.txt", "two\nlines", "BK7.PRF"}), "/b/x.txt-792ff-BK7.PRF-792ff-two lines");
    EXPECT_TRUE(canStoreEntry(entry));
    EXPECT_FALSE(canStoreEntry({"/b/odd-792ff-name.txt", "t", "BK0.PRF"}));
    EXPECT_FALSE(canStoreEntry({"/b/line\nbreak.txt", "t", "BK0.PRF"}));
}

TEST(EntryLine, ColumnsThatWouldReadBackAsSomethingElseCannotBeStored) {
    // A column ending in "-792ff" runs into the separator after it: the line would split one
    // character early (found by the fuzz target on the path "-792ff").
    struct Case {
        BookEntry entry;  // path, title, prfName
        bool storable;
    } cases[] = {
        {{"-792ff", "", ""}, false},
        {{"/books/notes-792ff", "t", "BK0.PRF"}, false},
        {{"/books/a.txt", "t", "BK0.PRF-792ff"}, false},
        {{" /books/a.txt", "t", "BK0.PRF"}, false},  // blanks at either end are trimmed on reading
        {{"/books/a.txt", "t", "BK0.PRF "}, false},
        {{"/books/a-792f", "t", "BK0.PRF"}, true},
        {{"/books/a.txt-", "-792ff-t-792ff", "BK0.PRF"}, true},  // the title reads back whole
        {{"/books/a.txt", " t ", "BK0.PRF"}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canStoreEntry(c.entry), c.storable) << entryLine(c.entry).toStdString();
        if (c.storable) {
            const BookEntry back = splitEntryLine(entryLine(c.entry));
            EXPECT_EQ(back.path, c.entry.path);
            EXPECT_EQ(back.prfName, c.entry.prfName);
        }
    }
}

TEST(Shelf, EntriesBetweenTheFirstStartAndTheEndAfterIt) {
    const QStringList lines = {
        "End of book list.", "Font size =12", "books IN list:", kA, "", kB, "END OF BOOK LIST.", kA,
        "Books in list:"};
    const std::vector<BookEntry> shelf = shelfEntries(lines);
    ASSERT_EQ(shelf.size(), 2u);
    EXPECT_EQ(shelf[0], (BookEntry{"/books/a.txt", "A", "BK0.PRF"}));
    EXPECT_EQ(shelf[1], (BookEntry{"/books/b.txt", "B", "BK1.PRF"}));
    EXPECT_TRUE(shelfEntries(defaultBookListLines()).empty());
    EXPECT_TRUE(shelfEntries({" Books in list:", kA}).empty());  // no start line: no shelf
}

TEST(Shelf, NewEntryGoesBeforeTheEndAndNothingFollowsIt) {
    const QStringList lines = {
        "Font = F", "Font size =12", "Books in list:", kA, "end of book list.", "stray"};
    EXPECT_EQ(withNewEntry(lines, {"/books/b.txt", "B", "BK1.PRF"}),
              QStringList({"Font = F", "Font size =12", "Books in list:", kA, kB, "end of book list."}));
    EXPECT_EQ(withNewEntry(defaultBookListLines(), {"/books/a.txt", " A ", "BK0.PRF"}),
              QStringList({"Font = Default", "Font size = Default",
                           "Books in list:", "/books/a.txt-792ff-BK0.PRF-792ff- A ", "End of book list."}));
}

TEST(Shelf, RebuiltListKeepsTheHeadAndDropsWhatFollowsTheEnd) {
    const QStringList lines = {"Font = F", "Font size =12",     "Books in list:", kA,
                               kB,         "End of book list.", "stray"};
    EXPECT_EQ(withRebuiltList(lines, {{"/books/b.txt", "B", "BK1.PRF"}}),
              QStringList({"Font = F", "Font size =12", "Books in list:", kB, "End of book list."}));
    EXPECT_EQ(withRebuiltList(lines, {}),
              QStringList({"Font = F", "Font size =12", "Books in list:", "End of book list."}));
    // A line of the list that is no entry stays among the rows.
    EXPECT_EQ(withRebuiltList({"Books in list:", kA, "note", kB, "End of book list."},
                              {{"/books/b.txt", "B", "BK1.PRF"}}),
              QStringList({"Books in list:", kB, "note", "End of book list."}));
}

TEST(Shelf, TheEntryOfARowIsReplacedAtTheRowsPlace) {
    const QString kA2 = "/books/a2.txt-792ff-BK0.PRF-792ff-A again";
    const QStringList lines = {
        "Font = F", "Font size =12", "Books in list:", kA, "not an entry", kA2, kB, "End of book list.", kB};
    struct Case {
        const char* name;
        int row;
        BookEntry entry;
        std::optional<qsizetype> changed;  // the index of the line replaced; none: nothing written
    } cases[] = {
        {"the first row", 0, {"/books/a.txt", "New", "BK0.PRF"}, 3},
        // Two rows share a name: each replaces its own line, never the first that carries the name.
        {"a row that shares its name", 1, {"/books/a2.txt", "New", "BK0.PRF"}, 5},
        {"the last row", 2, {"/books/b.txt", "New", "BK1.PRF"}, 6},
        // The file changed since the shelf was read: the line there is another book's.
        {"another name at the place", 1, {"/books/a2.txt", "New", "BK1.PRF"}, std::nullopt},
        {"a name no line carries", 1, {"/books/a2.txt", "New", "BK9.PRF"}, std::nullopt},
        // The row moved since the shelf was read (a line added or taken out by hand): its own line is
        // found by its path and name where it stands now.
        {"the row's line at another place", 1, {"/books/a.txt", "New", "BK0.PRF"}, 3},
        {"the row's line past its place", 0, {"/books/b.txt", "New", "BK1.PRF"}, 6},
        {"the name in another letter case", 2, {"/books/b.txt", "New", "bk1.prf"}, std::nullopt},
        {"a row beyond the list", 3, {"/books/b.txt", "New", "BK1.PRF"}, 6},
        {"a row beyond the list, no line of it", 3, {"/books/c.txt", "New", "BK2.PRF"}, std::nullopt},
        {"no row", -1, {"/books/a.txt", "New", "BK0.PRF"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto out = withRowEntryReplaced(lines, c.row, c.entry);
        ASSERT_EQ(out.has_value(), c.changed.has_value()) << c.name;
        if (!out) continue;
        QStringList expected = lines;
        expected[*c.changed] = entryLine(c.entry);
        EXPECT_EQ(*out, expected) << c.name;
    }
    // No list, or an entry-like line outside it: no row.
    EXPECT_FALSE(withRowEntryReplaced({"Font = F", kA}, 0, {"/books/a.txt", "N", "BK0.PRF"}));
    EXPECT_FALSE(withRowEntryReplaced({"Books in list:", "End of book list.", kA}, 0,
                                      {"/books/a.txt", "N", "BK0.PRF"}));
}

TEST(Shelf, ALongTitleIsCutForShowingAndWrittenBackWhole) {
    const QString title = QString(3'000'000, u'T');
    const QString line = "/books/long.txt-792ff-BK0.PRF-792ff-  " + title + " ";
    const BookEntry entry = splitEntryLine(line);
    EXPECT_EQ(entry.title.size(), kShownTitleLength + 1);
    EXPECT_TRUE(entry.title.startsWith(QString(kShownTitleLength, u'T')));
    EXPECT_TRUE(entry.title.endsWith(QChar(0x2026)));
    EXPECT_EQ(entry.fullTitle(), title);
    EXPECT_EQ(entryLine(entry), "/books/long.txt-792ff-BK0.PRF-792ff-" + title);
    // Taking another book off the shelf rebuilds the list from the rows: the long title stays whole.
    const QStringList lines = {"Books in list:", kA, line, "End of book list."};
    const std::vector<BookEntry> shelf = shelfEntries(lines);
    ASSERT_EQ(shelf.size(), 2u);
    EXPECT_EQ(
        withRebuiltList(lines, {shelf[1]}),
        QStringList({"Books in list:", "/books/long.txt-792ff-BK0.PRF-792ff-" + title, "End of book list."}));

    // Up to the limit a title is shown whole; a cut never splits a surrogate pair.
    const QString exact(kShownTitleLength, u'x');
    EXPECT_EQ(shownTitle(exact), exact);
    EXPECT_TRUE(shelfEntry("/p", exact, "BK0.PRF").storedTitle.isEmpty());
    const QString clef = QString::fromUtf8("\xf0\x9d\x84\x9e");  // one character, two UTF-16 units
    const QString pairs = QString(kShownTitleLength - 1, u'x') + clef + clef;
    EXPECT_EQ(shownTitle(pairs), QString(kShownTitleLength - 1, u'x') + QChar(0x2026));
}

// Files that do not follow the layout: read without harm, and no writer loses a line of them.
TEST(Shelf, MalformedFilesLoseNoLineOnRewrite) {
    const QString junk = QString::fromUtf8("\xef\xbf\xbd\x01\x7f") + QChar(0) + "zz";
    struct Case {
        const char* name;
        QStringList lines;
        std::vector<BookEntry> shelf;
    } cases[] = {
        {"empty file", {}, {}},
        {"no markers", {"Font = F", "Font size =12", kA}, {}},
        {"list start only", {"Books in list:"}, {}},
        {"no end line",
         {"Font = F", "Font size =twelve", "Books in list:", kA},
         {{"/books/a.txt", "A", "BK0.PRF"}}},
        {"entry without separators",
         {"Font = F", "Font size =12", "Books in list:", "/books/plain.txt", kA, "End of book list."},
         {{"/books/a.txt", "A", "BK0.PRF"}}},
        {"entry with one separator",
         {"Font", "Books in list:", "/books/c.txt-792ff-BK2.PRF", "End of book list."},
         {{"/books/c.txt", "", "BK2.PRF"}}},
        {"binary junk", {junk, junk, "Books in list:", junk, "End of book list."}, {}},
    };
    const BookEntry added{"/books/new.txt", "New", "BK5.PRF"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shelfEntries(c.lines), c.shelf);
        // Adding keeps every line and adds the entry to the shelf.
        const QStringList added1 = withNewEntry(c.lines, added);
        EXPECT_TRUE(keepsInOrder(c.lines, added1));
        std::vector<BookEntry> expected = c.shelf;
        expected.push_back(added);
        EXPECT_EQ(shelfEntries(added1), expected);
        // Rebuilding from the shelf as read keeps every line too (entry lines in their rebuilt form).
        const QStringList rebuilt = withRebuiltList(c.lines, c.shelf);
        QStringList kept;
        for (const QString& line : c.lines)
            kept.append(isEntryLine(line) ? entryLine(splitEntryLine(line)) : line);
        EXPECT_TRUE(keepsInOrder(kept, rebuilt)) << rebuilt.join('|').toStdString();
        EXPECT_EQ(shelfEntries(rebuilt), c.shelf);
        // Saving the font keeps the lines after the font lines and every list line.
        const QStringList fonts = withFontLines(c.lines, "Serif", 12);
        EXPECT_TRUE(keepsInOrder(c.lines.mid(2), fonts));
        EXPECT_EQ(shelfEntries(fonts), c.shelf);
    }
}

TEST(Shelf, MissingBookListIsWrittenAsTheDefaultFile) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/Book.prf", temp = dir.path() + "/temp.tmp";
    const QByteArray defaults(
        "Font = Default\r\nFont size = Default\r\nBooks in list:\r\nEnd of book list.\r\n");
    BookListRead read = LoadBookList(path, temp);
    EXPECT_EQ(read.outcome, BookListRead::Outcome::Defaulted);
    EXPECT_TRUE(read.entries.empty());
    EXPECT_TRUE(read.write.error.isEmpty());
    EXPECT_EQ(readBytes(path), defaults);
    // An empty file counts as missing.
    writeBytes(path, QByteArray());
    EXPECT_EQ(LoadBookList(path, temp).outcome, BookListRead::Outcome::Defaulted);
    EXPECT_EQ(readBytes(path), defaults);
    writeBytes(path, ("Font = F\nFont size =12\nBooks in list:\n" + kA + "\nEnd of book list.\n").toUtf8());
    read = LoadBookList(path, temp);
    EXPECT_EQ(read.outcome, BookListRead::Outcome::Read);
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].prfName, "BK0.PRF");
    // Where the default file cannot be written, the reason is given, with the file that failed.
    read = LoadBookList(dir.path() + "/no/such/dir/Book.prf", temp);
    EXPECT_TRUE(read.entries.empty());
    EXPECT_FALSE(read.write.error.isEmpty());
    EXPECT_EQ(read.write.path, dir.path() + "/no/such/dir/Book.prf");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir(dir.path()).mkdir("temp.tmp"));
    read = LoadBookList(path, temp);
    EXPECT_TRUE(read.entries.empty());
    EXPECT_FALSE(read.write.error.isEmpty());
    EXPECT_EQ(read.write.path, temp);
    EXPECT_FALSE(QFile::exists(path));
}

// A Book.prf that is there but cannot be read may hold a shelf: it is never replaced by the default.
TEST(Shelf, AnUnreadableBookListIsNeverWrittenOver) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        bool needsNonRoot;
    } cases[] = {
        {"a directory", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p + "/inside")); }, false},
        {"a FIFO", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         false},
        // Write permission alone: the old reader took it for missing and wrote the default over it.
        {"no read permission",
         [](const QString& p) {
             writeBytes(p, crlf({"Font = F", "Font size =12", "Books in list:", kA, "End of book list."}));
             ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0200), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        if (c.needsNonRoot && ::geteuid() == 0) continue;  // root reads a file whatever its bits
        QTemporaryDir dir;
        const QString path = dir.path() + "/Book.prf", temp = dir.path() + "/temp.tmp";
        c.make(path);
        const QStringList before = entriesOf(dir.path());
        const BookListRead read = LoadBookList(path, temp);
        EXPECT_EQ(read.outcome, BookListRead::Outcome::Unreadable) << c.name;
        EXPECT_TRUE(read.entries.empty()) << c.name;
        EXPECT_EQ(entriesOf(dir.path()), before) << c.name;
        ::chmod(QFile::encodeName(path).constData(), 0600);
        if (c.needsNonRoot) {
            EXPECT_EQ(readBytes(path),
                      crlf({"Font = F", "Font size =12", "Books in list:", kA, "End of book list."}))
                << c.name;
        }
    }
}

}  // namespace
}  // namespace tomelet
