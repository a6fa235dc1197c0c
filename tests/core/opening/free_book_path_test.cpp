#include "core/opening/free_book_path.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/test_files.h"

namespace tomelet {
namespace {

TEST(FreeBookPath, NumberedNames) {
    struct Case {
        const char* path;
        int n;
        const char* numbered;
    } cases[] = {
        {"/b/story.TXT", 2, "/b/story-2.TXT"},
        {"/b/My.Story.txt", 3, "/b/My.Story-3.txt"},  // only the last extension moves
        {"/b/README", 2, "/b/README-2"},
        {"/b.d/README", 2, "/b.d/README-2"},  // a dot of the folder is no extension
        {"/b/.profile", 2, "/b/-2.profile"},
    };
    for (const Case& c : cases) EXPECT_EQ(numberedPath(c.path, c.n), c.numbered) << c.path;
}

TEST(FreeBookPath, ADifferentBookIsNeverChosen) {
    QTemporaryDir dir;
    const QString books = dir.path() + "/";
    const QByteArray mine = "my book\r\n";
    const auto same = [&](const QString& p) { return fileHoldsBytes(p, mine); };

    // Nothing there: the name itself.
    EXPECT_EQ(freeBookPath(books + "story.TXT", same), books + "story.TXT");
    // The same bytes there: the file is this book already.
    writeBytes(books + "story.TXT", mine);
    EXPECT_EQ(freeBookPath(books + "story.TXT", same), books + "story.TXT");
    // Another book there, and another in story-2: the next free name.
    writeBytes(books + "story.TXT", "another book\r\n");
    writeBytes(books + "story-2.TXT", "a third\r\n");
    EXPECT_EQ(freeBookPath(books + "story.TXT", same), books + "story-3.TXT");
    // An empty file, a folder and a link to nothing all take their names.
    writeBytes(books + "story-3.TXT", "");
    ASSERT_TRUE(QDir(books).mkdir("story-4.TXT"));
    ASSERT_TRUE(QFile::link(books + "gone", books + "story-5.TXT"));
    EXPECT_EQ(freeBookPath(books + "story.TXT", same), books + "story-6.TXT");
    // A numbered name that holds this book is taken again rather than a new one made.
    writeBytes(books + "story-5.TXT-real", mine);
    QFile::remove(books + "story-5.TXT");
    ASSERT_TRUE(QFile::link(books + "story-5.TXT-real", books + "story-5.TXT"));
    EXPECT_EQ(freeBookPath(books + "story.TXT", same), books + "story-5.TXT");
}

TEST(FreeBookPath, ComparesFilesByTheirBytes) {
    QTemporaryDir dir;
    const QString a = dir.path() + "/a", b = dir.path() + "/b";
    QByteArray big(200000, 'x');
    writeBytes(a, big);
    writeBytes(b, big);
    EXPECT_TRUE(filesHoldSameBytes(a, b));
    EXPECT_TRUE(fileHoldsBytes(a, big));
    big[150000] = 'y';  // a difference beyond the first chunk
    writeBytes(b, big);
    EXPECT_FALSE(filesHoldSameBytes(a, b));
    EXPECT_FALSE(fileHoldsBytes(a, big));
    EXPECT_FALSE(filesHoldSameBytes(a, dir.path() + "/missing"));
    EXPECT_FALSE(filesHoldSameBytes(a, dir.path()));  // a folder is no file
    EXPECT_FALSE(fileHoldsBytes(dir.path() + "/missing", QByteArray()));
}

}  // namespace
}  // namespace tomelet
