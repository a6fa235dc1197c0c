/*
 * Pins down how a book's preference file is built, read by line position and rewritten, and how a
 * free file name is picked for a new one. The line tests copy kNewFile, shift it with insert or
 * removeAt and pass it to the readers and writers, so their 0-based indexes depend on the order of
 * those edits. Words that withIndexWords stores are found again by indexWords through the marker
 * lines. The name tests work on real files in a temporary directory, where each step builds on the
 * files left by the one before.
 */
#include "core/shelf/book_prf_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tomelet {
namespace {

// Counted from 0, "Notes:" is at 7, "Notes End:" at 8, "Index words:" at 9 and "Index End:" at 10.
// The tests below insert and cut at these places.
const QStringList kNewFile = {"Title = A Sample Book",
                              "Author = ",
                              "Path = /reader/books/sample.txt",
                              "Preference File = BK0.PRF",
                              "Font = Times New Roman",
                              "FontSize = 12",
                              "Bookmark = 0",
                              "Notes:",
                              "Notes End:",
                              "Index words:",
                              "Index End:"};

TEST(BookPrf, NewFileHasItsElevenLines) {
    EXPECT_EQ(newBookPrfLines("A Sample Book", "/reader/books/sample.txt", "BK0.PRF", "Times New Roman", 12),
              kNewFile);
    const QStringList spaced = newBookPrfLines("  a = b  ", "/p", "BK1.PRF", "Serif", 8.25);
    EXPECT_EQ(spaced[0], "Title =   a = b  ");  // stored as typed
    // prfLineValue counts lines from 1, so this is spaced[0]. The value starts after the first "="
    // and is trimmed, which keeps the second "=".
    EXPECT_EQ(prfLineValue(spaced, 1), "a = b");
    EXPECT_EQ(spaced[5], "FontSize = 8.25");
    // A break left in the title would make twelve lines and move each later line off its position.
    EXPECT_EQ(newBookPrfLines("two\r\nlines", "/p", "BK1.PRF", "Serif", 8.25).size(), 11);
}

TEST(BookPrf, LinesByPositionAreSafeWhenShort) {
    const QStringList lines = {"Title = T", "Author"};
    EXPECT_EQ(prfLine(lines, 1), "Title = T");
    // A line without "=" is its own value.
    EXPECT_EQ(prfLineValue(lines, 2), "Author");
    EXPECT_EQ(prfLine(lines, 3), "");
    EXPECT_EQ(prfLineValue(lines, 8), "");
    EXPECT_EQ(prfLine(lines, 0), "");
    EXPECT_EQ(prfLine(lines, -1), "");
}

TEST(BookPrf, NotesBlockNeedsLineEightAndAnEnd) {
    const auto block = notesBlockOf(kNewFile);
    ASSERT_TRUE(block);
    // begin is the first line after "Notes:" and end is the index of "Notes End:", so equal values
    // mean an empty block.
    EXPECT_EQ(block->begin, 8);
    EXPECT_EQ(block->end, 8);
    QStringList shifted = kNewFile;
    // Without the bookmark line "Notes:" moves up to line seven. Both markers are still there, but
    // the block is looked for by position.
    shifted.removeAt(6);
    EXPECT_FALSE(notesBlockOf(shifted));
    QStringList noEnd = kNewFile;
    noEnd.removeAt(8);
    EXPECT_FALSE(notesBlockOf(noEnd));
    EXPECT_FALSE(notesBlockOf({}));
}

TEST(IndexBlock, WordsReadBetweenTheMarkers) {
    QStringList lines = kNewFile;
    // The words fill 10 to 12 and push "Index End:" to 13, so mid(0, 12) below cuts off "lantern"
    // and the end line.
    lines.insert(10, "harbour");
    lines.insert(11, "");
    lines.insert(12, "lantern");
    EXPECT_EQ(indexWords(lines), QStringList({"harbour", "", "lantern"}));
    EXPECT_TRUE(indexWords(kNewFile).isEmpty());
    // No end line: the words run to the end of the file; no start line: no words.
    EXPECT_EQ(indexWords(lines.mid(0, 12)), QStringList({"harbour", ""}));
    EXPECT_TRUE(indexWords(lines.mid(0, 9)).isEmpty());
    // "Index words:" as the last line gives nothing.
    EXPECT_TRUE(indexWords(lines.mid(0, 10)).isEmpty());
}

TEST(IndexBlock, ANoteLineReadingLikeTheStartIsNotTheIndex) {
    QStringList lines = kNewFile;
    lines.insert(8, "index words:");  // a note line of an old file
    lines.insert(9, "kept note");
    // The two note lines moved "Index words:" from 9 to 11, so 12 is the first place inside the
    // index block.
    lines.insert(12, "whale");
    EXPECT_EQ(indexWords(lines), QStringList({"whale"}));
    const auto out = withIndexWords(lines, {"Ahab"});
    ASSERT_TRUE(out);
    // The first twelve lines run through the real "Index words:", so the note lines come through
    // the save unchanged.
    EXPECT_EQ(out->mid(0, 12), lines.mid(0, 12));
    EXPECT_EQ(out->mid(12), QStringList({"Ahab", "Index End:"}));
}

TEST(IndexBlock, SavedWordsReplaceEverythingAfterTheStart) {
    QStringList lines = kNewFile;
    lines.insert(10, "old");
    lines.append("after the end");
    const auto out = withIndexWords(lines, {"Ahab", "whale"});
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, kNewFile.mid(0, 10) + QStringList({"Ahab", "whale", "Index End:"}));
    EXPECT_EQ(*withIndexWords(lines, {}), kNewFile);
    // A break inside a word becomes a blank, so one word stays one line.
    EXPECT_EQ(withIndexWords(lines, {"two\nwords"})->at(10), "two words");
}

