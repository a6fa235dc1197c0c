#include "core/opening/kindle_book.h"

#include <mobi.h>

#include <QStringList>
#include <cstdio>
#include <memory>

#include "core/opening/epub_xhtml.h"
#include "core/shell/code_pages.h"
#include "core/shell/text_decoding.h"

namespace tomelet {

namespace {

struct MobiFree {
    void operator()(MOBIData* m) const { mobi_free(m); }
    void operator()(MOBIRawml* r) const { mobi_free_rawml(r); }
};
using MobiData = std::unique_ptr<MOBIData, MobiFree>;
using MobiRawml = std::unique_ptr<MOBIRawml, MobiFree>;

// The book in `bytes`, loaded by libmobi from memory; nullptr when it holds none.
MobiData loadMobi(const QByteArray& bytes) {
    if (bytes.isEmpty()) return nullptr;
    MobiData m(mobi_init());
    if (!m) return nullptr;
    FILE* file = fmemopen(const_cast<char*>(bytes.constData()), std::size_t(bytes.size()), "rb");
    if (!file) return nullptr;
    const MOBI_RET loaded = mobi_load_file(m.get(), file);
    std::fclose(file);
    if (loaded != MOBI_SUCCESS || !m->rh || !m->rec) return nullptr;
    return m;
}

// Parses the text of `m`, the parts rebuilt (KF8) when `reconstruct`.
MobiRawml parse(const MOBIData* m, bool reconstruct) {
    MobiRawml rawml(mobi_init_rawml(m));
    if (!rawml) return nullptr;
    if (mobi_parse_rawml_opt(rawml.get(), m, false, false, reconstruct) != MOBI_SUCCESS) return nullptr;
    return rawml;
}

// The characters of one part of the book's text: UTF-8, or CP1252 where the book says so and the
// bytes are not UTF-8.
QString decodePart(const MOBIData* m, const MOBIPart* part, bool* damaged) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(part->data), qsizetype(part->size));
    const bool cp1252 = m->mh && m->mh->text_encoding && *m->mh->text_encoding == MOBI_CP1252;
    if (cp1252 && !isValidUtf8(bytes.constData(), bytes.size())) {
        CodePageDecoder decoder;
        QString text;
        decoder.decode(bytes.constData(), bytes.size(), kWesternCodePage, text);
        return text;
    }
    if (!isValidUtf8(bytes.constData(), bytes.size())) *damaged = true;
    return QString::fromUtf8(bytes.constData(), bytes.size());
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
    MobiRawml rawml = parse(m.get(), true);
    if (!rawml) rawml = parse(m.get(), false);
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

BookConversion convertKindleFile(const QString& kindlePath, const QString& newFileName,
                                 const ZipLimits& limits) {
    return convertBookFile(kindlePath, newFileName,
                           [&](const QByteArray& bytes) { return kindleToTextLines(bytes, limits); });
}

}  // namespace tomelet
