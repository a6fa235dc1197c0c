#pragma once

#include <QLockFile>
#include <QString>

namespace tomelet {

// Holds the program directory for one reader for the whole run, so that two readers started in the
// same directory never share temp.tmp and the preference files. The lock is a file in the directory
// (QLockFile) that names the process holding it; it is removed when the lock is dropped. A lock file
// left by a reader that ended without removing it (killed, crashed) is taken over; a live reader's
// lock is never taken, however long it has run.
class ProgramDirLock {
public:
    enum class Outcome {
        Locked,               // this reader holds the directory now
        HeldByAnotherReader,  // a reader that is still running holds it
        Failed,               // no lock file can be made there (see error()): the disk is full,
                              // the directory cannot be written, a folder stands at the lock's name
    };

    // `programDir` ends with "/".
    explicit ProgramDirLock(const QString& programDir);

    // Tries once, without waiting. Locking a lock already held answers Locked.
    Outcome lock();
    void unlock();
    bool isLocked() const;

    QString lockFilePath() const;
    // The process id of the reader holding the directory after HeldByAnotherReader; 0 when unknown.
    qint64 holderPid() const;
    // Why the lock file could not be made, in plain words ("The disk is full."), after Failed.
    QString error() const;

private:
    QString m_path;
    QLockFile m_file;
    qint64 m_holderPid = 0;
    QString m_error;
};

}  // namespace tomelet
