#include "core/shell/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/shell/file_system_calls.h"
#include "core/shell/text_decoding.h"

namespace tomelet {

namespace {

// A file descriptor that closes itself.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool missingError(int error) { return error == ENOENT || error == ENOTDIR; }

// Opens a regular file for reading, having looked at what the path names first: a FIFO or a device
// is never opened (opening a FIFO waits for a writer; reading /dev/zero never ends). O_NONBLOCK keeps
// open() from waiting should the path have been swapped for a FIFO meanwhile, and the second look
// at the open file catches that. Gives -1 with `state` saying why, and `error` the errno value of
// the call that failed (0 when the path names something that is no regular file).
int openRegularFile(const QString& path, FileState& state, int& error) {
    state = FileState::Unreadable;
    error = 0;
    if (path.isEmpty()) {
        state = FileState::Missing;
        error = ENOENT;
        return -1;
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        error = errno;
        if (missingError(error)) state = FileState::Missing;
        return -1;
    }
    if (S_ISDIR(info.st_mode)) error = EISDIR;
    if (!S_ISREG(info.st_mode)) return -1;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        if (missingError(error)) state = FileState::Missing;
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    state = FileState::Readable;
    return fd;
}

ssize_t readSome(int fd, char* into, size_t size) {
    ssize_t n = 0;
    do {
        n = ::read(fd, into, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

}  // namespace

QString writeErrorText(int error) {
    switch (error) {
        case ENOSPC:
            return QStringLiteral("The disk is full.");
        case EDQUOT:
            return QStringLiteral("The disk is full (your share of it is used up).");
        case EFBIG:
            return QStringLiteral("The file is too large for the disk.");
        case EACCES:
        case EPERM:
            return QStringLiteral("You have no permission to write there.");
        case EROFS:
            return QStringLiteral("The disk is read-only.");
        case EIO:
            return QStringLiteral("The disk reported an error while writing.");
        case ENOENT:
            return QStringLiteral("The folder does not exist.");
        case ENOTDIR:
            return QStringLiteral("A part of the path is not a folder.");
        case EISDIR:
            return QStringLiteral("It is a folder.");
        case ELOOP:
            return QStringLiteral("It leads through too many symbolic links.");
        case ENAMETOOLONG:
            return QStringLiteral("The name is too long.");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("Too many files are open.");
        case EBUSY:
        case ETXTBSY:
            return QStringLiteral("The file is in use.");
        default:
            return QString::fromLocal8Bit(std::strerror(error));
    }
}

namespace {

// The directory part of a path, without a trailing "/" ("." for a bare name).
QByteArray parentDirectory(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray baseName(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

// The path a write to `path` lands on: a symbolic link is followed (through further links) to the
// file it names, which may not exist yet. nullopt with errno set when a link cannot be read or the
// links go round.
std::optional<QByteArray> followLinks(QByteArray path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (length < 0) return std::nullopt;
        target.resize(length);
        path = target.startsWith('/') ? target : parentDirectory(path) + '/' + target;
    }
    errno = ELOOP;
    return std::nullopt;
}

// Fills a file just created and closes it: the old file's permission bits (when there is one), the
// bytes, flushed to the disk. False with errno set when any step fails; `fd` is closed either way.
bool fillNewFile(int fd, const QByteArray& bytes, const struct stat* old) {
    const FileSystemCalls& calls = fileSystemCalls();
    bool ok = old == nullptr || ::fchmod(fd, old->st_mode & 07777) == 0;
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = calls.write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            ok = false;
        } else {
            done += n;
        }
    }
    ok = ok && calls.fsync(fd) == 0;
    const int failure = errno;
    if (::close(fd) != 0 && ok) return false;
    errno = failure;
    return ok;
}

// Flushes a directory's entries to the disk; 0 or the error. A file system that cannot sync a
// directory (EINVAL) has nothing more to give.
int syncDirectory(const QByteArray& directory) {
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int result = fileSystemCalls().fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result == EINVAL ? 0 : result;
}

}  // namespace

FileState fileState(const QString& path) {
    FileState state = FileState::Unreadable;
    int error = 0;
    const Descriptor fd(openRegularFile(path, state, error));
    if (fd.get() < 0) return state;
    char byte = 0;
    const ssize_t n = readSome(fd.get(), &byte, 1);
    if (n == 1) return FileState::Readable;
    return n == 0 ? FileState::Empty : FileState::Unreadable;
}

bool FileIsReadable(const QString& path) { return fileState(path) == FileState::Readable; }

std::optional<QByteArray> readRegularFile(const QString& path) { return readRegularFileStart(path, -1); }

std::optional<QByteArray> readRegularFileStart(const QString& path, qsizetype limit) {
    return readWholeFileStart(path, limit).bytes;
}

WholeFileRead readWholeFile(const QString& path) { return readWholeFileStart(path, -1); }

WholeFileRead readWholeFileStart(const QString& path, qsizetype limit) {
    WholeFileRead read;
    FileState state = FileState::Unreadable;
    int error = 0;
    const Descriptor fd(openRegularFile(path, state, error));
    const auto fail = [&](int why) {
        read.error =
            why == 0 ? QString::fromLatin1(kNotAnOrdinaryFile) : QString::fromLocal8Bit(std::strerror(why));
        return read;
    };
    if (fd.get() < 0) return fail(error);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return fail(errno);
    QByteArray bytes;
    // One byte more than the file holds, so that the end is seen in one read.
    qsizetype size = qsizetype(info.st_size) + 1;
    if (limit >= 0 && size > limit) size = limit;
    bytes.resize(size);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (limit >= 0 && used >= limit) break;
            // The file grew while it was read.
            bytes.resize(limit >= 0 ? std::min(bytes.size() * 2, limit) : bytes.size() * 2);
        }
        const ssize_t n = readSome(fd.get(), bytes.data() + used, size_t(bytes.size() - used));
        if (n < 0) return fail(errno);
        if (n == 0) break;
        used += n;
    }
    bytes.resize(used);
    read.bytes = std::move(bytes);
    return read;
}

std::optional<QString> readTextFile(const QString& path, const std::atomic<bool>* stop,
                                    const TextBeginning* beginning) {
    FileState state = FileState::Unreadable;
    int error = 0;
    const Descriptor fd(openRegularFile(path, state, error));
    if (fd.get() < 0) return std::nullopt;
    // Read twice, block by block (see decodeTextFrom): the bytes are never all in memory at once.
    const TextByteSource source{[&](char* into, qsizetype room) -> qsizetype {
                                    const ssize_t n = readSome(fd.get(), into, size_t(room));
                                    return n < 0 ? -1 : qsizetype(n);
                                },
                                [&] { return ::lseek(fd.get(), 0, SEEK_SET) == 0; }};
    return decodeTextFrom(source, stop, beginning);
}

std::optional<QStringList> readTextLines(const QString& path) {
    const auto bytes = readRegularFile(path);
    if (!bytes) return std::nullopt;
    // Line by line UTF-8, or CP1252 for a line that is not valid UTF-8: no byte is lost on a rewrite.
    return decodeTextLines(*bytes);
}

WriteResult replaceFileWithLines(const QString& path, const QString& tempPath, const QStringList& lines) {
    return replaceFileWithBytes(path, tempPath, encodeTextLines(lines));
}

WriteResult replaceFileWithBytes(const QString& path, const QString& tempPath, const QByteArray& bytes) {
    const QByteArray tempName = QFile::encodeName(tempPath);
    bool tempCreated = false;
    const auto fail = [&](const QString& file, const QString& why) {
        if (tempCreated) ::unlink(tempName.constData());
        // An empty scratch path (or target) names nothing: the failure is the file's own.
        return WriteResult::failure(file.isEmpty() ? path : file, why);
    };

    // The file the lines go to: a symbolic link is written through, so the link stays a link.
    const std::optional<QByteArray> target = followLinks(QFile::encodeName(path));
    if (!target) return fail(path, writeErrorText(errno));
    const QString targetPath = QFile::decodeName(*target);

    // What stands there now. An old file keeps its permission bits; a file the user may not write is
    // refused as it is, not replaced behind its back (the directory may allow that). The write bits
    // are looked at as well as access(), which lets root write anything.
    struct stat old {};
    bool replacing = false;
    if (::stat(target->constData(), &old) == 0) {
        replacing = true;
        if (S_ISDIR(old.st_mode)) return fail(targetPath, QStringLiteral("It is a folder."));
        if (!S_ISREG(old.st_mode)) return fail(targetPath, QStringLiteral("It is not an ordinary file."));
        if ((old.st_mode & 0222) == 0)
            return fail(targetPath, QStringLiteral("The file is write-protected."));
        if (::access(target->constData(), W_OK) != 0)
            return fail(targetPath, errno == EROFS
                                        ? writeErrorText(EROFS)
                                        : QStringLiteral("You have no permission to change this file."));
    } else if (!missingError(errno)) {
        return fail(targetPath, writeErrorText(errno));
    }

    // The scratch file is always created new (O_EXCL): it never follows a link and never opens a file
    // that is already there. A regular one left by a run that ended while writing is removed first (it
    // might even share its data with another file through a hard link); anything else is left alone.
    struct stat stale {};
    if (::lstat(tempName.constData(), &stale) == 0) {
        if (S_ISLNK(stale.st_mode))
            return fail(tempPath,
                        QStringLiteral("It is a symbolic link, and the reader writes through none."));
        if (S_ISDIR(stale.st_mode)) return fail(tempPath, QStringLiteral("It is a folder."));
        if (!S_ISREG(stale.st_mode)) return fail(tempPath, QStringLiteral("It is not an ordinary file."));
        if (::unlink(tempName.constData()) != 0) return fail(tempPath, writeErrorText(errno));
    } else if (!missingError(errno)) {
        return fail(tempPath, writeErrorText(errno));
    }
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return fail(tempPath, errno == EEXIST
                                  ? QStringLiteral("Another program created it at the same moment.")
                                  : writeErrorText(errno));
    }
    tempCreated = true;
    if (!fillNewFile(fd, bytes, replacing ? &old : nullptr)) return fail(tempPath, writeErrorText(errno));

