// Replacing a preference file through temp.tmp: what stands at temp.tmp, links, permission bits,
// syncing, and what a failed write tells.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <vector>

#include "core/shelf/rewrite_cycle.h"
#include "core/shell/file_system_calls.h"
#include "core/shell/files.h"
#include "core/test_files.h"

namespace tomelet {
namespace {

// kNewBytes is these lines as they must stand on disk, each ended by CR LF, the last one too.
const QStringList kNewLines = {"Font = Serif", "Font size =12", "Books in list:", "End of book list."};
const QByteArray kNewBytes = "Font = Serif\r\nFont size =12\r\nBooks in list:\r\nEnd of book list.\r\n";
// Differs from kNewBytes in the first two lines, so reading the file tells which version stands
// there.
const QByteArray kOldBytes = "Font = Old\r\nFont size =9\r\nBooks in list:\r\nEnd of book list.\r\n";

// Each test gets a directory of its own in which Book.prf, the file replaced, and temp.tmp, the
// scratch file, lie side by side.
class ReplaceFile : public ::testing::Test {
protected:
    // The replaced calls are shared by the whole process. A test that stops at a failed ASSERT
    // skips its own reset, and without this one its failing calls would reach the next test.
    void TearDown() override { useRealFileSystemCalls(); }
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }
    QString book() const { return path("Book.prf"); }
    QString temp() const { return path("temp.tmp"); }
    // Follows links, so for a link it gives the bits of the target. A file that cannot be examined
    // gives 0, which is also what a file without any bits gives.
    static mode_t mode(const QString& p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    static void setMode(const QString& p, mode_t m) {
        // A failed ASSERT leaves only this helper; the calling test goes on, marked as failed.
        ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), m), 0) << p.toStdString();
    }
    // Looks at the link itself, so a link to nothing counts as well.
    static bool isLink(const QString& p) { return QFileInfo(p).isSymLink(); }
    // Replaces Book.prf, expecting a failure for `file` whose reason holds `reason`; Book.prf keeps
    // its old bytes.
    void expectFailure(const QString& file, const QString& reason) {
        const WriteResult write = replaceFileWithLines(book(), temp(), kNewLines);
        EXPECT_TRUE(write.failed);
        EXPECT_EQ(write.path, file);
        // Case is ignored and a part is enough, so callers can pass a fragment such as "folder".
        EXPECT_TRUE(write.error.contains(reason, Qt::CaseInsensitive)) << write.error.toStdString();
        EXPECT_EQ(readBytes(book()), kOldBytes);
    }

    QTemporaryDir m_dir;
};

TEST_F(ReplaceFile, WritesCrLfLinesAndLeavesNoScratchFile) {
    writeBytes(book(), "old\n");
    // The three lines test plain text, a letter outside ASCII, which must arrive as its two UTF-8
    // bytes, and an empty last line, which still gets its own CR LF.
    ASSERT_FALSE(
        replaceFileWithLines(book(), temp(), {"Font = X", QString::fromUtf8("\xc3\xa9"), ""}).failed);
    EXPECT_EQ(readBytes(book()), QByteArray("Font = X\r\n\xc3\xa9\r\n\r\n"));
    EXPECT_FALSE(QFile::exists(temp()));
    // A new file gets the usual permission bits.
    ASSERT_FALSE(replaceFileWithLines(path("New.prf"), temp(), {"x"}).failed);
    // The umask can only be read by setting it, so it is set to 0 and put back at once. With a
    // umask of 022 the new file must have 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mode(path("New.prf")), 0666u & ~mask);
}

// --- temp.tmp is created new, never opened where something already stands --------------------------

