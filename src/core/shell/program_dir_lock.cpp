#include "core/shell/program_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QThread>
#include <cerrno>

#include "core/shell/files.h"

namespace tomelet {

ProgramDirLock::ProgramDirLock(const QString& programDir)
    : m_path(programDir + QStringLiteral("tomelet.lock")), m_file(m_path) {
    // A lock is stale only when the process it names has ended, never for its age alone: a reader
    // left open for days still holds its directory (on file systems without native locks too).
    m_file.setStaleLockTime(0);
}

ProgramDirLock::Outcome ProgramDirLock::lock() {
    m_holderPid = 0;
    m_namesNoReader = false;
    m_error.clear();
    if (m_file.isLocked()) return Outcome::Locked;
    // Something that is no lock file stands at its name (a folder, a link, a FIFO, a device): no
    // reader holds the directory, and no lock can be made there until it is taken away. Looked at
    // first, for QLockFile would open it to read a holder's name, and a FIFO would never answer.
    struct stat info {};
    if (::lstat(QFile::encodeName(m_path).constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        m_error = S_ISDIR(info.st_mode) ? writeErrorText(EISDIR)
                  : S_ISLNK(info.st_mode)
                      ? QStringLiteral("It is a symbolic link, and the reader writes through none.")
                      : QStringLiteral("It is not an ordinary file.");
        return Outcome::Failed;
    }
    errno = 0;
    if (m_file.tryLock(0)) return Outcome::Locked;
    // The error of the call that failed: creating the lock file, or writing it (a full disk).
    const int failure = errno;
    if (m_file.error() == QLockFile::LockFailedError) {
        QString hostName, appName;
        if (!m_file.getLockInfo(&m_holderPid, &hostName, &appName)) {
            // Empty, cut short, not a lock's text, or not readable: no process is named.
            m_holderPid = 0;
            m_namesNoReader = true;
            m_foundUnclaimed.start();
        }
        return Outcome::HeldByAnotherReader;
    }
    m_error = failure != 0 && failure != EEXIST ? writeErrorText(failure)
                                                : QStringLiteral("The lock file could not be made.");
    return Outcome::Failed;
}

ProgramDirLock::Outcome ProgramDirLock::takeOver() {
    if (m_file.isLocked()) return Outcome::Locked;
    // A lock that names a reader is judged by lock() alone: a dead one's is taken over there.
    if (!m_namesNoReader) return lock();
    const qint64 waited = m_foundUnclaimed.elapsed();
    if (waited < kSettleMs) QThread::msleep(static_cast<unsigned long>(kSettleMs - waited));

    const QByteArray name = QFile::encodeName(m_path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A lock file this user cannot read was made by no reader of this user's (a reader makes its
        // lock readable to itself); another user's is left alone. One that is gone is made anew.
        struct stat info {};
        if (errno == EACCES && ::lstat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid())
            ::unlink(name.constData());
        return lock();
    }
    struct stat opened {
    }, named{};
    // A reader keeps its lock file open and locked (flock) from the moment it makes it until it ends;
    // a file that is locked so is a live reader's, whatever it holds yet. A file system without such
    // locks answers with another error, and then the file's content decides alone.
    const bool heldOpen = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    // While this reader holds the file's lock, no other reader removes it: the file at the name is
    // still the one looked at (not one another reader has made in its place) and still names no one.
    if (!heldOpen && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::lstat(name.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino) {
        qint64 pid = 0;
        QString hostName, appName;
        if (!m_file.getLockInfo(&pid, &hostName, &appName)) ::unlink(name.constData());
    }
    ::close(fd);
    return lock();
}

void ProgramDirLock::unlock() { m_file.unlock(); }

bool ProgramDirLock::isLocked() const { return m_file.isLocked(); }

QString ProgramDirLock::lockFilePath() const { return m_path; }

qint64 ProgramDirLock::holderPid() const { return m_holderPid; }

QString ProgramDirLock::error() const { return m_error; }

}  // namespace tomelet
