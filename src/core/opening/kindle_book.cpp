#include "core/opening/kindle_book.h"

#include <mobi.h>

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/opening/epub_xhtml.h"
#include "core/shell/code_pages.h"

namespace tomelet {

namespace {

struct MobiFree {
    void operator()(MOBIData* m) const { mobi_free(m); }
    void operator()(MOBIRawml* r) const { mobi_free_rawml(r); }
};
using MobiData = std::unique_ptr<MOBIData, MobiFree>;
using MobiRawml = std::unique_ptr<MOBIRawml, MobiFree>;

// Whether the record list of the Palm database in `bytes` is sound: each record starts inside the
// file and no earlier than the one before it. libmobi takes a record's size as the distance to the
// next one's start, and one that starts earlier would ask it for gigabytes.
bool soundRecordList(const QByteArray& bytes) {
    if (bytes.size() < 78) return false;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype count = qFromBigEndian<quint16>(data + 76);
    if (78 + 8 * count > bytes.size()) return false;
    qint64 previous = 78 + 8 * count;
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 offset = qFromBigEndian<quint32>(data + 78 + 8 * i);
        if (offset < previous || offset > bytes.size()) return false;
        previous = offset;
    }
    return true;
}

// The book in `bytes`, loaded by libmobi from memory; nullptr when it holds none.
MobiData loadMobi(const QByteArray& bytes) {
    if (bytes.isEmpty() || !soundRecordList(bytes)) return nullptr;
    MobiData m(mobi_init());
    if (!m) return nullptr;
    FILE* file = fmemopen(const_cast<char*>(bytes.constData()), std::size_t(bytes.size()), "rb");
    if (!file) return nullptr;
    const MOBI_RET loaded = mobi_load_file(m.get(), file);
    std::fclose(file);
    if (loaded != MOBI_SUCCESS || !m->rh || !m->rec) return nullptr;
    return m;
}

// Parses the text of `m` into its parts (the KF8 files put together from their skeletons and
// fragments), with no more work than reading needs: no table of contents, no dictionary, no links
// rewritten. A KF8 book's text is read as one flow: its other flows (style sheets, SVG) follow the
// first, which the skeletons index from its start, and telling their kinds apart would search the
// whole first flow once for each of them. (A book without skeletons keeps its flows apart.)
MobiRawml parse(const MOBIData* m) {
    MobiRawml rawml(mobi_init_rawml(m));
    if (!rawml) return nullptr;
    MOBIData oneFlow = *m;
    MOBIMobiHeader header{};
    uint32_t oneSection = 1;
    if (m->mh && m->mh->fdst_section_count && mobi_exists_skel_indx(m) && mobi_exists_frag_indx(m)) {
        header = *m->mh;
        header.fdst_section_count = &oneSection;
        oneFlow.mh = &header;
    }
    if (mobi_parse_rawml_opt(rawml.get(), &oneFlow, false, false, false) != MOBI_SUCCESS) return nullptr;
    return rawml;
}

// The text records of a book, each decompressed alone, so that a damaged record costs only itself:
// libmobi decompresses the records of a book all at once and fails on the first it cannot read, so
// each is given to it alone, in the place of the book's first text record in a copy of the record
// list (the other records, the Huffman tables among them, stay where they are).
class TextRecordByRecord {
public:
    explicit TextRecordByRecord(const MOBIData* m) : m_header(*m->rh), m_one(*m) {
        for (const MOBIPdbRecord* record = m->rec; record; record = record->next)
            m_records.push_back(*record);
        for (std::size_t i = 0; i + 1 < m_records.size(); ++i) m_records[i].next = &m_records[i + 1];
        m_first = 1 + mobi_get_kf8offset(m);
        m_count = m->rh->text_record_count;
        if (m_records.empty() || m_first + m_count > m_records.size()) m_count = 0;
        for (std::size_t i = 0; i < m_count; ++i) m_texts.push_back(m_records[m_first + i]);
        m_header.text_record_count = 1;
        m_header.text_length = 0;
        m_one.rec = m_records.data();
        m_one.rh = &m_header;
        m_decompressed.resize(std::size_t(mobi_get_textrecord_maxsize(m)) + 1);
    }

    // How many text records the book holds; 0 when its record list has not room for them.
    std::size_t count() const { return m_count; }