TEST(IndexBlock, AFileWithoutTheBlockGetsItAppended) {
    const QStringList lines = kNewFile.mid(0, 9);
    const auto out = withIndexWords(lines, {"whale"});
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, lines + QStringList({"Index words:", "whale", "Index End:"}));
    EXPECT_EQ(indexWords(*out), QStringList({"whale"}));
    EXPECT_EQ(*withIndexWords({}, {"w"}), QStringList({"Index words:", "w", "Index End:"}));
}

TEST(IndexBlock, AWordEqualToAMarkerIsRefused) {
    // Markers match in any letter case, and those of other blocks count too. "Index\nEnd:" is
    // refused because its break would be stored as a blank, giving "Index End:".
    for (const char* word : {"Index End:", "index end:", "Notes End:", "Books in list:", "Index\nEnd:"}) {
        EXPECT_FALSE(canStoreIndexWord(word)) << word;
        // One refused word refuses the whole list; "whale" is not saved alone.
        EXPECT_FALSE(withIndexWords(kNewFile, {"whale", word})) << word;
    }
    EXPECT_TRUE(canStoreIndexWord(" Index End:"));
    EXPECT_TRUE(canStoreIndexWord(""));
}

class PrfDirTest : public ::testing::Test {
protected:
    // The ASSERT macros return from this helper only, so the calling test runs on after a failure
    // here.
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(m_dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QString prfDir() const { return m_dir.path() + "/"; }
    QTemporaryDir m_dir;
};

TEST_F(PrfDirTest, NextFreeNameIsTheLowestWithNothingThere) {
    EXPECT_EQ(NextFreePrfName(prfDir()), "BK0.PRF");
    write("BK0.PRF", "Title = a\r\n");
    write("BK2.PRF", "Title = c\r\n");
    // The gap between 0 and 2 is filled before the numbering goes on to 3.
    EXPECT_EQ(NextFreePrfName(prfDir()), "BK1.PRF");
    write("BK1.PRF", "Title = b\r\n");
    EXPECT_EQ(NextFreePrfName(prfDir()), "BK3.PRF");
    // Whatever stands there takes the number: an empty file, a directory, a link that leads nowhere.
    write("BK1.PRF", "");
    EXPECT_EQ(NextFreePrfName(prfDir()), "BK3.PRF");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("BK3.PRF"));
    ASSERT_TRUE(QFile::link(prfDir() + "nowhere", prfDir() + "BK4.PRF"));
    EXPECT_EQ(NextFreePrfName(prfDir()), "BK5.PRF");
    // The name's case on disk is exact: a lower-case file does not take the number.
    write("bk5.prf", "x");
    EXPECT_EQ(NextFreePrfName(prfDir()), "BK5.PRF");
}

TEST_F(PrfDirTest, NextFreeNameSkipsTheNamesOfTheShelf) {
    // A listed book whose file has gone keeps its number: a new book must not share it.
    EXPECT_EQ(NextFreePrfName(prfDir(), {"BK0.PRF"}), "BK1.PRF");
    // Names are matched in any letter case; names of other forms take nothing.
    EXPECT_EQ(NextFreePrfName(prfDir(), {"bk0.prf", " BK1.PRF", "../BK2.PRF", "BK1.PRF"}), "BK2.PRF");
    // Names on disk and names on the shelf are taken together: 0, 1 and 3 are listed and 2 is a
    // file, so 4 is the first free number.
    write("BK2.PRF", "x");
    EXPECT_EQ(NextFreePrfName(prfDir(), {"BK0.PRF", "BK1.PRF", "BK3.PRF"}), "BK4.PRF");
}

}  // namespace
}  // namespace tomelet
