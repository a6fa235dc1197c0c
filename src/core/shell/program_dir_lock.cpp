#include "core/shell/program_dir_lock.h"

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
    if (m_file.tryLock(0)) return Outcome::Locked;
    switch (m_file.error()) {
        case QLockFile::LockFailedError: {
            QString hostName, appName;
            m_file.getLockInfo(&m_holderPid, &hostName, &appName);
            return Outcome::HeldByAnotherReader;
        }
        case QLockFile::PermissionError:
            m_error = QStringLiteral("You have no permission to write in the program directory.");
            return Outcome::Failed;
        default:
            m_error = QStringLiteral("The lock file %1 could not be made.").arg(m_path);
            return Outcome::Failed;
    }
}

void ProgramDirLock::unlock() { m_file.unlock(); }

bool ProgramDirLock::isLocked() const { return m_file.isLocked(); }

QString ProgramDirLock::lockFilePath() const { return m_path; }

qint64 ProgramDirLock::holderPid() const { return m_holderPid; }

QString ProgramDirLock::error() const { return m_error; }

}  // namespace tomelet
