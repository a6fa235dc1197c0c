#include "core/opening/kindle_book.h"

#include <mobi.h>

#include <QStringDecoder>
#include <QStringList>
#include <QtEndian>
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

// The text records of an old MOBI book (no KF8 parts) decompressed one at a time, so that a
// damaged record costs only itself: libmobi decompresses the records of a book all at once and
// fails on the first it cannot read, so each is given to it alone, in the place of the book's first
// text record in a copy of the record list (the other records, the Huffman tables among them, stay
// where they are). `damaged` counts the records left out; empty when none could be read.
QByteArray oldTextRecordByRecord(const MOBIData* m, qint64 most, int* damaged) {
    std::vector<MOBIPdbRecord> records;
    for (const MOBIPdbRecord* record = m->rec; record; record = record->next) records.push_back(*record);
    for (std::size_t i = 0; i + 1 < records.size(); ++i) records[i].next = &records[i + 1];
    const std::size_t first = 1 + mobi_get_kf8offset(m);
    const std::size_t count = m->rh->text_record_count;
    if (records.empty() || first + count > records.size()) return {};

    MOBIRecord0Header header = *m->rh;
    header.text_record_count = 1;
    header.text_length = 0;
    MOBIData one = *m;
    one.rec = records.data();
    one.rh = &header;
    const std::size_t recordMost = mobi_get_textrecord_maxsize(m);
    std::vector<char> decompressed(recordMost + 1);
    QByteArray text;
    for (std::size_t i = 0; i < count; ++i) {
        const MOBIPdbRecord& record = records[first + i];
        records[first].data = record.data;
        records[first].size = record.size;
        std::size_t length = recordMost;
        if (mobi_get_rawml(&one, decompressed.data(), &length) != MOBI_SUCCESS || length > recordMost ||
            text.size() + qint64(length) > most) {
            ++*damaged;
            continue;
        }
        text.append(decompressed.data(), qsizetype(length));
    }
    return text;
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
    if (!rawml && !mobi_is_kf8(m.get())) {
        int damagedRecords = 0;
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
