#include "core/opening/epub_archive.h"

#include <zip.h>

#include <algorithm>
#include <utility>

namespace tomelet {

namespace {

constexpr qint64 kChunk = qint64(1) << 16;

// The smallest ZIP archive, an empty one, is its end record alone: 22 bytes.
constexpr qsizetype kSmallestZip = 22;

QString words(const char* text) { return QString::fromUtf8(text); }

}  // namespace

std::unique_ptr<ZipArchive> ZipArchive::open(const QByteArray& bytes, const ZipLimits& limits,
                                             OpenError* error, QString* reason) {
    const auto fail = [&](const QString& why) -> std::unique_ptr<ZipArchive> {
        // An archive starts with the header of its first entry: bytes that do, but cannot be read as
        // one, are an archive damaged or cut short (a copy that stopped, a download not finished).
        if (error) *error = bytes.startsWith("PK\x03\x04") ? OpenError::Damaged : OpenError::NotAZip;
        if (reason) *reason = why;
        return nullptr;
    };
    if (error) *error = OpenError::None;
    if (bytes.size() < kSmallestZip) return fail(QStringLiteral("Not a zip archive"));
    std::unique_ptr<ZipArchive> archive(new ZipArchive(bytes, limits));
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* source = zip_source_buffer_create(archive->m_bytes.constData(),
                                                    zip_uint64_t(archive->m_bytes.size()), 0, &zipError);
    if (source == nullptr) {
        const QString why = words(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        return fail(why);
    }
    archive->m_zip = zip_open_from_source(source, ZIP_RDONLY, &zipError);
    if (archive->m_zip == nullptr) {
        zip_source_free(source);
        const QString why = words(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        return fail(why);
    }
    zip_error_fini(&zipError);
    const zip_int64_t count = zip_get_num_entries(archive->m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // Names not marked UTF-8 are CP437, or UTF-8 that the writer did not mark: libzip tells them
        // apart and gives UTF-8 either way.
        const char* name = zip_get_name(archive->m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (name == nullptr || *name == '\0') continue;
        const QString key = QString::fromUtf8(name);
        if (key.endsWith(u'/')) continue;  // a folder
        if (!archive->m_index.contains(key)) archive->m_index.insert(key, i);
    }
    return archive;
}

ZipArchive::~ZipArchive() {
    if (m_zip != nullptr) zip_discard(m_zip);
}

ZipArchive::Entry ZipArchive::readInto(const QString& name, qsizetype pieceBytes) {
    Entry entry;
    const auto found = m_index.constFind(name);
    if (found == m_index.constEnd()) return entry;
    const zip_uint64_t index = zip_uint64_t(found.value());
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_zip, index, 0, &stat) != 0) {
        entry.status = EntryStatus::Damaged;
        entry.error = words(zip_strerror(m_zip));
        return entry;
    }
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
        entry.status = EntryStatus::Encrypted;
        return entry;
    }
    // What it may still hold: its own limit, and what is left of the limit of all entries.
    const qint64 allowed = std::min(m_limits.entryBytes, m_limits.totalBytes - m_bytesRead);
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(std::max<qint64>(allowed, 0))) {
        entry.status = EntryStatus::TooLarge;
        return entry;
    }
    zip_file_t* file = zip_fopen_index(m_zip, index, 0);
    if (file == nullptr) {
        zip_error_t* why = zip_get_error(m_zip);
        const int code = zip_error_code_zip(why);
        entry.status = (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
                           ? EntryStatus::Encrypted
                           : EntryStatus::Damaged;
        entry.error = words(zip_error_strerror(why));
        return entry;
    }
    // The declared size is only a hint: the data may inflate to more, so reading stops one byte past
    // what is allowed, whatever the header says. The first read asks for the declared size and one
    // byte more, so that an entry that holds what it declares is read in one go.
    const qint64 declared = (stat.valid & ZIP_STAT_SIZE) ? qint64(stat.size) : 0;
    entry.status = EntryStatus::Read;
    qint64 want = std::min(declared + 1, allowed + 1);
    if (pieceBytes > 0) want = std::min<qint64>(want, pieceBytes);
    qint64 total = 0;  // read so far, in the pieces and in `bytes`
    for (;;) {
        const qint64 room = allowed + 1 - total;
        if (room <= 0) {
            entry.status = EntryStatus::TooLarge;
            break;
        }
        if (pieceBytes > 0 && entry.bytes.size() >= pieceBytes)
            entry.pieces.append(std::exchange(entry.bytes, {}));
        want = std::min(std::max(want, kChunk), room);
        if (pieceBytes > 0)
            want = std::min<qint64>(want, std::max<qint64>(pieceBytes - entry.bytes.size(), 1));
        const qsizetype at = entry.bytes.size();
        entry.bytes.resize(at + qsizetype(want));
        const zip_int64_t got = zip_fread(file, entry.bytes.data() + at, zip_uint64_t(want));
        if (got < 0) {
            entry.bytes.resize(at);
            entry.status = EntryStatus::Damaged;
            entry.error = words(zip_file_strerror(file));
            break;
        }
        entry.bytes.resize(at + qsizetype(got));
        total += got;
        if (got == 0) break;
        want = kChunk;
    }
    zip_fclose(file);
    m_bytesRead += total;
    if (entry.status == EntryStatus::TooLarge) {
        entry.bytes.clear();
        entry.pieces.clear();
    } else if (pieceBytes > 0 && !entry.bytes.isEmpty()) {
        entry.pieces.append(std::exchange(entry.bytes, {}));
    }
    return entry;
}

}  // namespace tomelet
