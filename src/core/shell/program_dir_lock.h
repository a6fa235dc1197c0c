#pragma once

#include <QElapsedTimer>
#include <QLockFile>
#include <QString>

namespace tomelet {

// Holds the program directory for one reader for the whole run, so that two readers started in the
// same directory never share temp.tmp and the preference files. The lock is a file in the directory
// (QLockFile) that names the process holding it; it is removed when the lock is dropped. A lock file
// left by a reader that ended without removing it (killed, crashed) is taken over; a live reader's
// lock is never taken, however long it has run.
//
// A lock file that names no reader at all (empty, cut short or filled with zeros, as a power cut
// leaves it) cannot tell by itself whether its maker lives: a reader that is starting makes the file
// first and writes its name into it a moment later. Such a lock is taken over only by takeOver(),
// which the caller uses once nothing has answered on the hand-over socket either.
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
    // After HeldByAnotherReader: true when the lock file names no process (see above), false when it
    // names a reader that is still running.
    bool namesNoReader() const { return m_namesNoReader; }
    // Takes over a lock file that names no reader, after lock() found one. It is looked at again,
    // holding the file's own lock so that two readers never take it over both: when it still names
    // no process, it has stood so for a while (kSettleMs at the least), and no process has it open
    // locked (as the reader that made it keeps it), it is removed and the lock made anew. Answers as
    // lock() does: HeldByAnotherReader when a reader holds the directory after all (it was just
    // starting, or another reader took the lock over first).
    Outcome takeOver();

    // How long a lock file that names no process must have stood so before it is taken over: far
    // longer than a starting reader takes between making the file and writing its name.
    static constexpr int kSettleMs = 500;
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
    bool m_namesNoReader = false;
    // Since lock() found the lock file naming no process.
    QElapsedTimer m_foundUnclaimed;
    QString m_error;
};

}  // namespace tomelet