TEST_F(ReplaceFile, AScratchFileThatIsALinkAFolderOrAFifoIsRefusedAndLeftAlone) {
    writeBytes(book(), kOldBytes);
    writeBytes(path("victim"), "victim\r\n");
    const struct {
        const char* what;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"link to another file", [&] { QFile::link(path("victim"), temp()); }, "symbolic link"},
        {"link to nothing", [&] { QFile::link(path("created-through-link"), temp()); }, "symbolic link"},
        {"folder", [&] { QDir(m_dir.path()).mkdir("temp.tmp"); }, "folder"},
        {"FIFO", [&] { ::mkfifo(QFile::encodeName(temp()).constData(), 0600); }, "not an ordinary file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        expectFailure(temp(), c.reason);
        EXPECT_EQ(readBytes(path("victim")), "victim\r\n");
        // Opening a link to nothing with the create flag would make the file it points to, so the
        // absence of that file shows that the link was not followed.
        EXPECT_FALSE(QFile::exists(path("created-through-link")));
        // exists() follows links and is false for a link to nothing, hence the second test.
        EXPECT_TRUE(QFileInfo(temp()).exists() || isLink(temp()));  // left as it was
        // Clear it away for the next case.
        if (QFileInfo(temp()).isDir() && !isLink(temp()))
            QDir(temp()).removeRecursively();
        else
            ::unlink(QFile::encodeName(temp()).constData());
    }
}

TEST_F(ReplaceFile, AStaleScratchFileIsRemovedFirstEvenWhenItSharesAnotherFilesData) {
    writeBytes(book(), kOldBytes);
    writeBytes(path("victim"), "victim\r\n");
    // A regular temp.tmp left by a crash, or planted as a hard link to another file: writing into it
    // would change that file.
    ASSERT_EQ(::link(QFile::encodeName(path("victim")).constData(), QFile::encodeName(temp()).constData()),
              0);
    // Removing temp.tmp takes away one of two names; the data lives on under victim. The temp.tmp
    // made next is a new file, so the new lines cannot reach victim.
    const WriteResult write = replaceFileWithLines(book(), temp(), kNewLines);
    ASSERT_FALSE(write.failed) << write.error.toStdString();
    EXPECT_EQ(readBytes(book()), kNewBytes);
    EXPECT_EQ(readBytes(path("victim")), "victim\r\n");
    EXPECT_FALSE(QFile::exists(temp()));
}

// --- the file replaced keeps what it was ---------------------------------------------------------

TEST_F(ReplaceFile, KeepsThePermissionBitsOfTheOldFile) {
    // Each mode has the owner's write bit, because a file without any write bit is refused, as
    // RefusesAFileTheUserMayNotWrite checks.
    for (const mode_t m : {0600, 0640, 0604, 0660, 0755}) {
        // The trace shows the mode in decimal: 0640 appears as 416.
        SCOPED_TRACE(m);
        writeBytes(book(), kOldBytes);
        setMode(book(), m);
        const WriteResult write = replaceFileWithLines(book(), temp(), kNewLines);
        ASSERT_FALSE(write.failed) << write.error.toStdString();
        EXPECT_EQ(readBytes(book()), kNewBytes);
        EXPECT_EQ(mode(book()), m);
    }
}