    // The text of record `i` (from 0), decompressed alone; false when libmobi cannot read it.
    bool read(std::size_t i, QByteArrayView* text) {
        m_records[m_first].data = m_texts[i].data;
        m_records[m_first].size = m_texts[i].size;
        const std::size_t most = m_decompressed.size() - 1;
        std::size_t length = most;
        const bool read =
            mobi_get_rawml(&m_one, m_decompressed.data(), &length) == MOBI_SUCCESS && length <= most;
        m_records[m_first] = m_texts[0];
        m_records[m_first].next = m_first + 1 < m_records.size() ? &m_records[m_first + 1] : nullptr;
        if (read) *text = QByteArrayView(m_decompressed.data(), qsizetype(length));
        return read;
    }

private:
    std::vector<MOBIPdbRecord> m_records;
    std::vector<MOBIPdbRecord> m_texts;
    std::size_t m_first = 0;
    std::size_t m_count = 0;
    MOBIRecord0Header m_header;
    MOBIData m_one;
    std::vector<char> m_decompressed;
};

// The text records of an old MOBI book (no KF8 parts) decompressed one at a time and put together,
// the damaged ones left out. `damaged` counts the records left out; empty when none could be read.
QByteArray oldTextRecordByRecord(const MOBIData* m, qint64 most, int* damaged) {
    TextRecordByRecord records(m);
    QByteArray text;
    for (std::size_t i = 0; i < records.count(); ++i) {
        QByteArrayView record;
        if (!records.read(i, &record) || text.size() + record.size() > most) {
            ++*damaged;
            continue;
        }
        text.append(record);
    }
    return text;
}

// How many bytes past its room the decoder below may write: it moves copies and runs of literal
// bytes in whole words and leaves what lies past the text's end to be overwritten.
constexpr qsizetype kInflateSlack = 16;

// The text of one record compressed with PalmDOC's LZ77, written to `out`, which has room for
// `room` bytes and kInflateSlack more that may be written over; its length, or -1 when the record
// is damaged: it ends inside a pair, copies from before its own start, or would overflow the room.
// (libmobi's own decoder moves each copied byte with a call of its own, which made it the better
// part of the conversion's cost.)
qsizetype inflatePalmDoc(const uchar* in, qsizetype size, char* out, qsizetype room) {
    qsizetype o = 0;
    for (qsizetype i = 0; i < size;) {
        const uchar c = in[i++];
        if (c >= 0xC0) {  // a blank and a character
            if (room - o < 2) return -1;
            out[o++] = ' ';
            out[o++] = char(c ^ 0x80);
        } else if (c >= 0x80) {  // a copy of 3 to 10 bytes from up to 2047 back
            if (i == size) return -1;
            const unsigned pair = (unsigned(c) << 8) | in[i++];
            const qsizetype distance = (pair >> 3) & 0x7FF;
            const qsizetype length = (pair & 7) + 3;
            if (distance == 0 || distance > o || room - o < length) return -1;
            if (distance >= 8) {
                // Two words: the second reads no further than the first has written.
                std::memcpy(out + o, out + o - distance, 8);
                std::memcpy(out + o + 8, out + o + 8 - distance, 8);
                o += length;
            } else {
                for (qsizetype k = 0; k < length; ++k, ++o) out[o] = out[o - distance];
            }
        } else if (c >= 1 && c <= 8) {  // that many bytes as they are
            if (size - i < c || room - o < c) return -1;
            if (size - i >= 8)
                std::memcpy(out + o, in + i, 8);
            else
                std::memcpy(out + o, in + i, c);
            i += c;
            o += c;
        } else {  // one byte as it is
            if (o == room) return -1;
            out[o++] = char(c);
        }
    }
    return o;
}

// A book whose text records are compressed with PalmDOC's LZ77 or not at all, with its records
// decompressed here, each alone, and handed to libmobi as uncompressed records without trailing
// entries in a copy of the record list (the copy shares everything else with the book and lives
// as long as this object). A damaged record costs only itself: an old book's text goes on without
// it; in a KF8 book, whose skeletons and fragments place the parts by their offsets into the whole
// text, it takes the room of its text in blanks (a full record, or the rest of the text for the
// last one). A KF8 record that decompresses to another length than its place takes counts as
// damaged too.
class DecompressedBook {
public:
    // Whether the records of `m` are decompressed here: PalmDOC or none, and a file of version 4
    // or later (libmobi reads the records of older files with workarounds of its own).
    static bool takes(const MOBIData* m) {
        const uint16_t compression = m->rh->compression_type;
        return (compression == MOBI_COMPRESSION_PALMDOC || compression == MOBI_COMPRESSION_NONE) &&
               mobi_exists_mobiheader(m) && mobi_get_fileversion(m) > 3;
    }

