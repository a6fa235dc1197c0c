#include "core/opening/book_file_size.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tomelet {
namespace {

// A file of `size` bytes that takes no room on the disk (sparse).
void makeSparse(const QString& path, qint64 size) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
}

TEST(BookFileSize, OnlyAFileBeyondTheLimitIsTooLarge) {
    EXPECT_EQ(kBookFileLimit, qint64(1073741824));
    QTemporaryDir dir;
    const QString root = dir.path() + "/";
    struct Case {
        const char* name;
        qint64 size;
        bool tooLarge;
    } cases[] = {
        {"small.txt", 100, false},
        {"limit.txt", kBookFileLimit, false},
        {"beyond.txt", kBookFileLimit + 1, true},
        {"huge.rtf", qint64(2) << 30, true},
    };
    for (const Case& c : cases) {
        makeSparse(root + c.name, c.size);
        EXPECT_EQ(bookFileTooLarge(root + c.name), c.tooLarge) << c.name;
    }
    // Through a link, the file it leads to.
    ASSERT_TRUE(QFile::link(root + "beyond.txt", root + "link.txt"));
    EXPECT_TRUE(bookFileTooLarge(root + "link.txt"));
    // What is no file is left to fail as it otherwise would.
    ASSERT_TRUE(QDir(root).mkdir("folder.txt"));
    EXPECT_FALSE(bookFileTooLarge(root + "folder.txt"));
    EXPECT_FALSE(bookFileTooLarge(root + "missing.txt"));
    EXPECT_FALSE(bookFileTooLarge(QString()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "fifo.txt").constData(), 0600), 0);
    EXPECT_FALSE(bookFileTooLarge(root + "fifo.txt"));
}

TEST(BookFileSize, TheMessageNamesTheFileAndItsSize) {
    QTemporaryDir dir;
    // A name with "%1" in it stays as written.
    const QString path = dir.path() + "/50%1 off %2.txt";
    makeSparse(path, kBookFileLimit + 5);
    EXPECT_EQ(bookFileTooLargeText(path),
              path +
                  " is too large to open as a book.\rIt holds 1073741829 bytes; Tomelet opens book files "
                  "of at most 1 GB (1073741824 bytes).");
}

}  // namespace
}  // namespace tomelet
