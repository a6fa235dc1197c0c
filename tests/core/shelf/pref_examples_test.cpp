// The two preference files written as the reader writes them, byte for byte.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/notes/bookmark.h"
#include "core/notes/notes_block.h"
#include "core/shelf/book_list_file.h"
#include "core/shelf/book_prf_file.h"
#include "core/shelf/rewrite_cycle.h"
#include "core/shell/files.h"

namespace tomelet {
namespace {

// Gives each test its own empty directory, in which the real read, change and write cycle runs.
// The tests compare raw bytes, because line endings, blanks around "=" and letter case are part of
// the format.
class PrfExamples : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }
    // A file that cannot be opened reads as empty, so a missing file shows up as a mismatch with
    // the expected bytes.
    QByteArray bytes(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // One step of the rewrite cycle; fails the test unless the file is written.
    void rewrite(const QString& name,
                 const std::function<std::optional<QStringList>(const QStringList&)>& change) {
        // The change gets the lines as they are on disk now and returns the full new list. An
        // empty optional would end in Refused, which fails here.
        const RewriteResult result = rewriteFileLines(path(name), path("temp.tmp"), change);
        ASSERT_EQ(result.outcome, RewriteOutcome::Written) << result.write.error.toStdString();
        EXPECT_FALSE(QFile::exists(path("temp.tmp")));
    }
    QTemporaryDir m_dir;
};

TEST_F(PrfExamples, BookListWithTwoBooks) {
    // The rewrite steps need a file to start from, so an empty shelf is written first.
    ASSERT_FALSE(
        replaceFileWithLines(path("Book.prf"), path("temp.tmp"), newBookListLines("Times New Roman", 12))
            .failed);
    // The braces fill path, title and prfName in that order, while the stored line puts the file
    // name before the title.
    rewrite("Book.prf", [](const QStringList& lines) {
        return withNewEntry(lines, {"/reader/books/sample.txt", "A Sample Book", "BK0.PRF"});
    });
    rewrite("Book.prf", [](const QStringList& lines) {
        return withNewEntry(lines, {"/texts/field.rtf", "Field Notes", "BK1.PRF"});
    });
    // The last line ends in CRLF as well. The size is written "=12" without a blank here, unlike
    // "FontSize = 12" in a book's own file.
    EXPECT_EQ(bytes("Book.prf"),
              "Font = Times New Roman\r\n"
              "Font size =12\r\n"
              "Books in list:\r\n"
              "/reader/books/sample.txt-792ff-BK0.PRF-792ff-A Sample Book\r\n"
              "/texts/field.rtf-792ff-BK1.PRF-792ff-Field Notes\r\n"
              "End of book list.\r\n");
    // Removing the first book rebuilds the list from the table that is left.
    rewrite("Book.prf", [](const QStringList& lines) {
        // The table comes from the same lines that are being rewritten, so the list is rebuilt
        // from what the file holds at that moment.
        std::vector<BookEntry> table = shelfEntries(lines);
        table.erase(table.begin());
        return withRebuiltList(lines, table);
    });
    EXPECT_EQ(bytes("Book.prf"),
              "Font = Times New Roman\r\nFont size =12\r\nBooks in list:\r\n"
              "/texts/field.rtf-792ff-BK1.PRF-792ff-Field Notes\r\nEnd of book list.\r\n");
}

// Runs the writers one after the other on one file. Each must leave the others' lines alone, so
// the single comparison at the end covers summary, bookmark and index together.
TEST_F(PrfExamples, BookPreferenceFileAsCreatedAndAfterNotesBookmarkAndIndex) {
    ASSERT_FALSE(replaceFileWithLines(path("BK0.PRF"), path("temp.tmp"),
                                      newBookPrfLines("A Sample Book", "/reader/books/sample.txt", "BK0.PRF",
                                                      "Times New Roman", 12))
                     .failed);
    const QByteArray created =
        "Title = A Sample Book\r\n"
        "Author = \r\n"
        "Path = /reader/books/sample.txt\r\n"
        "Preference File = BK0.PRF\r\n"
        "Font = Times New Roman\r\n"
        "FontSize = 12\r\n"
        "Bookmark = 0\r\n"
        "Notes:\r\n"
        "Notes End:\r\n"
        "Index words:\r\n"
        "Index End:\r\n";
    EXPECT_EQ(bytes("BK0.PRF"), created);
    EXPECT_EQ(readBookmarkFile(path("BK0.PRF")), 0);

    rewrite("BK0.PRF", [](const QStringList& lines) {
        // The edit carries title, font face and font size over from the lines just read, so that
        // only the author and the notes change.
        const SummaryInfo info = readSummary(lines);
        SummaryEdit edit{info.title,    "An Author", info.fontFace,
                         info.fontSize, false,       "First line of the note.\r\nSecond line of the note."};
        return withSummary(lines, edit);
    });
    // Placing a bookmark rewrites line seven as "BookMark = 950", with a capital M that the new
    // file's "Bookmark = 0" does not have. The reader has to accept both spellings.
    ASSERT_EQ(placeBookmark(path("BK0.PRF"), path("temp.tmp"), 950).outcome, RewriteOutcome::Written);
    rewrite("BK0.PRF", [](const QStringList& lines) {
        return withIndexWords(lines, {"harbour", "lantern"});
    });
    // The note text was split at its CRLF into two lines between the markers, and the two index
    // words stand one to a line.
    EXPECT_EQ(bytes("BK0.PRF"),
              "Title = A Sample Book\r\n"
              "Author = An Author\r\n"
              "Path = /reader/books/sample.txt\r\n"
              "Preference File = BK0.PRF\r\n"
              "Font = Times New Roman\r\n"
              "FontSize = 12\r\n"
              "BookMark = 950\r\n"
              "Notes:\r\n"
              "First line of the note.\r\n"
              "Second line of the note.\r\n"
              "Notes End:\r\n"
              "Index words:\r\n"
              "harbour\r\n"
              "lantern\r\n"
              "Index End:\r\n");
    EXPECT_EQ(readBookmarkFile(path("BK0.PRF")), 950);
    const auto lines = readTextLines(path("BK0.PRF"));
    ASSERT_TRUE(lines);
    // Reading joins the note lines with CRLF again and adds no break after the last, so the text
    // equals what was saved.
    EXPECT_EQ(readSummary(*lines).notes, "First line of the note.\r\nSecond line of the note.");
    EXPECT_EQ(indexWords(*lines), QStringList({"harbour", "lantern"}));
}

TEST_F(PrfExamples, AMixedEncodingFileKeepsEveryLineThroughARewrite) {
    // Written by hand in an editor that saved one note line in CP1252.
    QFile f(path("BK0.PRF"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The path literal is split after \xbc because the "c" of "cher" is a hex digit and would be
    // taken into the escape. In the note line \xe9 and \x96 are CP1252 for é and an en dash;
    // neither is valid UTF-8 there.
    f.write(
        "Title = \xd0\x92\xd0\xbe\xd0\xb9\xd0\xbd\xd0\xb0 \xd0\xb8 \xd0\xbc\xd0\xb8\xd1\x80\r\n"
        "Author = L\xc3\xa9on Tolsto\xc3\xaf\r\n"
        "Path = /b\xc3\xbc"
        "cher/krieg.txt\r\n"
        "Preference File = BK0.PRF\r\nFont = Serif\r\nFontSize = 12\r\nBookmark = 0\r\n"
        "Notes:\r\n"
        "Caf\xe9 in chapter 3 \x96 see p. 12\r\n"
        "\xe2\x80\x9cquoted\xe2\x80\x9d\r\n"
        "Notes End:\r\nIndex words:\r\nNat\xc3\xa1sha\r\nIndex End:\r\n");
    // Closing flushes the buffered bytes, which the rewrite below reads through another handle.
    f.close();
    ASSERT_EQ(placeBookmark(path("BK0.PRF"), path("temp.tmp"), 950).outcome, RewriteOutcome::Written);
    // Besides the bookmark, only the CP1252 line has new bytes: \xe9 became \xc3\xa9 and \x96
    // became \xe2\x80\x93. The UTF-8 lines are unchanged, so one odd line does not change how the
    // rest of the file is decoded.
    EXPECT_EQ(bytes("BK0.PRF"),
              "Title = \xd0\x92\xd0\xbe\xd0\xb9\xd0\xbd\xd0\xb0 \xd0\xb8 \xd0\xbc\xd0\xb8\xd1\x80\r\n"
              "Author = L\xc3\xa9on Tolsto\xc3\xaf\r\n"
              "Path = /b\xc3\xbc"
              "cher/krieg.txt\r\n"
              "Preference File = BK0.PRF\r\nFont = Serif\r\nFontSize = 12\r\nBookMark = 950\r\n"
              "Notes:\r\n"
              "Caf\xc3\xa9 in chapter 3 \xe2\x80\x93 see p. 12\r\n"
              "\xe2\x80\x9cquoted\xe2\x80\x9d\r\n"
              "Notes End:\r\nIndex words:\r\nNat\xc3\xa1sha\r\nIndex End:\r\n");
}

// The second note line reads like the end marker. Stored as it is, it would close the block early
// and leave "b" outside the notes, so withNotes gives no lines.
TEST_F(PrfExamples, ARefusedChangeWritesNothing) {
    ASSERT_FALSE(replaceFileWithLines(path("BK0.PRF"), path("temp.tmp"),
                                      newBookPrfLines("T", "/p", "BK0.PRF", "Serif", 12))
                     .failed);
    const QByteArray before = bytes("BK0.PRF");
    const RewriteResult result =
        rewriteFileLines(path("BK0.PRF"), path("temp.tmp"),
                         [](const QStringList& lines) { return withNotes(lines, "a\nNotes End:\nb"); });
    // Refused tells the caller that the change itself declined. The old file stays as it was, and
    // no temporary file is left behind.
    EXPECT_EQ(result.outcome, RewriteOutcome::Refused);
    EXPECT_EQ(bytes("BK0.PRF"), before);
    EXPECT_FALSE(QFile::exists(path("temp.tmp")));
}

}  // namespace
}  // namespace tomelet