    explicit DecompressedBook(const MOBIData* m) : m_header(*m->rh), m_mobiHeader(*m->mh), m_book(*m) {
        for (const MOBIPdbRecord* record = m->rec; record; record = record->next)
            m_records.push_back(*record);
        for (std::size_t i = 0; i + 1 < m_records.size(); ++i) m_records[i].next = &m_records[i + 1];
        const std::size_t first = 1 + mobi_get_kf8offset(m);
        const std::size_t count = m->rh->text_record_count;
        const qsizetype room = mobi_get_textrecord_maxsize(m);
        // The room of the whole text is no more than the limits let through (mobi_get_text_maxsize).
        if (m_records.empty() || first + count > m_records.size() ||
            std::size_t(room) * count > mobi_get_text_maxsize(m))
            return;
        const bool kf8 = mobi_is_kf8(m);
        const qsizetype recordSize = m->rh->text_record_size;
        const qsizetype textLength = m->rh->text_length;
        const uint16_t flags = m->mh->extra_flags ? *m->mh->extra_flags : 0;
        const bool compressed = m->rh->compression_type == MOBI_COMPRESSION_PALMDOC;
        m_text.resize(qsizetype(count) * room + kInflateSlack);
        qsizetype used = 0;
        for (std::size_t i = 0; i < count; ++i) {
            MOBIPdbRecord& record = m_records[first + i];
            char* out = m_text.data() + used;
            qsizetype length = -1;
            const std::size_t extra = flags ? mobi_get_record_extrasize(&record, flags) : 0;
            if (extra != MOBI_NOTSET && extra <= record.size) {
                const qsizetype size = qsizetype(record.size - extra);
                if (compressed) {
                    length = inflatePalmDoc(record.data, size, out, room);
                } else if (size <= room) {
                    std::memcpy(out, record.data, std::size_t(size));
                    length = size;
                }
            }
            if (kf8) {
                const qsizetype before = qsizetype(i) * recordSize;
                const qsizetype place =
                    i + 1 < count ? recordSize : std::clamp(textLength - before, qsizetype(0), recordSize);
                if (length != place && !(i + 1 == count && length >= 0 && length <= place)) {
                    length = std::min(place, room);
                    std::memset(out, ' ', std::size_t(length));
                    ++m_damaged;
                }
            } else if (length < 0) {
                length = 0;  // an empty record, which libmobi passes over
                ++m_damaged;
            }
            record.data = reinterpret_cast<unsigned char*>(out);
            record.size = std::size_t(length);
            used += length;
        }
        m_header.compression_type = MOBI_COMPRESSION_NONE;
        m_mobiHeader.extra_flags = nullptr;
        m_book.rec = m_records.data();
        m_book.rh = &m_header;
        m_book.mh = &m_mobiHeader;
        m_ready = true;
    }

    // The copy to parse; nullptr when the record list has not room for the text records.
    const MOBIData* book() const { return m_ready ? &m_book : nullptr; }
    // How many text records were damaged.
    int damaged() const { return m_damaged; }

private:
    MOBIRecord0Header m_header;
    MOBIMobiHeader m_mobiHeader;
    MOBIData m_book;
    std::vector<MOBIPdbRecord> m_records;
    QByteArray m_text;
    int m_damaged = 0;
    bool m_ready = false;
};

// The characters of one part of the book's text: UTF-8, or CP1252 where the book says so and the
// bytes are not UTF-8. One pass over the bytes when they are UTF-8, as they nearly always are.
QString decodePart(const MOBIData* m, const MOBIPart* part, bool* damaged) {
    const char* data = reinterpret_cast<const char*>(part->data);
    const qsizetype size = qsizetype(part->size);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(data, size));
    if (!utf8.hasError()) return text;
    if (m->mh && m->mh->text_encoding && *m->mh->text_encoding == MOBI_CP1252) {
        text.clear();
        CodePageDecoder decoder;
        decoder.decode(data, size, kWesternCodePage, text);
        return text;
    }
    *damaged = true;
    return text;
}

