#include "core/shell/program_dir_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <functional>

#include "core/shell/files.h"

namespace tomelet {
namespace {

bool putFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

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

// What a power cut can leave of a lock file: it names no process, so nothing tells by itself whether
// its maker lives. It holds the directory until takeOver() (after nothing answered on the hand-over
// socket) finds it still naming no one, and no process keeping it locked: then it is this reader's.
TEST_F(ProgramDirLockTest, ALockFileThatNamesNoProcessIsTakenOverOnlyByTakeOver) {
    struct Case {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"empty", ""},
        {"zeros", QByteArray(4096, '\0')},
        {"a line end alone", "\n"},
        {"words", "not a lock at all\n"},
        {"process 0", "0\ntomelet\nsomehost\n"},
        {"bytes over 0x7F", "\xff\xfe\x80\x81"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir programDir;
        const QString path = programDir.path() + "/";
        ProgramDirLock lock(path);
        ASSERT_TRUE(putFile(lock.lockFilePath(), c.content));

        EXPECT_EQ(lock.lock(), ProgramDirLock::Outcome::HeldByAnotherReader);
        EXPECT_TRUE(lock.namesNoReader());
        EXPECT_EQ(lock.holderPid(), 0);
        EXPECT_FALSE(lock.isLocked());
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(lock.takeOver(), ProgramDirLock::Outcome::Locked) << lock.error().toStdString();
        EXPECT_TRUE(lock.isLocked());
        // It has stood unclaimed for a while before it is taken.
        EXPECT_GE(clock.elapsed(), ProgramDirLock::kSettleMs - 50);
        // The lock file names this reader now.
        ProgramDirLock next(path);
        EXPECT_EQ(next.lock(), ProgramDirLock::Outcome::HeldByAnotherReader);
        EXPECT_FALSE(next.namesNoReader());
        EXPECT_EQ(next.holderPid(), qint64(::getpid()));
        EXPECT_EQ(next.takeOver(), ProgramDirLock::Outcome::HeldByAnotherReader);
        EXPECT_TRUE(lock.isLocked());
    }
}

// A reader that is starting has made its lock file but not yet written its name into it: it keeps the
// file locked from the start, and its lock is not taken over however long it stays empty.
TEST_F(ProgramDirLockTest, AStartingReadersEmptyLockIsNotTakenOver) {
    ProgramDirLock lock(dir());
    const QByteArray name = QFile::encodeName(lock.lockFilePath());
    const int maker = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(maker, 0);
    ASSERT_EQ(::flock(maker, LOCK_EX | LOCK_NB), 0);
    struct stat before {};
    ASSERT_EQ(::fstat(maker, &before), 0);

    EXPECT_EQ(lock.lock(), ProgramDirLock::Outcome::HeldByAnotherReader);
    EXPECT_TRUE(lock.namesNoReader());
    EXPECT_EQ(lock.takeOver(), ProgramDirLock::Outcome::HeldByAnotherReader);
    EXPECT_FALSE(lock.isLocked());
    struct stat after {};
    ASSERT_EQ(::lstat(name.constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, 0);
    ::close(maker);
}

// Of two readers that find the same unclaimed lock, one takes it over; the other finds the first's.
TEST_F(ProgramDirLockTest, OnlyOneOfTwoReadersTakesAnUnclaimedLockOver) {
    ProgramDirLock first(dir());
    ProgramDirLock second(dir());
    ASSERT_TRUE(putFile(first.lockFilePath(), QByteArray()));
    EXPECT_EQ(first.lock(), ProgramDirLock::Outcome::HeldByAnotherReader);
    EXPECT_EQ(second.lock(), ProgramDirLock::Outcome::HeldByAnotherReader);
    EXPECT_TRUE(first.namesNoReader());
    EXPECT_TRUE(second.namesNoReader());
    EXPECT_EQ(first.takeOver(), ProgramDirLock::Outcome::Locked);
    EXPECT_EQ(second.takeOver(), ProgramDirLock::Outcome::HeldByAnotherReader);
    EXPECT_EQ(second.holderPid(), qint64(::getpid()));
    EXPECT_TRUE(first.isLocked());
    EXPECT_FALSE(second.isLocked());
    EXPECT_TRUE(QFile::exists(first.lockFilePath()));
}

// A lock file its user cannot read was made by no reader of that user's, and is taken over; another
// user's is left alone. Root reads every file, so this runs as an ordinary user (root turns into one).
TEST_F(ProgramDirLockTest, AnUnreadableLockFileIsTakenOverOnlyWhenItIsTheUsersOwn) {
    const uid_t nobody = 65534;
    const bool root = ::geteuid() == 0;
    const QByteArray dirName = QFile::encodeName(m_dir.path());
    if (root) {
        ASSERT_EQ(::chown(dirName.constData(), nobody, nobody), 0);
    }
    const QString path = dir() + "tomelet.lock";
    for (const bool own : {true, false}) {
        if (!root && !own) continue;  // only root makes another user's file
        SCOPED_TRACE(own ? "the user's own" : "another user's");
        QFile::remove(path);
        ASSERT_TRUE(putFile(path, "12345\ntomelet\nhost\n"));
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
        const QByteArray name = QFile::encodeName(path);
        if (root) {
            ASSERT_EQ(::chown(name.constData(), own ? nobody : 0, own ? nobody : 0), 0);
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (root && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(10);
            ProgramDirLock lock(dir());
            if (lock.lock() != ProgramDirLock::Outcome::HeldByAnotherReader) ::_exit(11);
            if (!lock.namesNoReader()) ::_exit(12);
            const ProgramDirLock::Outcome taken = lock.takeOver();
            ::_exit(taken == (own ? ProgramDirLock::Outcome::Locked
                                  : ProgramDirLock::Outcome::HeldByAnotherReader)
                        ? 0
                        : 13);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no user to turn into, 11: not held, 12: names a reader, "
                                             "13: taken over or not as it should";
    }
}

}  // namespace
}  // namespace tomelet
