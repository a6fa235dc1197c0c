#include "core/opening/copy_move_offer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>

#include "core/shell/file_system_calls.h"
#include "core/test_files.h"

namespace tomelet {
namespace {

ino_t inodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

TEST(CopyMoveOffer, WhetherAFileLiesInTheBookDirectory) {
    struct Case {
        const char* path;
        bool inside;
    } cases[] = {
        {"/prog/books/story.txt", true},
        {"/Prog/BOOKS/story.txt", false},  // another folder: letter case counts
        {"/prog/Books/story.txt", false},
        {"/prog/books/books", true},  // a file named like its folder
        {"/prog/books/sub/story.txt", false},
        {"/prog/story.txt", false},
        {"/prog/books", false},  // the name of the folder is no folder
        {"/prog/bookshelf/story.txt", false},
        {"story.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(liesInBookDir(c.path, "/prog/books/"), c.inside) << c.path;
    EXPECT_EQ(directoryOf("/t/Story/Story"), "/t/Story/");
}

// A folder reached through a symbolic link is the folder it leads to.
TEST(CopyMoveOffer, AFolderReachedThroughALinkIsTheBookDirectory) {
    QTemporaryDir dir;
    const QString root = dir.path() + "/";
    ASSERT_TRUE(QDir(root).mkpath("prog/books/sub"));
    ASSERT_TRUE(QDir(root).mkpath("texts"));
    ASSERT_TRUE(QFile::link(root + "prog", root + "alias"));              // ln -s prog alias
    ASSERT_TRUE(QFile::link(root + "prog/books", root + "shelf"));        // a link to the book directory
    ASSERT_TRUE(QFile::link("books", root + "prog/relative"));            // a relative one, inside
    ASSERT_TRUE(QFile::link(root + "alias/books/", root + "twice"));      // through two links
    ASSERT_TRUE(QFile::link(root + "texts", root + "prog/books/texts"));  // leads out of it again
    const QString bookDir = root + "prog/books/";
    struct Case {
        const char* path;
        bool inside;
    } cases[] = {
        {"alias/books/novel.txt", true},
        {"shelf/novel.txt", true},
        {"prog/relative/novel.txt", true},
        {"twice/novel.txt", true},
        {"prog/books/../books/novel.txt", true},
        {"alias/books/sub/novel.txt", false},
        {"alias/novel.txt", false},
        {"prog/books/texts/novel.txt", false},
        {"texts/novel.txt", false},
        {"gone/books/novel.txt", false},  // a folder that does not exist is compared by its name
    };
    for (const Case& c : cases) EXPECT_EQ(liesInBookDir(root + c.path, bookDir), c.inside) << c.path;
    // The book directory itself named through the link.
    EXPECT_TRUE(liesInBookDir(bookDir + "novel.txt", root + "alias/books/"));
    // In another letter case: another folder, whether it exists or not.
    EXPECT_FALSE(liesInBookDir(root + "PROG/Books/novel.txt", bookDir));
    ASSERT_TRUE(QDir(root).mkpath("prog/BOOKS"));
    EXPECT_FALSE(liesInBookDir(root + "prog/BOOKS/novel.txt", bookDir));
}

TEST(CopyMoveOffer, TheNameInTheBookDirectory) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"/t/story.txt", "story.TXT"},
        {"/t/README", "README.TXT"},                // no extension
        {"/t/My.Story.v2.rtf", "My.Story.v2.RTF"},  // several dots: only the last extension changes
        {"/t/novel.RtF", "novel.RTF"},
        {"/t/ends.", "ends."},
        {"/t.d/plain", "plain.TXT"},  // a dot in the directory is not the file's
    };
    for (const Case& c : cases) EXPECT_EQ(bookDirPath(c.path, "/b/"), QString("/b/") + c.name) << c.path;
}

class CopyMoveFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("texts"));
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("books"));
        writeBytes(source(), m_text);
    }
    QString texts() const { return m_dir.path() + "/texts/"; }
    QString books() const { return m_dir.path() + "/books/"; }
    QString source() const { return texts() + "My.Story.txt"; }
    QString target() const { return books() + "My.Story.TXT"; }

    QTemporaryDir m_dir;
    const QByteArray m_text = QByteArray("Call me Ishmael.\r\n").repeated(5000);
};