// The language the book declares: its metadata's language, else the locale of its header ("en-us",
// "fr"). "" for none, and for a locale that names no language ("neutral", the header's 0).
QString declaredLanguage(const MOBIData* m) {
    const std::unique_ptr<char, decltype(&std::free)> raw(mobi_meta_get_language(m), &std::free);
    if (!raw) return {};
    const QString tag = QString::fromUtf8(raw.get()).trimmed();
    // A language tag: a language of two or three letters, then subtags of letters and digits.
    static const QRegularExpression kTag(QStringLiteral("^[A-Za-z]{2,3}([-_][A-Za-z0-9]{1,8})*$"));
    return tag.size() <= 35 && kTag.match(tag).hasMatch() ? tag : QString();
}

}  // namespace

BookText kindleToTextLines(const QByteArray& bytes, const ZipLimits& limits) {
    const MobiData m = loadMobi(bytes);
    if (!m) return refusedBook(BookOutcome::NotThisFormat, QStringLiteral("it is no MOBI or AZW file"));
    if (mobi_is_encrypted(m.get())) return refusedBook(BookOutcome::Encrypted, QString());
    if (mobi_is_replica(m.get()))
        return refusedBook(BookOutcome::NotThisFormat,
                           QStringLiteral("it is a print replica (a PDF), not a text"));
    if (m->rh->text_record_count == 0)
        return refusedBook(BookOutcome::NoText, QStringLiteral("it holds no text"));
    const std::size_t most = mobi_get_text_maxsize(m.get());
    if (most == 0 || qint64(most) > limits.totalBytes || qint64(m->rh->text_length) > limits.totalBytes)
        return refusedBook(BookOutcome::TooLarge, QStringLiteral("its text"));

    BookText text;
    text.language = declaredLanguage(m.get());
    MobiRawml rawml;
    int damagedRecords = 0;
    if (DecompressedBook::takes(m.get())) {
        const DecompressedBook decompressed(m.get());
        if (decompressed.book()) rawml = parse(decompressed.book());
        if (rawml) damagedRecords = decompressed.damaged();
    } else {
        rawml = parse(m.get());
    }
    if (!rawml && !mobi_is_kf8(m.get())) {
        const QByteArray readable = oldTextRecordByRecord(m.get(), qint64(most), &damagedRecords);
        if (!readable.isEmpty()) {
            MOBIPart whole{};
            whole.data = reinterpret_cast<unsigned char*>(const_cast<char*>(readable.constData()));
            whole.size = std::size_t(readable.size());
            bool damaged = false;
            text.lines = xhtmlToTextLines(decodePart(m.get(), &whole, &damaged)).lines;
            if (damagedRecords > 0)
                text.damage.append(QStringLiteral("%1 of its %2 text records cannot be read")
                                       .arg(damagedRecords)
                                       .arg(m->rh->text_record_count));
            if (damaged) text.damage.append(QStringLiteral("Some of its characters are not valid UTF-8"));
            if (!text.lines.isEmpty()) {
                text.outcome = BookOutcome::Converted;
                return text;
            }
        }
    }
    if (!rawml)
        return refusedBook(BookOutcome::NotThisFormat, QStringLiteral("its text records cannot be read"));
    // The rebuilt parts in reading order; without them, the text as its records hold it.
    const MOBIPart* parts = rawml->markup ? rawml->markup : rawml->flow;
    bool damaged = false;
    for (const MOBIPart* part = parts; part; part = part->next) {
        if (part->type != T_HTML || !part->data) continue;
        if (rawml->markup == nullptr && part != parts) break;  // the flows after the first are CSS, SVG
        const XhtmlText partText = xhtmlToTextLines(decodePart(m.get(), part, &damaged));
        text.lines.append(partText.lines);
    }
    if (damagedRecords > 0)
        text.damage.append(QStringLiteral("%1 of its %2 text records cannot be read")
                               .arg(damagedRecords)
                               .arg(m->rh->text_record_count));
    if (damaged) text.damage.append(QStringLiteral("Some of its characters are not valid UTF-8"));
    if (text.lines.isEmpty()) {
        text.outcome = BookOutcome::NoText;
        text.error = QStringLiteral("it holds no text");
        text.damage.clear();
        return text;
    }
    text.outcome = BookOutcome::Converted;
    return text;
}

WholeBookConversion convertKindleFile(const QString& kindlePath, const QString& newFileName,
                                      const ZipLimits& limits) {
    return convertBookFile(kindlePath, newFileName,
                           [&](const QByteArray& bytes) { return kindleToTextLines(bytes, limits); });
}

}  // namespace tomelet
