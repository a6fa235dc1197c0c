#include "core/opening/kindle_book.h"

#include <mobi.h>

#include <QStringDecoder>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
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
    explicit TextRecordByRecord(const MOBIData* m) : m_book(m), m_header(*m->rh), m_one(*m) {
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

    // A copy of the book in which each text record of `damaged` is replaced by one of blanks that
    // decompresses to as many bytes as the record's place in the text takes (a full record, or the
    // rest of the text for the last one): the offsets of the KF8 skeletons and fragments into the
    // text stay right. The blanks are literal bytes both uncompressed and in PalmDOC's compression,
    // followed by trailing entries of their own for the book's extra-data flags. The copy shares
    // everything else with the book and lives as long as this object; nullptr when the records are
    // compressed in a way no record of blanks can be written in (Huffman).
    const MOBIData* withBlanksFor(const std::vector<std::size_t>& damaged) {
        const uint16_t compression = m_book->rh->compression_type;
        if (compression != MOBI_COMPRESSION_NONE && compression != MOBI_COMPRESSION_PALMDOC) return nullptr;
        const std::size_t recordSize = m_book->rh->text_record_size;
        const std::size_t textLength = m_book->rh->text_length;
        if (recordSize == 0 || m_count == 0) return nullptr;
        const uint16_t flags = m_book->mh && m_book->mh->extra_flags ? *m_book->mh->extra_flags : 0;
        // A trailing entry of one byte each (its size, 1, in the backward form), the multibyte one
        // saying that no byte of a character runs on into the next record.
        QByteArray trailing;
        if (flags & 1) trailing += '\0';
        for (int bit = 1; bit < 16; ++bit)
            if (flags & (1 << bit)) trailing += char(0x81);
        m_patched = m_records;
        for (std::size_t i = 0; i + 1 < m_patched.size(); ++i) m_patched[i].next = &m_patched[i + 1];
        m_blanks.clear();
        m_blanks.reserve(damaged.size());
        for (const std::size_t i : damaged) {
            const std::size_t before = i * recordSize;
            std::size_t length = recordSize;
            if (i + 1 == m_count)
                length = textLength > before ? std::min(recordSize, textLength - before) : 0;
            m_blanks.push_back(QByteArray(qsizetype(length), ' ') + trailing);
            MOBIPdbRecord& record = m_patched[m_first + i];
            record.data = reinterpret_cast<unsigned char*>(m_blanks.back().data());
            record.size = std::size_t(m_blanks.back().size());
        }
        m_patchedBook = *m_book;
        m_patchedBook.rec = m_patched.data();
        return &m_patchedBook;
    }

private:
    const MOBIData* m_book;
    std::vector<MOBIPdbRecord> m_records;
    std::vector<MOBIPdbRecord> m_texts;
    std::size_t m_first = 0;
    std::size_t m_count = 0;
    MOBIRecord0Header m_header;
    MOBIData m_one;
    std::vector<char> m_decompressed;
    std::vector<MOBIPdbRecord> m_patched;
    std::vector<QByteArray> m_blanks;
    MOBIData m_patchedBook{};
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

// A KF8 book whose text records libmobi could not read all at once, parsed with each damaged
// record replaced by one of blanks (TextRecordByRecord::withBlanksFor). A record is damaged when it
// cannot be decompressed, or decompresses to another length than its place in the text takes.
// `damaged` counts them; nullptr when none is damaged or the book cannot be parsed all the same.
MobiRawml parseAroundDamage(const MOBIData* m, int* damaged) {
    TextRecordByRecord records(m);
    const std::size_t recordSize = m->rh->text_record_size;
    std::vector<std::size_t> bad;
    for (std::size_t i = 0; i < records.count(); ++i) {
        QByteArrayView record;
        const bool last = i + 1 == records.count();
        if (!records.read(i, &record) ||
            (last ? std::size_t(record.size()) > recordSize : std::size_t(record.size()) != recordSize))
            bad.push_back(i);
    }
    if (bad.empty()) return nullptr;
    const MOBIData* patched = records.withBlanksFor(bad);
    if (!patched) return nullptr;
    MobiRawml rawml = parse(patched);
    if (rawml) *damaged = int(bad.size());
    return rawml;
}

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
    MobiRawml rawml = parse(m.get());
    int damagedRecords = 0;
    if (!rawml && mobi_is_kf8(m.get())) rawml = parseAroundDamage(m.get(), &damagedRecords);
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