TEST_F(ReplaceFile, WritesThroughALinkToItsTargetAndKeepsTheLink) {
    QDir(m_dir.path()).mkdir("synced");
    const struct {
        const char* what;
        // Where the new lines must arrive, whatever the number of links on the way.
        QString target;
        QStringList links;  // links[0] is Book.prf; each points to the next, the last to the target
        // If false, nothing stands at the target beforehand: the write has to make the file there,
        // and there are no old permission bits to compare.
        bool targetExists;
    } cases[] = {
        {"relative link", path("synced/Book.prf"), {"synced/Book.prf"}, true},
        {"absolute link", path("synced/Book.prf"), {path("synced/Book.prf")}, true},
        {"link to a link", path("synced/Book.prf"), {"second-link", "synced/Book.prf"}, true},
        {"link to a file not yet there", path("synced/New.prf"), {"synced/New.prf"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share the folder synced, so what an earlier case left at this target goes
        // first.
        QFile::remove(c.target);
        if (c.targetExists) {
            writeBytes(c.target, kOldBytes);
            setMode(c.target, 0640);
        }
        QStringList names = {"Book.prf"};
        // Names the links to make: Book.prf, then every entry of links but the last, which is the
        // target. For {"second-link", "synced/Book.prf"} the names are Book.prf and second-link;
        // Book.prf then points to second-link, and second-link to synced/Book.prf.
        if (c.links.size() > 1) names.append(c.links.mid(0, c.links.size() - 1));
        for (qsizetype i = 0; i < names.size(); ++i) {
            ::unlink(QFile::encodeName(path(names[i])).constData());
            // symlink() fails where a name is taken, hence the unlink before it. It stores the
            // text as given, so a relative link is resolved from the folder the link lies in.
            ASSERT_EQ(::symlink(QFile::encodeName(c.links[i]).constData(),
                                QFile::encodeName(path(names[i])).constData()),
                      0);
        }
        const WriteResult write = replaceFileWithLines(book(), temp(), kNewLines);
        ASSERT_FALSE(write.failed) << write.error.toStdString();
        // A rename onto the link's own name would have put an ordinary file in its place.
        for (const QString& name : names) EXPECT_TRUE(isLink(path(name))) << name.toStdString();
        EXPECT_EQ(readBytes(c.target), kNewBytes);
        if (c.targetExists) {
            EXPECT_EQ(mode(c.target), 0640u);
        }
        EXPECT_FALSE(QFile::exists(temp()));
    }
}

TEST_F(ReplaceFile, WritesThroughALinkToAnotherFileSystem) {
    // temp.tmp cannot be renamed across file systems; the lines must still arrive whole.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/tomelet-test-XXXXXX"));
    struct stat here {
    }, there{};
    // The device numbers decide: if both directories are on one file system, a plain rename would
    // do and the test would show nothing, so it is skipped.
    if (!elsewhere.isValid() || ::stat(QFile::encodeName(m_dir.path()).constData(), &here) != 0 ||
        ::stat(QFile::encodeName(elsewhere.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    const QString target = elsewhere.path() + "/Book.prf";
    writeBytes(target, kOldBytes);
    setMode(target, 0600);
    ASSERT_TRUE(QFile::link(target, book()));
    const WriteResult write = replaceFileWithLines(book(), temp(), kNewLines);
    ASSERT_FALSE(write.failed) << write.error.toStdString();
    EXPECT_TRUE(isLink(book()));
    EXPECT_EQ(readBytes(target), kNewBytes);
    EXPECT_EQ(mode(target), 0600u);
    EXPECT_FALSE(QFile::exists(temp()));
    // Hidden entries are listed too, so that a helper file with a leading dot left beside the
    // target is also noticed.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Book.prf"});
}

TEST_F(ReplaceFile, RefusesAFileTheUserMayNotWrite) {
    // No write bit at all: refused even for root, who could write it.
    writeBytes(book(), kOldBytes);
    setMode(book(), 0444);
    // The failure names Book.prf and not temp.tmp, since the protected file is the one the user
    // can do something about.
    expectFailure(book(), "write-protected");
    EXPECT_EQ(mode(book()), 0444u);
    EXPECT_FALSE(QFile::exists(temp()));
    // Through a link: the target is the file that is protected.
    QDir(m_dir.path()).mkdir("synced");
    writeBytes(path("synced/Other.prf"), "other\r\n");
    // The bits are set after the content, as an ordinary user could not write the file afterwards.
    setMode(path("synced/Other.prf"), 0400);
    ASSERT_TRUE(QFile::link(path("synced/Other.prf"), path("Link.prf")));
    const WriteResult write = replaceFileWithLines(path("Link.prf"), temp(), kNewLines);
    EXPECT_TRUE(write.failed);
    // The path told is the link's target, not the link that was passed in.
    EXPECT_EQ(write.path, path("synced/Other.prf"));
    EXPECT_EQ(readBytes(path("synced/Other.prf")), "other\r\n");
    EXPECT_TRUE(isLink(path("Link.prf")));
    // The same refusal comes back through the rewrite cycle.
    const RewriteResult result = rewriteFileLines(book(), temp(), [](const QStringList& lines) {
        // Adds a line, so the cycle has a change to write and meets the refusal.
        return std::optional<QStringList>(lines + QStringList{"x"});
    });
    EXPECT_EQ(result.outcome, RewriteOutcome::Failed);
    EXPECT_EQ(result.write.path, book());
    EXPECT_EQ(readBytes(book()), kOldBytes);
}

TEST_F(ReplaceFile, AFailureWithoutAScratchPathNamesTheFileItself) {
    // No scratch file to name: the message names the file being written, never an empty path.
    writeBytes(book(), kOldBytes);
    const WriteResult write = replaceFileWithLines(book(), QString(), kNewLines);
    EXPECT_TRUE(write.failed);
    EXPECT_EQ(write.path, book());
    // The wording is left open here; there only has to be a reason.
    EXPECT_FALSE(write.error.isEmpty());
    EXPECT_EQ(readBytes(book()), kOldBytes);
}

TEST_F(ReplaceFile, RefusesToReplaceSomethingThatIsNoFile) {
    QDir(m_dir.path()).mkdir("Book.prf");
    const WriteResult write = replaceFileWithLines(book(), temp(), kNewLines);
    EXPECT_TRUE(write.failed);
    EXPECT_EQ(write.path, book());
    EXPECT_TRUE(write.error.contains("folder")) << write.error.toStdString();
    EXPECT_TRUE(QFileInfo(book()).isDir());
    // A refusal must not leave the new lines lying in temp.tmp.
    EXPECT_FALSE(QFile::exists(temp()));
}

// --- a power cut after the rename keeps the new file ------------------------------------------------

struct Synced {
    // Device and inode together identify a directory by whatever path it was opened, and a
    // descriptor is all that the sync call gets.
    dev_t device;
    ino_t inode;
    QByteArray targetBytes;  // what the file held at the moment of the sync
};
// watchingFsync gets nothing but a descriptor, so the test and the function share these two
// variables: the test sets g_watched and clears g_synced before each write, and reads g_synced
// afterwards.
std::vector<Synced> g_synced;
QString g_watched;

// Stands in for fsync: notes each sync of a directory along with what the watched file holds at
// that moment, then makes the real call and passes on its result. Syncs of ordinary files are not
// noted.
int watchingFsync(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        QFile f(g_watched);
        // The content tells the order of steps: old bytes mean that the directory was synced
        // before the rename, new bytes that it was synced after. A file that cannot be opened is
        // noted as empty.
        g_synced.push_back({st.st_dev, st.st_ino, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray()});
    }
    return ::fsync(fd);
}

TEST_F(ReplaceFile, SyncsTheDirectoryOfTheFileAfterTheRename) {
    QDir(m_dir.path()).mkdir("synced");
    writeBytes(path("synced/Book.prf"), kOldBytes);
    for (const QString& name : {QString("Book.prf"), QString("Link.prf")}) {
        SCOPED_TRACE(name.toStdString());
        const bool viaLink = name == "Link.prf";
        if (viaLink) {
            ASSERT_TRUE(QFile::link(path("synced/Book.prf"), path(name)));
        }
        // Through the link, the directory that matters is the target's, synced, and not the one
        // the link lies in.
        const QString file = viaLink ? path("synced/Book.prf") : path(name);
        // Both rounds start from the old bytes, so that new bytes in a note can only come from
        // this write.
        writeBytes(file, kOldBytes);
        g_synced.clear();
        g_watched = file;
        fileSystemCalls().fsync = watchingFsync;
        ASSERT_FALSE(replaceFileWithLines(path(name), temp(), kNewLines).failed);
        useRealFileSystemCalls();
        struct stat dir {};
        ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &dir), 0);
        bool syncedAfterRename = false;
        // One matching sync is enough. Syncs of other directories, or of this one before the
        // rename, neither help nor harm.
        for (const Synced& s : g_synced)
            syncedAfterRename |=
                s.device == dir.st_dev && s.inode == dir.st_ino && s.targetBytes == kNewBytes;
        EXPECT_TRUE(syncedAfterRename);
    }
}

// --- a failed write says which file and why, in plain words ----------------------------------------

int g_failWith = 0;
// Takes 4 bytes a call while more than 4 are offered, then fails with g_failWith. A buffer of 10
// bytes goes out as 4 and 4, and the last 2 meet the error. The caller must therefore carry on
// after a short write to come to the failure at all.
ssize_t failingWrite(int fd, const void* data, size_t size) {
    // Some bytes get through first, as when a disk fills up during the write.
    if (size > 4) return ::write(fd, data, 4);
    errno = g_failWith;
    return -1;
}
int failingFsync(int fd) {
    struct stat st {};
    // Only ordinary files fail. The sync of a directory goes through, so the error falls on the
    // flush of the written data.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        errno = g_failWith;
        return -1;
    }
    return ::fsync(fd);
}
// Fails without touching either name, so the old file still stands and the scratch file is left
// for the caller to clear away.
int failingRename(const char*, const char*) {
    errno = g_failWith;
    return -1;
}

TEST_F(ReplaceFile, AFailedWriteNamesTheFileThatFailedAndSaysWhy) {
    enum Failing { Write, Sync, Rename };
    const struct {
        const char* what;
        Failing step;
        int error;
        // Writing and flushing work on temp.tmp, so their failures name it; a failed rename is
        // told of Book.prf, the file that could not be replaced.
        bool failsOnTemp;
        const char* reason;
    } cases[] = {
        {"disk full while writing", Write, ENOSPC, true, "The disk is full"},
        {"quota used up", Write, EDQUOT, true, "The disk is full"},
        {"disk full at the flush", Sync, ENOSPC, true, "The disk is full"},
        {"disk error at the flush", Sync, EIO, true, "disk"},
        {"read-only disk at the rename", Rename, EROFS, false, "read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(book(), kOldBytes);
        g_failWith = c.error;
        // A reference to the shared table: what is assigned here is what replaceFileWithLines
        // calls. One step is replaced in each case and the others stay real.
        FileSystemCalls& calls = fileSystemCalls();
        if (c.step == Write) calls.write = failingWrite;
        if (c.step == Sync) calls.fsync = failingFsync;
        if (c.step == Rename) calls.rename = failingRename;
        expectFailure(c.failsOnTemp ? temp() : book(), c.reason);
        // Put back in every round; otherwise the Sync cases would still run with the failing write
        // and never come to the flush.
        useRealFileSystemCalls();
        // Some bytes had already reached temp.tmp in the Write cases, and all of them in the Sync
        // and Rename cases; it must be gone after each.
        EXPECT_FALSE(QFile::exists(temp()));
    }
    // The rewrite cycle passes on the file that failed: temp.tmp, not Book.prf.
    writeBytes(book(), kOldBytes);
    g_failWith = ENOSPC;
    fileSystemCalls().write = failingWrite;
    const RewriteResult result = rewriteFileLines(book(), temp(), [](const QStringList& lines) {
        return std::optional<QStringList>(lines + QStringList{"x"});
    });
    useRealFileSystemCalls();
    EXPECT_EQ(result.outcome, RewriteOutcome::Failed);
    EXPECT_EQ(result.write.path, temp());
    // The whole text is compared here, where the cases above look for a part of it.
    EXPECT_EQ(result.write.error, "The disk is full.");
    EXPECT_EQ(readBytes(book()), kOldBytes);
}

// A file written whole (a converted book, a copy into the book directory) says why the disk failed it
// in the same words as a rewrite, and leaves neither a scratch file nor a part of the file behind.
TEST_F(ReplaceFile, AFileWrittenWholeSaysWhyTheDiskFailedIt) {
    enum Failing { Write, Sync, Rename };
    const struct {
        const char* what;
        Failing step;
        int error;
        // Compared whole, so a used-up quota must be told apart from a full disk, though both
        // begin with the same words.
        const char* reason;
    } failures[] = {
        {"disk full while writing", Write, ENOSPC, "The disk is full."},
        {"quota used up", Write, EDQUOT, "The disk is full (your share of it is used up)."},
        {"disk full at the flush", Sync, ENOSPC, "The disk is full."},
        {"disk error at the flush", Sync, EIO, "The disk reported an error while writing."},
        {"read-only disk at the rename", Rename, EROFS, "The disk is read-only."},
    };
    // 18 bytes 10000 times, 180000 in all: far more than the 4 bytes failingWrite takes at once,
    // so both writers must get through short writes before the error.
    const QByteArray text = QByteArray("Call me Ishmael.\r\n").repeated(10000);
    writeBytes(path("source.txt"), text);
    const struct {
        const char* what;
        // Gives both functions one form, taking only the destination, so that the same failures
        // run against each.
        std::function<WriteResult(const QString&)> write;
    } writers[] = {
        {"writeFileWhole", [&](const QString& to) { return writeFileWhole(to, text); }},
        {"copyFileWhole", [&](const QString& to) { return copyFileWhole(path("source.txt"), to); }},
    };
    for (const auto& writer : writers) {
        // Without an old file, nothing may appear at the name; with one, its bytes must survive.
        for (const bool replacing : {false, true}) {
            for (const auto& c : failures) {
                SCOPED_TRACE(std::string(writer.what) + ", " + c.what + (replacing ? ", replacing" : ""));
                if (replacing) writeBytes(path("book.TXT"), kOldBytes);
                g_failWith = c.error;
                FileSystemCalls& calls = fileSystemCalls();
                if (c.step == Write) calls.write = failingWrite;
                if (c.step == Sync) calls.fsync = failingFsync;
                if (c.step == Rename) calls.rename = failingRename;
                const WriteResult write = writer.write(path("book.TXT"));
                useRealFileSystemCalls();
                EXPECT_TRUE(write.failed);
                // The file asked for is named even when writing or flushing failed, unlike
                // replaceFileWithLines, which names temp.tmp: here the caller passes no scratch
                // path and would not know the name.
                EXPECT_EQ(write.path, path("book.TXT"));
                EXPECT_EQ(write.error, c.reason);
                // The caller is not told a scratch name to look for, so the directory's entries
                // are compared as a whole. source.txt is the test's own file and stays throughout.
                EXPECT_EQ(entriesOf(m_dir.path()),
                          replacing ? QStringList({"book.TXT", "source.txt"}) : QStringList{"source.txt"});
                if (replacing) {
                    EXPECT_EQ(readBytes(path("book.TXT")), kOldBytes);
                }
                // Leaves the name free for the next round. Where nothing was replaced there is no
                // file, and remove() merely returns false.
                QFile::remove(path("book.TXT"));
            }
        }
        SCOPED_TRACE(writer.what);
        // With a disk that takes it, the file is there whole, and nothing beside it.
        writeBytes(path("book.TXT"), kOldBytes);
        // An old file with bits of its own shows that writing whole keeps them, as a rewrite does.
        setMode(path("book.TXT"), 0640);
        EXPECT_FALSE(writer.write(path("book.TXT")).failed);
        EXPECT_EQ(readBytes(path("book.TXT")), text);
        EXPECT_EQ(mode(path("book.TXT")), mode_t(0640));
        EXPECT_EQ(entriesOf(m_dir.path()), QStringList({"book.TXT", "source.txt"}));
        // The next writer's first rounds expect source.txt alone in the directory.
        QFile::remove(path("book.TXT"));
    }
}

}  // namespace
}  // namespace tomelet
