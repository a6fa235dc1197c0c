/*
 * Builds a zip archive in memory with libzip and returns its bytes, or an empty array when a step
 * fails. The archive is written into a buffer source on closing, and the buffer is then read back.
 * Most of the care goes to who owns each source on each way out.
 */
#include "support/zip_writer.h"

#include <zip.h>

namespace tomelet {

QByteArray zipArchiveBytes(const QList<ZipPart>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (target == nullptr) return {};
    zip_source_keep(target);  // it outlives the archive, which writes into it on closing
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, nullptr);
    if (archive == nullptr) {
        // A failed open takes no reference, so both are released here: the one from creation and
        // the one from zip_source_keep.
        zip_source_free(target);
        zip_source_free(target);
        return {};
    }
    bool ok = true;
    for (const ZipPart& part : parts) {
        // libzip reads the bytes when the archive is closed: the parts live until then.
        zip_source_t* data =
            zip_source_buffer(archive, part.bytes.constData(), zip_uint64_t(part.bytes.size()), 0);
        const zip_int64_t index =
            data ? zip_file_add(archive, part.name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds.
            if (data) zip_source_free(data);
            ok = false;
            break;
        }
        zip_set_file_compression(archive, zip_uint64_t(index), part.deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 0);
        if (part.encrypted &&
            zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, "secret") != 0)
            ok = false;
    }
    // A failed close leaves the archive open.
    if (!ok || zip_close(archive) != 0) {
        // Discarding drops the archive and its reference to the buffer without writing; the kept
        // reference is released next.
        zip_discard(archive);
        zip_source_free(target);
        return {};
    }
    QByteArray out;
    zip_stat_t stat;
    if (zip_source_stat(target, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) && zip_source_open(target) == 0) {
        out.resize(qsizetype(stat.size));
        const zip_int64_t got = zip_source_read(target, out.data(), stat.size);
        // A short read gives an empty result rather than a cut-off archive.
        if (got != zip_int64_t(stat.size)) out.clear();
        zip_source_close(target);
    }
    zip_source_free(target);
    return out;
}

}  // namespace tomelet
