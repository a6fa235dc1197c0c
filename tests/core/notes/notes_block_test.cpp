/*
 * Tests how a book's preference file, held as a list of lines, is read and rewritten: its notes,
 * index, bookmark and summary fields. Cases start mostly from kNewFile, gain lines through
 * withLines, and then go through the readers or through writers such as withNotes and withSummary.
 * A writer returns an empty optional when it refuses, so the result is asserted before it is used.
 * Reading is lenient and shows what it can of a malformed file, while writing the notes demands an
 * intact block.
 */
#include "core/notes/notes_block.h"

#include <gtest/gtest.h>

#include "core/notes/bookmark.h"
#include "core/shelf/book_prf_file.h"

namespace tomelet {
namespace {

// Eleven lines: 0 to 6 are the key lines (title at 0, author at 1, bookmark at 6), then "Notes:"
// at 7, "Notes End:" at 8, "Index words:" at 9 and "Index End:" at 10. The fixed positions in the
// tests count on this, so a line inserted at 8 becomes the first note.
const QStringList kNewFile =
    newBookPrfLines("A Sample Book", "/reader/books/sample.txt", "BK0.PRF", "Serif", 12);

// Works on its own copy, so kNewFile stays unchanged. Line i goes in at at + i, which keeps the
// given order; at may equal the size, which appends.
QStringList withLines(QStringList lines, qsizetype at, const QStringList& inserted) {
    for (qsizetype i = 0; i < inserted.size(); ++i) lines.insert(at + i, inserted[i]);
    return lines;
}

TEST(Notes, ReadAsTheLinesBetweenTheMarkersJoinedWithCrLf) {
    EXPECT_EQ(noteText(kNewFile), "");
    EXPECT_TRUE(noteLines(kNewFile).isEmpty());
    const QStringList two = withLines(kNewFile, 8, {"First line.", "Second line."});
    EXPECT_EQ(noteText(two), "First line.\r\nSecond line.");
    // One empty note line and no note line differ as lists, yet both give the text "".
    EXPECT_EQ(noteLines(withLines(kNewFile, 8, {""})), QStringList({""}));
    EXPECT_EQ(noteText(withLines(kNewFile, 8, {""})), "");
    // The end line in any case; a marker with a blank is a note line.
    QStringList lower = withLines(kNewFile, 8, {"a", " Notes End:"});
    lower[10] = "NOTES END:";
    EXPECT_EQ(noteLines(lower), QStringList({"a", " Notes End:"}));
}

TEST(Notes, MalformedFilesShowEveryNoteLine) {
    // With a header line missing, "Notes:" stands at 6 and the notes still begin right after it;
    // with no start marker they begin at index 8. Without an end marker they run up to "Index
    // words:", or else to the end of the file.
    struct Case {
        const char* name;
        QStringList lines;
        QStringList notes;
    } cases[] = {
        {"a header line missing",
         {"Title = T", "Author = ", "Path = p", "Pref", "Font", "Bookmark = 3", "Notes:", "n1", "n2",
          "Notes End:", "Index words:"},
         {"n1", "n2"}},
        {"no end line", withLines(kNewFile.mid(0, 8), 8, {"n1", "Index words:", "w", "Index End:"}), {"n1"}},
        {"no end, no index", withLines(kNewFile.mid(0, 8), 8, {"n1", "n2"}), {"n1", "n2"}},
        {"no start line", {"a", "b", "c", "d", "e", "f", "g", "h", "n1", "Notes End:"}, {"n1"}},
        {"short", {"Title = T", "Author"}, {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(noteLines(c.lines), c.notes) << c.name;
}

// CR LF counts as one break, so n breaks give n + 1 lines, and a trailing break leaves an empty
// last line.
TEST(Notes, TextSplitsAtEveryLineBreak) {
    EXPECT_EQ(noteTextLines(""), QStringList({""}));
    EXPECT_EQ(noteTextLines("a\r\nb\nc\rd"), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(noteTextLines("a\r\n"), QStringList({"a", ""}));
    EXPECT_EQ(noteTextLines("\n\n"), QStringList({"", "", ""}));
}

TEST(Notes, WrittenBetweenTheMarkersAndReadBack) {
    QStringList lines = withLines(kNewFile, 8, {"old one", "old two", "old three"});
    // Three old notes push "Index words:" from 9 to 12, so 13 is the place of the first index
    // word.
    lines = withLines(lines, 13, {"whale"});
    const auto out = withNotes(lines, "First line.\nSecond line.");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->mid(0, 8), kNewFile.mid(0, 8));
    EXPECT_EQ(out->mid(8, 3), QStringList({"First line.", "Second line.", "Notes End:"}));
    EXPECT_EQ(out->mid(11),
              QStringList({"Index words:", "whale", "Index End:"}));  // the index block unchanged
    EXPECT_EQ(noteText(*out), "First line.\r\nSecond line.");
    // An empty note is one empty line, and reads back empty.
    const auto empty = withNotes(lines, "");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->mid(7, 3), QStringList({"Notes:", "", "Notes End:"}));
    EXPECT_EQ(noteText(*empty), "");
}

TEST(Notes, ALineThatEndsTheNotesOrMarksTheIndexOrABrokenBlockIsRefused) {
    struct Case {
        const char* text;
        const char* refused;
    } cases[] = {
        {"a\nNotes End:", "Notes End:"},
        {"notes end:", "notes end:"},
        {"a\r\nIndex words:\r\nb", "Index words:"},
        {"Notes:\nINDEX END:", "INDEX END:"},
    };
    // The refused line is reported as typed, and storable lines before it are passed over: in the
    // last case "Notes:" is skipped and "INDEX END:" comes back.
    for (const Case& c : cases) {
        EXPECT_FALSE(canStoreNoteText(c.text)) << c.text;
        EXPECT_EQ(unstorableNoteLine(c.text), QString(c.refused)) << c.text;
        EXPECT_FALSE(withNotes(kNewFile, c.text)) << c.text;
    }
    EXPECT_TRUE(canStoreNoteText("Notes End: and more\n Notes End:"));
    EXPECT_FALSE(unstorableNoteLine("Notes End: and more\n Notes End:"));
    QStringList noEnd = kNewFile;
    // Removes "Notes End:". noteLines would still show such a file, but a write is refused.
    noEnd.removeAt(8);
    EXPECT_FALSE(withNotes(noEnd, "x"));
    EXPECT_FALSE(withNotes(kNewFile.mid(0, 7), "x"));
    EXPECT_FALSE(withNotes({}, "x"));
}

// "Notes:" (a heading), "Books in list:" and "End of book list." are text in the notes: they read back
// as typed, and every later reader and writer of the file still finds the notes, the index and the
// bookmark where they were.
TEST(Notes, OtherMarkerLinesAreTextThatReadsBack) {
    const QStringList lines = withLines(kNewFile, 10, {"whale"});
    for (const char* text : {"Notes:", "NOTES:\nfirst point", "Books in list:\nEnd of book list.",
                             "Notes:\nnotes:\nBooks in list:\nEnd of book list.\nlast"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(canStoreNoteText(text));
        const auto out = withNotes(lines, text);
        ASSERT_TRUE(out);
        const QStringList typed = noteTextLines(text);
        EXPECT_EQ(out->mid(8, typed.size()), typed);
        ASSERT_TRUE(notesBlockOf(*out));
        // end is the index of the "Notes End:" line: two typed lines take 8 and 9, which gives 10.
        EXPECT_EQ(notesBlockOf(*out)->end, 8 + typed.size());
        EXPECT_EQ(noteLines(*out), typed);
        EXPECT_EQ(readSummary(*out).notes, typed.join("\r\n"));
        EXPECT_EQ(indexWords(*out), QStringList({"whale"}));
        // Saved again as shown, the file stays as it is.
        EXPECT_EQ(withNotes(*out, noteText(*out)), out);
        // The index and the bookmark are written without touching the notes.
        const auto indexed = withIndexWords(*out, {"Ahab", "whale"});
        ASSERT_TRUE(indexed);
        EXPECT_EQ(noteLines(*indexed), typed);
        EXPECT_EQ(indexWords(*indexed), QStringList({"Ahab", "whale"}));
        const auto marked = withBookmark(*out, 300);
        ASSERT_TRUE(marked);
        EXPECT_EQ(bookmarkValue(*marked), 300);
        EXPECT_EQ(noteLines(*marked), typed);
        EXPECT_EQ(marked->size(), out->size());
    }
}

TEST(Summary, ReadByPositionAndTheBookmarkLine) {
    QStringList lines = withLines(kNewFile, 8, {"n1", "n2"});
    lines[1] = "Author = An Author";
    lines[6] = "BookMark = 300";
    const SummaryInfo info = readSummary(lines);
    EXPECT_EQ(info.title, "A Sample Book");
    EXPECT_EQ(info.author, "An Author");
    EXPECT_EQ(info.fontFace, "Serif");
    EXPECT_EQ(info.fontSize, "12");
    EXPECT_EQ(info.bookmark, 300);
    EXPECT_EQ(info.notes, "n1\r\nn2");
    const SummaryInfo none = readSummary({});
    EXPECT_EQ(none.title, "");
    EXPECT_EQ(none.bookmark, 0);
}

TEST(Summary, SaveRewritesItsLinesAndKeepsTheRest) {
    QStringList lines = withLines(kNewFile, 8, {"old"});
    lines[6] = "BookMark = 300";
    lines = withLines(lines, 11, {"whale"});
    SummaryEdit edit;
    edit.title = "A Sample Book";
    edit.author = "An Author";
    edit.fontFace = "Serif";
    edit.fontSize = "12";
    edit.notes = "three\nline\nnote";
    const auto out = withSummary(lines, edit);
    ASSERT_TRUE(out);
    QStringList expected = kNewFile;
    expected[1] = "Author = An Author";
    expected[6] = "BookMark = 300";  // kept as it was, spelling and all
    expected = withLines(expected, 8, {"three", "line", "note"});
    expected = withLines(expected, 13, {"whale"});
    EXPECT_EQ(*out, expected);
    edit.clearBookmark = true;
    // A title must fill exactly one line. Its break becomes a blank, because a second line would
    // shift the lines that are read by position.
    edit.title = "two\nlines";
    const auto cleared = withSummary(lines, edit);
    ASSERT_TRUE(cleared);
    EXPECT_EQ((*cleared)[6], "Bookmark = 0");
    EXPECT_EQ((*cleared)[0], "Title = two lines");
    EXPECT_EQ(bookmarkValue(*cleared), 0);
    // Refused where the notes cannot be stored; nothing to write then.
    edit.notes = "Index End:";
    EXPECT_FALSE(withSummary(lines, edit));
    // Empty notes can be stored, so this refusal comes from the missing end marker alone.
    EXPECT_FALSE(withSummary(kNewFile.mid(0, 8), SummaryEdit{}));
}

TEST(Summary, AMarkerAmongTheKeyLinesIsNeverOverwritten) {
    // Found by the fuzz target: saving rewrote line 2, a marker, and so brought the line "BOOKMARK=3"
    // into the key lines: the stored bookmark changed from 0 to 3.
    const QStringList lines = {"", "Books in list:", "k", "", "", "", "BOOKMARK=3", "Notes:", "notes end:"};
    // The notes markers at 7 and 8 are in order; it is the marker at 1 that rules out a write. The
    // "BOOKMARK=3" behind that marker does not count as the bookmark, hence 0.
    ASSERT_EQ(bookmarkValue(lines), 0);
    EXPECT_FALSE(notesBlockOf(lines));
    EXPECT_FALSE(withNotes(lines, "n"));
    EXPECT_FALSE(withSummary(lines, SummaryEdit{"T", "A", "F", "12", false, "n"}));
    EXPECT_TRUE(noteLines(lines).isEmpty());  // still read for display
}

TEST(Summary, ClearingLeavesLineSevenAloneWhenTheBookmarkLineIsElsewhere) {
    QStringList lines = kNewFile;
    lines[6] = "Comment = keep me";
    // The bookmark line is found by its key, here at 2. Zeroing index 6 by position would destroy
    // an unrelated line.
    lines[2] = "Bookmark = 77";
    SummaryEdit edit;
    edit.clearBookmark = true;
    const auto out = withSummary(lines, edit);
    ASSERT_TRUE(out);
    EXPECT_EQ((*out)[6], "Comment = keep me");
    EXPECT_EQ((*out)[2], "Bookmark = 0");
}

}  // namespace
}  // namespace tomelet
