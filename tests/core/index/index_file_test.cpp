/*
 * Checks how a book's index words are stored in its preference file and read back. Each test
 * writes exact bytes, CRLF line ends included, into a temporary directory, then saves or loads and
 * compares the result. Saving stores the word part of each entry without its pages, so loaded
 * entries have none, and the last test runs them through IndexUpdate to get page numbers again.
 */
#include "core/index/index_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/index/index_entry.h"
#include "core/index/index_update.h"
#include "core/shelf/book_prf_file.h"
#include "core/shell/files.h"
#include "default_locale.h"
#include "qt_printers.h"

namespace tomelet {
namespace {

class IndexFile : public ::testing::Test {
protected:
    QString prf() const { return m_dir.path() + "/BK0.PRF"; }
    QString temp() const { return m_dir.path() + "/temp.tmp"; }
    // Opening with WriteOnly truncates, so a later call in the same test starts from an empty
    // file. The file is closed on return, which flushes the bytes before the code under test reads
    // them. A failed assertion here leaves only this helper; the test goes on.
    void write(const QByteArray& bytes) const {
        QFile file(prf());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing file and an empty one both come back as empty bytes, so a test that must tell them
    // apart asks QFile::exists.
    QByteArray bytes() const {
        QFile file(prf());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    RewriteOutcome save(const QStringList& entries) const {
        return saveIndexEntries(prf(), temp(), entries).outcome;
    }

    // These lines must come through a save byte for byte. The notes section is closed at the end,
    // so whatever a test appends lies outside it.
    static constexpr const char* kHead =
        "Title = Moby Dick\r\nAuthor = Melville\r\nPath = /books/moby.txt\r\nPreference File = BK0.PRF\r\n"
        "Font = Serif\r\nFontSize = 12\r\nBookmark = 950\r\nNotes:\r\nCall me Ishmael.\r\nNotes End:\r\n";

    // GoogleTest builds a new fixture for each test, so each gets its own directory, removed with
    // its files afterwards.
    QTemporaryDir m_dir;
};

TEST_F(IndexFile, SavesTheWordsInListOrderAfterTheLinesBeforeTheBlock) {
    write(QByteArray(kHead) + "Index words:\r\nsquid\r\nIndex End:\r\n");
    EXPECT_EQ(save({"Ahab - 5-6", "whale - 3"}), RewriteOutcome::Written);
    EXPECT_EQ(bytes(), QByteArray(kHead) + "Index words:\r\nAhab\r\nwhale\r\nIndex End:\r\n");
    EXPECT_FALSE(QFile::exists(temp()));

    // The whole word part of a word with a hyphen or a separator in it.
    EXPECT_EQ(save({"war - peace - 1", "well-known - 2-4"}), RewriteOutcome::Written);
    EXPECT_EQ(bytes(), QByteArray(kHead) + "Index words:\r\nwar - peace\r\nwell-known\r\nIndex End:\r\n");

    // After Remove All.
    EXPECT_EQ(save({}), RewriteOutcome::Written);
    // Both markers stay, with nothing between them.
    EXPECT_EQ(bytes(), QByteArray(kHead) + "Index words:\r\nIndex End:\r\n");
}

TEST_F(IndexFile, WhatFollowedTheOldBlockIsNotCarriedOver) {
    write(QByteArray(kHead) + "INDEX WORDS:\r\nsquid\r\nindex end:\r\nstray line\r\n");
    EXPECT_EQ(save({"whale - 3"}), RewriteOutcome::Written);
    // The opening marker is matched ignoring case and kept as it stood, while the end line is
    // written anew: "index end:" becomes "Index End:".
    EXPECT_EQ(bytes(), QByteArray(kHead) + "INDEX WORDS:\r\nwhale\r\nIndex End:\r\n");
}

TEST_F(IndexFile, AFileWithoutTheBlockGetsItAtItsEnd) {
    write(QByteArray(kHead) + "Bookmark note\r\n");
    EXPECT_EQ(save({"whale - 3"}), RewriteOutcome::Written);
    EXPECT_EQ(bytes(), QByteArray(kHead) + "Bookmark note\r\nIndex words:\r\nwhale\r\nIndex End:\r\n");
    EXPECT_EQ(readIndexEntries(prf()), QStringList({"whale - "}));  // and loading finds it
}

TEST_F(IndexFile, ANoteLineReadingLikeTheMarkerIsNotTheBlock) {
    write(
        "Title = T\r\nAuthor = \r\nPath = /t.txt\r\nPreference File = BK0.PRF\r\nFont = Serif\r\n"
        "FontSize = 12\r\nBookmark = 0\r\nNotes:\r\nIndex words:\r\nNotes End:\r\nIndex words:\r\nIndex "
        "End:\r\n");
    EXPECT_EQ(save({"whale - 3"}), RewriteOutcome::Written);
    // The first "Index words:" is a note; taking it for the block would cut off "Notes End:".
    EXPECT_TRUE(
        bytes().endsWith("Notes:\r\nIndex words:\r\nNotes End:\r\nIndex words:\r\nwhale\r\nIndex End:\r\n"));
}

TEST_F(IndexFile, NothingIsWrittenToAMissingFileOrForAMarkerWord) {
    EXPECT_EQ(save({"whale - 3"}), RewriteOutcome::Missing);
    EXPECT_FALSE(QFile::exists(prf()));
    const QByteArray before = QByteArray(kHead) + "Index words:\r\nwhale\r\nIndex End:\r\n";
    write(before);
    // One marker word refuses the whole list, "whale" included. Stored as a line, "Index End:"
    // would close the block early on loading.
    EXPECT_EQ(save({"Index End: - 3", "whale - 3"}), RewriteOutcome::Refused);
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(QFile::exists(temp()));
}

TEST_F(IndexFile, LoadsTheStoredWordsAsEntriesWithoutPages) {
    const testing::DefaultLocale english(testing::DefaultLocale::usEnglish());
    // The "\xC3\x89" literal is split before "chkino" because c is a hex digit and would be read
    // as part of the escape.
    struct Case {
        QByteArray block;
        std::optional<QStringList> entries;
    } cases[] = {
        {"Index words:\r\nwhale\r\nsquid\r\nIndex End:\r\n", QStringList{"squid - ", "whale - "}},
        {"Index words:\r\nwhale\r\n\r\nAhab\r\n", QStringList{" - ", "Ahab - ", "whale - "}},  // no end line
        {"Index words:\r\nIndex End:\r\n", QStringList{}},
        {"Index words:\r\n", QStringList{}},  // the marker is the last line
        {"", QStringList{}},                  // no block at all
        {"index words:\r\nwell-known\r\nINDEX END:\r\nafter\r\n", QStringList{"well-known - "}},
        // In the order of the language; words equal but for their case as they were stored.
        {"Index words:\r\nthe\r\n\xC3\x89"
         "chkino\r\nWhale\r\nAhab\r\nwhale\r\nIndex End:\r\n",
         QStringList{"Ahab - ", "\u00C9chkino - ", "the - ", "Whale - ", "whale - "}},
    };
    for (const Case& c : cases) {
        write(QByteArray(kHead) + c.block);
        EXPECT_EQ(readIndexEntries(prf()), c.entries) << c.block.toStdString();
    }
    // An empty file gives no list at all, unlike a file with its head lines but no block, which
    // gives an empty list.
    write("");
    EXPECT_EQ(readIndexEntries(prf()), std::nullopt);  // not readable: nothing loaded
    EXPECT_EQ(readIndexEntries(m_dir.path() + "/BK9.PRF"), std::nullopt);
}

// A listed book opens: its words are loaded and their pages computed for the layout; a word that
// is no longer in the book gives one not-found message and is gone, but stays stored until the next
// save.
TEST_F(IndexFile, LoadingWithALostWord) {
    write(QByteArray(kHead) + "Index words:\r\nwhale\r\nsquid\r\nIndex End:\r\n");
    const std::optional<QStringList> loaded = readIndexEntries(prf());
    ASSERT_TRUE(loaded);
    const std::vector<QString> pages = {"\r\nthe whale\r\n\r\n   1", "\r\nthe sea\r\n\r\n   2",
                                        "\r\nWhale\r\n\r\n   3"};
    IndexUpdate update(pages, *loaded);
    update.searchAll();
    QStringList lost;
    // "whale" is on pages 1 and 3, matched ignoring case; the pages are not consecutive, hence "1,
    // 3" and not "1-3".
    EXPECT_EQ(entriesAfterUpdate(*loaded, update.outcomes(), &lost), QStringList({"whale - 1, 3"}));
    EXPECT_EQ(lost, QStringList({"squid"}));
    EXPECT_TRUE(bytes().contains("squid"));
}

}  // namespace
}  // namespace tomelet