TEST_F(CopyMoveFiles, CopyMoveAndLeave) {
    struct Case {
        CopyMoveChoice choice;
        int result;
        bool copied;
        bool originalKept;
    } cases[] = {
        {CopyMoveChoice::Move, MovedIntoBookDir, true, false},
        {CopyMoveChoice::Copy, CopiedIntoBookDir, true, true},
        {CopyMoveChoice::Leave, NothingCopiedOrMoved, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.choice));
        QFile::remove(target());
        writeBytes(source(), m_text);
        const CopyMoveOutcome outcome = copyOrMoveIntoBookDir(source(), books(), c.choice);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_FALSE(outcome.copy.failed);
        EXPECT_EQ(outcome.newPath, c.copied ? target() : source());
        EXPECT_EQ(entriesOf(books()), c.copied ? QStringList{"My.Story.TXT"} : QStringList{});
        if (c.copied) {
            EXPECT_EQ(readBytes(target()), m_text);
        }
        EXPECT_EQ(QFile::exists(source()), c.originalKept);
        if (c.originalKept) {
            EXPECT_EQ(readBytes(source()), m_text);
        }
    }
}

// Another book of the same name in the book directory is never replaced: the file gets the next free
// numbered name. A file there that holds the same bytes is this book already and is taken as it is.
TEST_F(CopyMoveFiles, AnotherBookOfTheSameNameIsKept) {
    const QByteArray other = QByteArray("an older, longer book of the same name\r\n").repeated(9000);
    struct Case {
        const char* what;
        CopyMoveChoice choice;
        QStringList standing;  // what stands in the book directory before: name, and its bytes below
        bool sameBytesIn2;     // My.Story-2.TXT holds this book
        QString opened;
        int result;
    } cases[] = {
        {"copy over another book",
         CopyMoveChoice::Copy,
         {"My.Story.TXT"},
         false,
         "My.Story-2.TXT",
         CopiedIntoBookDir},
        {"move over another book",
         CopyMoveChoice::Move,
         {"My.Story.TXT"},
         false,
         "My.Story-2.TXT",
         MovedIntoBookDir},
        {"two others",
         CopyMoveChoice::Copy,
         {"My.Story.TXT", "My.Story-2.TXT"},
         false,
         "My.Story-3.TXT",
         CopiedIntoBookDir},
        {"a folder of that name",
         CopyMoveChoice::Copy,
         {"My.Story.TXT/"},
         false,
         "My.Story-2.TXT",
         CopiedIntoBookDir},
        {"the same book, numbered",
         CopyMoveChoice::Move,
         {"My.Story.TXT", "My.Story-2.TXT"},
         true,
         "My.Story-2.TXT",
         MovedIntoBookDir},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(books()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(books()));
        writeBytes(source(), m_text);
        for (const QString& name : c.standing) {
            if (name.endsWith('/')) {
                ASSERT_TRUE(QDir(books()).mkdir(name));
            } else {
                writeBytes(books() + name, name == "My.Story-2.TXT" && c.sameBytesIn2 ? m_text : other);
            }
        }
        const CopyMoveOutcome outcome = copyOrMoveIntoBookDir(source(), books(), c.choice);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_FALSE(outcome.copy.failed);
        EXPECT_EQ(outcome.newPath, books() + c.opened);
        EXPECT_EQ(readBytes(books() + c.opened), m_text);
        QStringList expected = c.standing;
        for (QString& name : expected) name.remove('/');
        if (!expected.contains(c.opened)) expected.append(c.opened);
        expected.sort();
        EXPECT_EQ(entriesOf(books()), expected);
        for (const QString& name : c.standing) {
            if (name == c.opened || name.endsWith('/')) continue;
            EXPECT_EQ(readBytes(books() + name), other) << name.toStdString();
        }
        EXPECT_EQ(QFile::exists(source()), c.choice == CopyMoveChoice::Copy);
    }
}

