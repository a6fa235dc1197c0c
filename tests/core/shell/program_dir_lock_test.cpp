#include "core/shell/program_dir_lock.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <functional>

#include "core/shell/files.h"

namespace tomelet {
namespace {

class ProgramDirLockTest : public ::testing::Test {
protected:
    QString dir() const { return m_dir.path() + "/"; }
    QTemporaryDir m_dir;
};

TEST_F(ProgramDirLockTest, ASecondReaderInTheSameDirectoryIsTurnedAway) {
    ProgramDirLock first(dir());
    ASSERT_EQ(first.lock(), ProgramDirLock::Outcome::Locked) << first.error().toStdString();
    EXPECT_TRUE(first.isLocked());
    EXPECT_TRUE(QFile::exists(first.lockFilePath()));
    EXPECT_TRUE(first.lockFilePath().startsWith(dir()));

    ProgramDirLock second(dir());
    EXPECT_EQ(second.lock(), ProgramDirLock::Outcome::HeldByAnotherReader);
    EXPECT_FALSE(second.isLocked());
    EXPECT_EQ(second.holderPid(), qint64(::getpid()));
    // Another directory is another reader's.
    QTemporaryDir other;
    ProgramDirLock elsewhere(other.path() + "/");
    EXPECT_EQ(elsewhere.lock(), ProgramDirLock::Outcome::Locked);
}

TEST_F(ProgramDirLockTest, TheLockHoldsForTheWholeRunHoweverLong) {
    ProgramDirLock first(dir());
    ASSERT_EQ(first.lock(), ProgramDirLock::Outcome::Locked);
    // A reader that has run for a day still holds the directory: age alone makes no lock stale.
    QFile lockFile(first.lockFilePath());
    ASSERT_TRUE(lockFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        lockFile.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1), QFileDevice::FileModificationTime));
    lockFile.close();
    ProgramDirLock second(dir());
    EXPECT_EQ(second.lock(), ProgramDirLock::Outcome::HeldByAnotherReader);
    EXPECT_TRUE(QFile::exists(first.lockFilePath()));
}

TEST_F(ProgramDirLockTest, TheLockIsFreeAgainWhenItsHolderEnds) {
    {
        ProgramDirLock first(dir());
        ASSERT_EQ(first.lock(), ProgramDirLock::Outcome::Locked);
    }
    ProgramDirLock second(dir());
    EXPECT_EQ(second.lock(), ProgramDirLock::Outcome::Locked);

    // A reader that was killed leaves its lock file behind; the next one takes it over.
    second.unlock();
    EXPECT_FALSE(second.isLocked());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ProgramDirLock dying(dir());
        const bool locked = dying.lock() == ProgramDirLock::Outcome::Locked;
        ::_exit(locked ? 0 : 1);  // ends without unlocking, as a killed process does
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(second.lockFilePath()));
    ProgramDirLock next(dir());
    EXPECT_EQ(next.lock(), ProgramDirLock::Outcome::Locked) << next.error().toStdString();
}

TEST_F(ProgramDirLockTest, ADirectoryWhereNoLockCanBeMadeIsAFailureNotAnotherReader) {
    ProgramDirLock lock(dir() + "no-such-dir/");
    EXPECT_EQ(lock.lock(), ProgramDirLock::Outcome::Failed);
    EXPECT_FALSE(lock.isLocked());
    EXPECT_EQ(lock.error(), writeErrorText(ENOENT));
}

// Something that is no lock file at the lock's name cannot be replaced by one, root or not: that is a
// failure to lock, not a reader that holds the directory.
TEST_F(ProgramDirLockTest, SomethingElseAtTheLocksNameIsAFailure) {
    struct Case {
        const char* what;
        std::function<bool(const QString&)> make;
        QString error;
    } cases[] = {
        {"a folder", [](const QString& path) { return QDir().mkdir(path); }, writeErrorText(EISDIR)},
        {"a link to nothing", [](const QString& path) { return QFile::link("gone", path); },
         "It is a symbolic link, and the reader writes through none."},
        {"a FIFO",
         [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         "It is not an ordinary file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir programDir;
        ProgramDirLock lock(programDir.path() + "/");
        ASSERT_TRUE(c.make(lock.lockFilePath()));
        EXPECT_EQ(lock.lock(), ProgramDirLock::Outcome::Failed);
        EXPECT_EQ(lock.error(), c.error);
        EXPECT_FALSE(lock.isLocked());
        EXPECT_EQ(lock.holderPid(), 0);
    }
}

// A lock file that cannot be written (a full disk, here a file size limit of 0 bytes, which binds root
// too) is a failure that says why, and leaves no lock file behind.
TEST_F(ProgramDirLockTest, ALockFileThatCannotBeWrittenIsAFailureThatSaysWhy) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead of a signal
        const struct rlimit none { 0, 0 };
        if (::setrlimit(RLIMIT_FSIZE, &none) != 0) ::_exit(10);
        ProgramDirLock lock(dir());
        if (lock.lock() != ProgramDirLock::Outcome::Failed) ::_exit(11);
        if (lock.error() != writeErrorText(EFBIG)) ::_exit(12);
        if (lock.isLocked()) ::_exit(13);
        ::_exit(QFile::exists(lock.lockFilePath()) ? 14 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: not a failure, 12: another reason, 13: locked, "
                                         "14: a lock file left";
    // Without the limit the lock is made.
    ProgramDirLock lock(dir());
    EXPECT_EQ(lock.lock(), ProgramDirLock::Outcome::Locked) << lock.error().toStdString();
}

}  // namespace
}  // namespace tomelet