    // rename() replaces the file in one step: readers see the old file or the new one.
    const FileSystemCalls& calls = fileSystemCalls();
    if (calls.rename(tempName.constData(), target->constData()) != 0) {
        const int renameError = errno;
        if (renameError != EXDEV) return fail(targetPath, writeErrorText(renameError));
        // A link led to another file system, where temp.tmp cannot be renamed: write the lines once
        // more into a new scratch file beside the target, and rename that one.
        ::unlink(tempName.constData());
        tempCreated = false;
        QByteArray beside = parentDirectory(*target) + "/." + baseName(*target) + ".XXXXXX";
        const int besideFd = ::mkostemp(beside.data(), O_CLOEXEC);
        if (besideFd < 0) return fail(targetPath, writeErrorText(errno));
        const bool moved = fillNewFile(besideFd, bytes, replacing ? &old : nullptr) &&
                           calls.rename(beside.constData(), target->constData()) == 0;
        if (!moved) {
            const int besideError = errno;
            ::unlink(beside.constData());
            return fail(targetPath, writeErrorText(besideError));
        }
    }
    tempCreated = false;

    // The rename lives in the directory: sync it too, or a power cut can bring the old file back.
    const QByteArray directory = parentDirectory(*target);
    const int syncError = syncDirectory(directory);
    if (syncError != 0) {
        return fail(QFile::decodeName(directory),
                    QStringLiteral("The file was replaced, but the disk may not keep the change: %1")
                        .arg(writeErrorText(syncError)));
    }
    return {};
}

