#include "core/shell/program_dir_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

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
    EXPECT_FALSE(lock.error().isEmpty());
}

}  // namespace
}  // namespace tomelet
