/*
 * Runs the shelf's file operations against a real temporary directory: choosing a preference file
 * name, turning it into a path, and adding or removing a book together with its line in Book.prf.
 * The file tests put a starting state on disk through ShelfDir, call one function, then compare
 * the exact bytes left behind and the WriteResult. Write failures are provoked by a non-empty
 * directory standing where Book.prf should go. Together they pin what must hold on failure: no new
 * preference file after a failed add, no deleted one after a failed removal.
 */
#include "core/shelf/shelf_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/shell/files.h"
#include "core/test_files.h"

namespace tomelet {
namespace {

// The directory lives as long as this object, so a test, or one pass of a loop that declares it
// inside, starts with an empty shelf.
struct ShelfDir {
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.path() + "/" + name; }
    // Replaces whatever the file held. The file is closed when f goes out of scope, so the bytes
    // are on disk before the code under test looks. A failed ASSERT here leaves this helper alone;
    // the calling test carries on.
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A directory with something in it: nothing can be renamed over it.
    void block(const QString& name) const { ASSERT_TRUE(QDir(dir.path()).mkpath(name + "/inside")); }
};

TEST(BookPrfName, OnlyNamesTheShelfGivesCanBeDeleted) {
    // Letter case does not matter, but at least one digit must follow BK and the whole string must
    // match. The name with a trailing newline guards against a pattern whose end anchor also
    // matches before a final line break.
    struct Case {
        const char* name;
        bool ours;
    } cases[] = {
        {"BK0.PRF", true},      {"BK12.PRF", true},    {"bk3.prf", true},
        {"Book.prf", false},    {"LayOut.prf", false}, {"BK.PRF", false},
        {"BK1.PRF.txt", false}, {"../BK1.PRF", false}, {"x/BK1.PRF", false},
        {"BK1 .PRF", false},    {"", false},           {"BK1.PRF\n", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isBookPrfName(c.name), c.ours) << c.name;
}

TEST(BookPrfName, OnlyNamesTheShelfGivesHaveAPath) {
    // An accepted name keeps its own letter case in the path, so bk12.prf becomes /p/bk12.prf. A
    // refused one must give an empty string and not the bare directory, which a caller could
    // mistake for a target.
    struct Case {
        const char* name;
        const char* path;  // "" for no path
    } cases[] = {
        {"BK0.PRF", "/p/BK0.PRF"},
        {"bk12.prf", "/p/bk12.prf"},
        {"../../outside/plain.txt", ""},
        {"../BK1.PRF", ""},
        {"/etc/passwd", ""},
        {"Book.prf", ""},
        {"books/BK1.PRF", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(bookPrfPath("/p/", c.name), QString(c.path)) << c.name;
}

TEST(NewShelfPrfName, SkipsTheRowsTheBookListAndTheDirectory) {
    ShelfDir d;
    const QString dir = d.dir.path() + "/";
    // BK0 names a listed book whose file has gone, BK1 one in Book.prf read after the shelf was, BK2 is
    // on disk only.
    d.write("Book.prf", crlf({"Font = Serif", "Font size =12",
                              "Books in list:", "/b/x.txt-792ff-bk1.prf-792ff-X", "End of book list."}));
    // Neither the row nor Book.prf mentions this one, so the directory itself has to be looked at
    // to avoid it.
    d.write("BK2.PRF", "");
    // Numbers are tried from 0: the row holds BK0, Book.prf holds bk1.prf in lower case, the disk
    // holds BK2.PRF, so 3 is the first one free.
    EXPECT_EQ(newShelfPrfName(dir, d.path("Book.prf"), {{"/b/a.txt", "A", "BK0.PRF"}}), "BK3.PRF");
    // Without the row nothing claims 0, as Book.prf starts at bk1 and the disk at BK2.
    EXPECT_EQ(newShelfPrfName(dir, d.path("Book.prf"), {}), "BK0.PRF");
    // A Book.prf that cannot be read names nothing.
    ASSERT_TRUE(QFile::remove(d.path("Book.prf")));
    // A directory under that name exists but cannot be read as a list, so bk1.prf is no longer
    // claimed and 1 becomes free, while the row still holds 0.
    d.block("Book.prf");
    EXPECT_EQ(newShelfPrfName(dir, d.path("Book.prf"), {{"/b/a.txt", "A", "BK0.PRF"}}), "BK1.PRF");
}

TEST(AddShelfEntry, WritesTheNewFileAndAppendsTheEntry) {
    ShelfDir d;
    d.write("Book.prf", crlf({"Font = Serif", "Font size =12", "Books in list:",
                              "/b/a.txt-792ff-BK0.PRF-792ff-A", "End of book list.", "left behind"}));
    // The blanks around the title are deliberate: they must reach both files untrimmed, which is
    // why "Title = " is followed by two more blanks below.
    const BookEntry entry{"/b/new.txt", "  New  ", "BK1.PRF"};
    // The font and size given here belong to the new preference file; Book.prf keeps its own size
    // of 12.
    const WriteResult w =
        addShelfEntry(d.path("Book.prf"), d.path("temp.tmp"), d.path("BK1.PRF"), entry, "Serif", 9.75);
    ASSERT_FALSE(w.failed) << w.error.toStdString();
    // The new line goes before the end marker, and text after that marker is dropped by the
    // rewrite.
    EXPECT_EQ(readBytes(d.path("Book.prf")),
              crlf({"Font = Serif", "Font size =12", "Books in list:", "/b/a.txt-792ff-BK0.PRF-792ff-A",
                    "/b/new.txt-792ff-BK1.PRF-792ff-  New  ", "End of book list."}));
    EXPECT_EQ(readBytes(d.path("BK1.PRF")),
              crlf({"Title =   New  ", "Author = ", "Path = /b/new.txt", "Preference File = BK1.PRF",
                    "Font = Serif", "FontSize = 9.75", "Bookmark = 0",
                    "Notes:", "Notes End:", "Index words:", "Index End:"}));
    EXPECT_FALSE(QFile::exists(d.path("temp.tmp")));
}

TEST(AddShelfEntry, AMissingBookListIsTheDefaultOne) {
    ShelfDir d;
    const WriteResult w = addShelfEntry(d.path("Book.prf"), d.path("temp.tmp"), d.path("BK0.PRF"),
                                        {"/b/a.txt", "A", "BK0.PRF"}, "Serif", 12);
    ASSERT_FALSE(w.failed);
    // With no Book.prf the header lines say Default; the Serif and 12 passed in do not leak into
    // it.
    EXPECT_EQ(readBytes(d.path("Book.prf")), crlf({"Font = Default", "Font size = Default", "Books in list:",
                                                   "/b/a.txt-792ff-BK0.PRF-792ff-A", "End of book list."}));
}

TEST(AddShelfEntry, ABookListThatCannotBeWrittenLeavesNoNewFile) {
    ShelfDir d;
    d.block("Book.prf");
    const WriteResult w = addShelfEntry(d.path("Book.prf"), d.path("temp.tmp"), d.path("BK0.PRF"),
                                        {"/b/a.txt", "A", "BK0.PRF"}, "Serif", 12);
    EXPECT_TRUE(w.failed);
    // The error names the file the user knows, not temp.tmp.
    EXPECT_EQ(w.path, d.path("Book.prf"));
    EXPECT_FALSE(w.error.isEmpty());
    EXPECT_FALSE(QFile::exists(d.path("BK0.PRF")));
    EXPECT_FALSE(QFile::exists(d.path("temp.tmp")));
}

TEST(RemoveShelfEntry, TakesOutItsOwnLineThenDeletesTheFile) {
    ShelfDir d;
    d.write("Book.prf",
            crlf({"Font = Serif", "Font size =12", "Books in list:", "/b/a.txt-792ff-BK0.PRF-792ff-A",
                  "/b/b.txt-792ff-BK1.PRF-792ff- B ", "End of book list.", "left behind"}));
    d.write("BK0.PRF", "Title = A\r\n");
    d.write("BK1.PRF", "Title = B\r\n");
    // Row 0 with its path and preference file name identifies the line to take out.
    const WriteResult w = removeShelfEntry(d.path("Book.prf"), d.path("temp.tmp"), 0,
                                           {"/b/a.txt", "A", "BK0.PRF"}, d.path("BK0.PRF"));
    ASSERT_FALSE(w.failed);
    // The other book keeps the blanks around its title, and the text after the end marker goes.
    EXPECT_EQ(readBytes(d.path("Book.prf")), crlf({"Font = Serif", "Font size =12", "Books in list:",
                                                   "/b/b.txt-792ff-BK1.PRF-792ff- B ", "End of book list."}));
    EXPECT_FALSE(QFile::exists(d.path("BK0.PRF")));
    EXPECT_TRUE(QFile::exists(d.path("BK1.PRF")));
}

TEST(RemoveShelfEntry, NothingIsDeletedWhenTheBookListCannotBeWritten) {
    ShelfDir d;
    d.block("Book.prf");
    d.write("BK0.PRF", "Title = A\r\n");
    const WriteResult w = removeShelfEntry(d.path("Book.prf"), d.path("temp.tmp"), 0,
                                           {"/b/a.txt", "A", "BK0.PRF"}, d.path("BK0.PRF"));
    EXPECT_TRUE(w.failed);
    EXPECT_EQ(w.path, d.path("Book.prf"));
    // Had the file been deleted before the list was written, the list would still name a book
    // whose preferences are lost.
    EXPECT_EQ(readBytes(d.path("BK0.PRF")), QByteArray("Title = A\r\n"));
}

// Book.prf as it is on disk is what changes: entries added by hand since the shelf was read stay, and
// the row is found by its path and preference file name wherever it stands now.
TEST(RemoveShelfEntry, KeepsEntriesItDidNotMake) {
    // The last entry spells bk0.prf in lower case, yet must count as a user of BK0.PRF.
    const QString a = "/b/a.txt-792ff-BK0.PRF-792ff-A", b = "/b/b.txt-792ff-BK1.PRF-792ff-B",
                  hand = "/b/h.txt-792ff-BK5.PRF-792ff-By hand", shared = "/b/s.txt-792ff-bk0.prf-792ff-S";
    const QStringList head = {"Font = Serif", "Font size =12", "Books in list:"};
    struct Case {
        const char* name;
        QStringList list;  // the entries of Book.prf on disk
        // May be stale: in "the row moved up" it is 1 while the list has a single entry, so using
        // it unchecked would run past the end.
        int row;           // the row as the shelf read it
        BookEntry entry;   // the row
        QStringList left;  // the entries afterwards; the file unwritten when equal to `list`
        // Deletion depends on what the list still names, not on whether a line was removed: a row
        // already taken out by hand still loses its file, while one shared with another entry
        // keeps it.
        bool prfDeleted;
    } cases[] = {
        {"an entry appended by hand", {a, b, hand}, 0, {"/b/a.txt", "A", "BK0.PRF"}, {b, hand}, true},
        {"the row moved down", {hand, a, b}, 0, {"/b/a.txt", "A", "BK0.PRF"}, {hand, b}, true},
        {"the row moved up", {b}, 1, {"/b/b.txt", "B", "BK1.PRF"}, {}, true},
        {"the row taken out by hand", {b, hand}, 0, {"/b/a.txt", "A", "BK0.PRF"}, {b, hand}, true},
        {"a hand entry names the same file", {a, shared}, 0, {"/b/a.txt", "A", "BK0.PRF"}, {shared}, false},
    };
    for (const Case& c : cases) {
        ShelfDir d;
        d.write("Book.prf", crlf(head + c.list + QStringList{"End of book list."}));
        const QByteArray before = readBytes(d.path("Book.prf"));
        d.write(c.entry.prfName, "Title = X\r\n");
        const WriteResult w =
            removeShelfEntry(d.path("Book.prf"), d.path("temp.tmp"), c.row, c.entry, d.path(c.entry.prfName));
        ASSERT_FALSE(w.failed) << c.name;
        if (c.left == c.list)
            EXPECT_EQ(readBytes(d.path("Book.prf")), before) << c.name;
        else
            EXPECT_EQ(readBytes(d.path("Book.prf")), crlf(head + c.left + QStringList{"End of book list."}))
                << c.name;
        EXPECT_EQ(QFile::exists(d.path(c.entry.prfName)), !c.prfDeleted) << c.name;
    }
}

}  // namespace
}  // namespace tomelet
