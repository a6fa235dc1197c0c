#include "core/shell/files.h"

#include "core/opening/text_decoding.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
// at the open file catches that. Gives -1 with `state` saying why.
int openRegularFile(const QString& path, FileState& state) {
    state = FileState::Unreadable;
    if (path.isEmpty()) {
        state = FileState::Missing;
        return -1;
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        if (missingError(errno)) state = FileState::Missing;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) return -1;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (missingError(errno)) state = FileState::Missing;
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

FileState fileState(const QString& path) {
    FileState state = FileState::Unreadable;
    const Descriptor fd(openRegularFile(path, state));
    if (fd.get() < 0) return state;
    char byte = 0;
    const ssize_t n = readSome(fd.get(), &byte, 1);
    if (n == 1) return FileState::Readable;
    return n == 0 ? FileState::Empty : FileState::Unreadable;
}

bool fileIsReadable(const QString& path) { return fileState(path) == FileState::Readable; }

std::optional<QByteArray> readRegularFile(const QString& path) {
    FileState state = FileState::Unreadable;
    const Descriptor fd(openRegularFile(path, state));
    if (fd.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::nullopt;
    QByteArray bytes;
    bytes.resize(qsizetype(info.st_size) + 1);  // one byte more, so that the end is seen in one read
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(bytes.size() * 2);  // the file grew while it was read
        const ssize_t n = readSome(fd.get(), bytes.data() + used, size_t(bytes.size() - used));
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        used += n;
    }
    bytes.resize(used);
    return bytes;
}

std::optional<QStringList> readTextLines(const QString& path) {
    const auto bytes = readRegularFile(path);
    if (!bytes) return std::nullopt;
    // Line by line UTF-8, or CP1252 for a line that is not valid UTF-8: no byte is lost on a rewrite.
    return decodeTextLines(*bytes);
}

QStringList splitTextLines(const QString& text, bool lastLineAfterBreak) {
    QStringList lines;
    qsizetype begin = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.mid(begin, i - begin));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        begin = i + 1;
    }
    if (begin < n || lastLineAfterBreak) lines.append(text.mid(begin));
    return lines;
}

bool replaceFileWithLines(const QString& path, const QString& tempPath, const QStringList& lines,
                          QString* error) {
    auto fail = [&](const QString& why) {
        QFile::remove(tempPath);
        if (error) *error = why;
        return false;
    };
    const QByteArray bytes = encodeTextLines(lines);
    QFile temp(tempPath);
    if (!temp.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(temp.errorString());
    if (temp.write(bytes) != bytes.size() || !temp.flush()) return fail(temp.errorString());
    if (::fsync(temp.handle()) != 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    temp.close();
    // rename() replaces the target in one step: readers see the old file or the new one.
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (error) error->clear();
    return true;
}

QString oneLine(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    return out;
}

}  // namespace tomelet
