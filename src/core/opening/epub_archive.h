#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>

// The ZIP container of an EPUB book, read in memory through libzip. Entries are only ever read into
// memory: nothing of the archive is written anywhere, so an entry's name ("../x", "/etc/x") never
// becomes a path of this machine.

struct zip;

namespace tomelet {

// How much reading an archive may inflate: a ZIP of a few kilobytes can inflate to gigabytes.
struct ZipLimits {
    qint64 entryBytes = qint64(256) << 20;  // the most one entry may hold (256 MB)
    qint64 totalBytes = qint64(512) << 20;  // the most all entries read may hold together (512 MB)
};

class ZipArchive {
public:
    enum class OpenError {
        None,
        NotAZip,  // the bytes are no ZIP archive
        Damaged,  // they start as a ZIP archive does, but it cannot be read: damaged or cut short
    };

    enum class EntryStatus {
        Read,       // all of it was read
        Missing,    // no entry of that name
        Encrypted,  // the entry is encrypted in the ZIP itself
        TooLarge,   // its declared or inflated size passes ZipLimits::entryBytes, or the bytes read in
                    // all would pass ZipLimits::totalBytes: inflating stopped at the limit
        Damaged,    // it could not be inflated to its end (bad data, a wrong checksum, an unknown
                    // compression method): `bytes` holds what was read before the fault
    };

    struct Entry {
        EntryStatus status = EntryStatus::Missing;
        QByteArray bytes;
        QList<QByteArray> pieces;  // what readPieces() read, in order (`bytes` is then empty)
        QString error;             // libzip's words for a damaged entry
    };

    // The archive held in `bytes`; nullptr when they hold none (`error` says why, `reason` in words).
    static std::unique_ptr<ZipArchive> open(const QByteArray& bytes, const ZipLimits& limits,
                                            OpenError* error = nullptr, QString* reason = nullptr);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Whether an entry (not a folder) of exactly that name (UTF-8, "/" between folders) is there.
    bool contains(const QString& name) const { return m_index.contains(name); }
    // Reads the entry of that name whole, within the limits.
    Entry read(const QString& name) { return readInto(name, 0); }
    // Reads it as read() does, into pieces of `pieceBytes` (the last one shorter), so that what reads
    // them can let each go once it is done with it.
    Entry readPieces(const QString& name, qsizetype pieceBytes) { return readInto(name, pieceBytes); }
    // The bytes inflated by every read so far.
    qint64 bytesRead() const { return m_bytesRead; }

private:
    Entry readInto(const QString& name, qsizetype pieceBytes);
    ZipArchive(const QByteArray& bytes, const ZipLimits& limits) : m_bytes(bytes), m_limits(limits) {}

    QByteArray m_bytes;  // libzip reads these in place: they live as long as the archive
    ZipLimits m_limits;
    ::zip* m_zip = nullptr;
    QHash<QString, qint64> m_index;  // entry name -> libzip's index; the first of a repeated name
    qint64 m_bytesRead = 0;
};

}  // namespace tomelet