// The same book already under its own name: nothing is written, the file there is opened.
TEST_F(CopyMoveFiles, TheSameBookUnderItsNameIsTakenAsItIs) {
    for (const CopyMoveChoice choice : {CopyMoveChoice::Copy, CopyMoveChoice::Move}) {
        SCOPED_TRACE(int(choice));
        writeBytes(source(), m_text);
        writeBytes(target(), m_text);
        // A copy written over it would be a new file (a new inode); the one taken as it is stays.
        const ino_t inode = inodeOf(target());
        ASSERT_NE(inode, ino_t(0));
        const CopyMoveOutcome outcome = copyOrMoveIntoBookDir(source(), books(), choice);
        EXPECT_EQ(outcome.result, choice == CopyMoveChoice::Copy ? CopiedIntoBookDir : MovedIntoBookDir);
        EXPECT_EQ(outcome.newPath, target());
        EXPECT_EQ(entriesOf(books()), QStringList{"My.Story.TXT"});
        EXPECT_EQ(inodeOf(target()), inode);
        EXPECT_EQ(readBytes(target()), m_text);
        EXPECT_EQ(QFile::exists(source()), choice == CopyMoveChoice::Copy);
        QFile::remove(target());
    }
}

// A move whose original cannot be deleted is a copy: the original stays, and the answer says so.
TEST_F(CopyMoveFiles, AMoveWhoseDeleteFailsIsACopy) {
    struct Case {
        const char* what;
        std::function<QString()> undeletable;  // "" when it cannot be made here
    } cases[] = {
        {"an original in a read-only directory",
         [&] {
             QFile::setPermissions(texts(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             return ::access(QFile::encodeName(texts()).constData(), W_OK) == 0 ? QString() : source();
         }},
        // A file system where nobody, root included, deletes anything.
        {"an original in /proc",
         [] { return QFile::exists("/proc/self/status") ? QString("/proc/self/status") : QString(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString original = c.undeletable();
        if (original.isEmpty()) {
            std::printf("skipped (%s): this process may delete it anyway (it runs as root)\n", c.what);
            continue;
        }
        const QString inBooks = bookDirPath(original, books());
        const CopyMoveOutcome outcome = copyOrMoveIntoBookDir(original, books(), CopyMoveChoice::Move);
        EXPECT_EQ(outcome.result, CopiedIntoBookDir);
        EXPECT_FALSE(outcome.copy.failed);
        EXPECT_TRUE(outcome.originalKept);
        EXPECT_FALSE(outcome.deleteError.isEmpty());
        EXPECT_EQ(outcome.newPath, inBooks);
        EXPECT_TRUE(QFile::exists(original));
        EXPECT_FALSE(readBytes(inBooks).isEmpty());
    }
    QFile::setPermissions(texts(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A move that deletes its original says nothing of a kept one.
    const CopyMoveOutcome moved = copyOrMoveIntoBookDir(source(), books(), CopyMoveChoice::Move);
    EXPECT_EQ(moved.result, MovedIntoBookDir);
    EXPECT_FALSE(moved.originalKept);
    EXPECT_TRUE(moved.deleteError.isEmpty());
    EXPECT_FALSE(QFile::exists(source()));
}

TEST_F(CopyMoveFiles, ACopyThatFailsDeletesNothingAndSaysWhy) {
    writeBytes(m_dir.path() + "/plain-file", "not a directory");
    ASSERT_TRUE(QDir(texts()).mkdir("folder.txt"));
    struct Case {
        const char* what;
        QString original;
        QString bookDir;
    } cases[] = {
        {"the books directory is a file", source(), m_dir.path() + "/plain-file/"},
        {"there is no books directory", source(), m_dir.path() + "/absent/"},
        {"the original is missing", texts() + "gone.txt", books()},
        {"the original is a directory", texts() + "folder.txt", books()},
        {"the original fails while it is read", "/proc/self/mem", books()},
    };
    for (const Case& c : cases) {
        for (const CopyMoveChoice choice : {CopyMoveChoice::Copy, CopyMoveChoice::Move}) {
            SCOPED_TRACE(std::string(c.what) + (choice == CopyMoveChoice::Move ? ", move" : ", copy"));
            const bool existed = QFile::exists(c.original);
            const CopyMoveOutcome outcome = copyOrMoveIntoBookDir(c.original, c.bookDir, choice);
            EXPECT_TRUE(outcome.copy.failed);
            EXPECT_FALSE(outcome.copy.error.isEmpty());
            EXPECT_EQ(outcome.result, NothingCopiedOrMoved);
            EXPECT_EQ(outcome.newPath, c.original);
            EXPECT_EQ(QFile::exists(c.original), existed);
            EXPECT_TRUE(entriesOf(books()).isEmpty());  // no copy, and no scratch file either
        }
    }
    EXPECT_EQ(readBytes(source()), m_text);
    EXPECT_EQ(readBytes(m_dir.path() + "/plain-file"), "not a directory");
}

// A copy or a move onto a full disk says so in the words of every other write, and deletes nothing.
TEST_F(CopyMoveFiles, AFullDiskIsToldAndDeletesNothing) {
    for (const CopyMoveChoice choice : {CopyMoveChoice::Copy, CopyMoveChoice::Move}) {
        SCOPED_TRACE(choice == CopyMoveChoice::Move ? "move" : "copy");
        fileSystemCalls().write = [](int, const void*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        const CopyMoveOutcome outcome = copyOrMoveIntoBookDir(source(), books(), choice);
        useRealFileSystemCalls();
        EXPECT_TRUE(outcome.copy.failed);
        EXPECT_EQ(outcome.copy.error, "The disk is full.");
        EXPECT_EQ(outcome.result, NothingCopiedOrMoved);
        EXPECT_EQ(outcome.newPath, source());
        EXPECT_EQ(readBytes(source()), m_text);
        EXPECT_TRUE(entriesOf(books()).isEmpty());
    }
}

TEST_F(CopyMoveFiles, AFailedCopyLeavesTheBookOfThatNameAsItWas) {
    const QByteArray older = "the book already in the directory\r\n";
    writeBytes(books() + "gone.TXT", older);
    const CopyMoveOutcome outcome =
        copyOrMoveIntoBookDir(texts() + "gone.txt", books(), CopyMoveChoice::Copy);
    EXPECT_TRUE(outcome.copy.failed);
    EXPECT_EQ(readBytes(books() + "gone.TXT"), older);
    EXPECT_EQ(entriesOf(books()), QStringList{"gone.TXT"});
}

// Through a link to the book directory, or a link to one of its books, the file to copy and the copy
// are one file: a move must not delete it, nor rename it.
TEST_F(CopyMoveFiles, AFileThatIsItsOwnCopyIsKept) {
    ASSERT_TRUE(QFile::link(books(), m_dir.path() + "/linked"));
    ASSERT_TRUE(QFile::link(m_dir.path(), m_dir.path() + "/alias"));
    writeBytes(books() + "Tale.TXT", m_text);
    writeBytes(books() + "novel.txt", m_text);
    ASSERT_TRUE(QFile::link(books() + "Tale.TXT", texts() + "Tale.txt"));
    for (const QString& path :
         {m_dir.path() + "/linked/Tale.TXT", m_dir.path() + "/alias/books/novel.txt", texts() + "Tale.txt"}) {
        for (const CopyMoveChoice choice : {CopyMoveChoice::Move, CopyMoveChoice::Copy}) {
            SCOPED_TRACE(path.toStdString() + (choice == CopyMoveChoice::Move ? ", move" : ", copy"));
            const CopyMoveOutcome outcome = copyOrMoveIntoBookDir(path, books(), choice);
            EXPECT_EQ(outcome.result, NothingCopiedOrMoved);
            EXPECT_FALSE(outcome.copy.failed);
            EXPECT_EQ(outcome.newPath, path);
            EXPECT_EQ(entriesOf(books()), (QStringList{"novel.txt", "Tale.TXT"}));
            EXPECT_EQ(readBytes(books() + "Tale.TXT"), m_text);
            EXPECT_EQ(readBytes(books() + "novel.txt"), m_text);
            EXPECT_TRUE(QFileInfo(texts() + "Tale.txt").isSymLink());
        }
    }
}

}  // namespace
}  // namespace tomelet