namespace {

// Writes every byte of `data` to `fd` through the reader's write call. False with errno set when the
// disk takes no more (a write that takes nothing counts as a full disk).
bool writeEvery(int fd, const char* data, qsizetype size) {
    const FileSystemCalls& calls = fileSystemCalls();
    for (qsizetype done = 0; done < size;) {
        const ssize_t n = calls.write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// A new scratch file beside `target`, ".NAME.XXXXXX", created with O_EXCL (it never opens what is
// there already) and the mode 0666 less the umask, as any new file gets. -1 with errno set.
int createScratchBeside(const QByteArray& target, QByteArray& scratch) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray suffix(6, Qt::Uninitialized);
        for (char& c : suffix) c = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        scratch = parentDirectory(target) + "/." + baseName(target) + '.' + suffix;
        const int fd =
            ::open(scratch.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes a file whole or not at all: `fill` writes the content into a scratch file beside the file
// `path` leads to (a symbolic link is written through), which is flushed and renamed over it. `fill`
// answers false with errno set when the disk failed it, or gives a failure of its own in `failure`
// (a source that cannot be read). Every failure of the disk names `path` and says why in the words of
// writeErrorText; nothing stays behind.
template <typename Fill>
WriteResult writeThroughScratch(const QString& path, Fill fill) {
    const std::optional<QByteArray> target = followLinks(QFile::encodeName(path));
    if (!target) return WriteResult::failure(path, writeErrorText(errno));
    struct stat old {};
    const bool replacing = ::stat(target->constData(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) return WriteResult::failure(path, writeErrorText(EISDIR));
    QByteArray scratch;
    const int fd = createScratchBeside(*target, scratch);
    if (fd < 0) return WriteResult::failure(path, writeErrorText(errno));
    const auto fail = [&](const WriteResult& failure) {
        ::unlink(scratch.constData());
        return failure;
    };
    // The old file's permission bits stay, as when it is replaced by a rewrite.
    bool ok = !replacing || !S_ISREG(old.st_mode) || ::fchmod(fd, old.st_mode & 07777) == 0;
    std::optional<WriteResult> failure;
    ok = ok && fill(fd, failure);
    ok = ok && fileSystemCalls().fsync(fd) == 0;
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (failure) return fail(*failure);
    if (!ok) return fail(WriteResult::failure(path, writeErrorText(error)));
    if (!closed) return fail(WriteResult::failure(path, writeErrorText(errno)));
    if (fileSystemCalls().rename(scratch.constData(), target->constData()) != 0)
        return fail(WriteResult::failure(path, writeErrorText(errno)));
    // The new name lives in the directory; a file system that cannot sync it keeps the file all
    // the same, so this is done as well as it can be.
    syncDirectory(parentDirectory(*target));
    return {};
}

}  // namespace

WriteResult writeFileWhole(const QString& path, const QByteArray& bytes) {
    return writeThroughScratch(path, [&](int fd, std::optional<WriteResult>&) {
        return writeEvery(fd, bytes.constData(), bytes.size());
    });
}

WriteResult copyFileWhole(const QString& source, const QString& target) {
    if (QFileInfo(source).isDir())
        return WriteResult::failure(source, QString::fromLocal8Bit(std::strerror(EISDIR)));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return WriteResult::failure(source, in.errorString());
    return writeThroughScratch(target, [&](int fd, std::optional<WriteResult>& failure) {
        // Read until the end rather than by the size: files of /proc and pipes tell no size.
        QByteArray chunk(1 << 16, Qt::Uninitialized);
        for (;;) {
            const qint64 got = in.read(chunk.data(), chunk.size());
            if (got < 0) {
                failure = WriteResult::failure(source, in.errorString());
                return false;
            }
            if (got == 0) return true;
            if (!writeEvery(fd, chunk.constData(), got)) return false;
        }
    });
}

}  // namespace tomelet
