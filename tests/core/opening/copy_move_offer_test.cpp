#include "core/opening/copy_move_offer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "core/test_files.h"

namespace tomelet {
namespace {

TEST(CopyMoveOffer, WhetherAFileLiesInTheBookDirectory) {
    struct Case {
        const char* path;
        bool inside;
    } cases[] = {
        {"/prog/books/story.txt", true},
        {"/Prog/BOOKS/story.txt", true},  // any letter case
        {"/prog/books/books", true},      // a file named like its folder
        {"/prog/books/sub/story.txt", false},
        {"/prog/story.txt", false},
        {"/prog/books", false},  // the name of the folder is no folder
        {"/prog/bookshelf/story.txt", false},
        {"story.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(liesInBookDir(c.path, "/prog/books/"), c.inside) << c.path;
    EXPECT_EQ(directoryOf("/t/Story/Story"), "/t/Story/");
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
        EXPECT_FALSE(outcome.copyFailed);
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

TEST_F(CopyMoveFiles, ACopyReplacesAFileOfTheSameName) {
    writeBytes(target(), QByteArray("an older, longer book of the same name\r\n").repeated(9000));
    for (const CopyMoveChoice choice : {CopyMoveChoice::Copy, CopyMoveChoice::Move}) {
        const CopyMoveOutcome outcome = copyOrMoveIntoBookDir(source(), books(), choice);
        EXPECT_EQ(outcome.newPath, target());
        EXPECT_EQ(readBytes(target()), m_text);
        EXPECT_EQ(entriesOf(books()), QStringList{"My.Story.TXT"});
    }
}

// A move whose original cannot be deleted still answers "moved", and the original stays.
TEST_F(CopyMoveFiles, AMoveWhoseDeleteFailsStillAnswersMoved) {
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
            std::printf("skipped (%s): this process may delete it anyway\n", c.what);
            continue;
        }
        const QString inBooks = bookDirPath(original, books());
        const CopyMoveOutcome outcome = copyOrMoveIntoBookDir(original, books(), CopyMoveChoice::Move);
        EXPECT_EQ(outcome.result, MovedIntoBookDir);
        EXPECT_FALSE(outcome.copyFailed);
        EXPECT_EQ(outcome.newPath, inBooks);
        EXPECT_TRUE(QFile::exists(original));
        EXPECT_FALSE(readBytes(inBooks).isEmpty());
    }
    QFile::setPermissions(texts(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
            EXPECT_TRUE(outcome.copyFailed);
            EXPECT_FALSE(outcome.error.isEmpty());
            EXPECT_EQ(outcome.result, NothingCopiedOrMoved);
            EXPECT_EQ(outcome.newPath, c.original);
            EXPECT_EQ(QFile::exists(c.original), existed);
            EXPECT_TRUE(entriesOf(books()).isEmpty());  // no copy, and no scratch file either
        }
    }
    EXPECT_EQ(readBytes(source()), m_text);
    EXPECT_EQ(readBytes(m_dir.path() + "/plain-file"), "not a directory");
}

TEST_F(CopyMoveFiles, AFailedCopyLeavesTheBookOfThatNameAsItWas) {
    const QByteArray older = "the book already in the directory\r\n";
    writeBytes(books() + "gone.TXT", older);
    const CopyMoveOutcome outcome =
        copyOrMoveIntoBookDir(texts() + "gone.txt", books(), CopyMoveChoice::Copy);
    EXPECT_TRUE(outcome.copyFailed);
    EXPECT_EQ(readBytes(books() + "gone.TXT"), older);
    EXPECT_EQ(entriesOf(books()), QStringList{"gone.TXT"});
}

// Through a link to the book directory the file to copy and the copy are one file: a move must not
// delete it.
TEST_F(CopyMoveFiles, AFileThatIsItsOwnCopyIsKept) {
    ASSERT_TRUE(QFile::link(books(), m_dir.path() + "/linked"));
    writeBytes(books() + "Tale.TXT", m_text);
    for (const CopyMoveChoice choice : {CopyMoveChoice::Move, CopyMoveChoice::Copy}) {
        const QString viaLink = m_dir.path() + "/linked/Tale.TXT";
        ASSERT_FALSE(liesInBookDir(viaLink, books()));
        const CopyMoveOutcome outcome = copyOrMoveIntoBookDir(viaLink, books(), choice);
        EXPECT_EQ(outcome.result, NothingCopiedOrMoved);
        EXPECT_FALSE(outcome.copyFailed);
        EXPECT_EQ(outcome.newPath, viaLink);
        EXPECT_EQ(readBytes(books() + "Tale.TXT"), m_text);
    }
}

}  // namespace
}  // namespace tomelet
