#include "core/shell/program_dir_lock.h"

#include <sys/stat.h>

#include <QFile>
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
        m_file.getLockInfo(&m_holderPid, &hostName, &appName);
        return Outcome::HeldByAnotherReader;
    }
    m_error = failure != 0 && failure != EEXIST ? writeErrorText(failure)
                                                : QStringLiteral("The lock file could not be made.");
    return Outcome::Failed;
}

void ProgramDirLock::unlock() { m_file.unlock(); }

bool ProgramDirLock::isLocked() const { return m_file.isLocked(); }

QString ProgramDirLock::lockFilePath() const { return m_path; }

qint64 ProgramDirLock::holderPid() const { return m_holderPid; }

QString ProgramDirLock::error() const { return m_error; }

}  // namespace tomelet
