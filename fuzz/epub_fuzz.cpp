// libFuzzer target for EPUB books. The input holds the parts of a book, separated by lines "@@@":
// the container (META-INF/container.xml), the package document (OPS/book.opf), two documents
// (OPS/a.xhtml, OPS/b.xhtml) and an encryption list (META-INF/encryption.xml); a part left empty is
// left out of the ZIP. The ZIP is made with libzip, once with its entries stored and once deflated,
// and read; the input itself is read as a ZIP too. Besides crashes, hangs and sanitizer reports it
// stops on broken promises:
// - a book reads the same whether its entries are stored or deflated;
// - the limits on what may be inflated only ever refuse a book, they never change its text;
// - the text has no empty or blank line and no line break inside a line;
// - breaking the lines at the block ends changes only where lines end, not the text (for documents
//   without character references, whose decoding can join what a break keeps apart);
// - what is refused holds no text;
// - a document that QXmlStreamReader reads as well-formed is never told damaged (unless its own
//   entities would expand past their budget), with lines broken at the blocks or not;
// - decoding a document in pieces gives what decoding it whole gives.
#include <QByteArray>
#include <QList>
#include <QXmlStreamReader>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/opening/epub_book.h"
#include "core/opening/epub_xhtml.h"
#include "support/zip_writer.h"

using namespace tomelet;

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

bool same(const EpubText& a, const EpubText& b) {
    return a.outcome == b.outcome && a.lines == b.lines && a.missingDocuments == b.missingDocuments &&
           a.damagedDocuments == b.damagedDocuments && a.documentsRead == b.documentsRead;
}

void checkText(const EpubText& text) {
    if (text.outcome != EpubOutcome::Converted) {
        if (!text.lines.isEmpty()) fail("a refused book has text");
        return;
    }
    for (const QString& line : text.lines) {
        if (line.trimmed().isEmpty()) fail("an empty or blank line");
        if (line.contains(u'\n') || line.contains(u'\r')) fail("a line break inside a line");
    }
}

QString withoutBlanks(const QStringList& lines) {
    QString out;
    for (const QString& line : lines)
        for (const QChar c : line)
            if (!c.isSpace()) out += c;
    return out;
}

bool wellFormed(const QString& xhtml) {
    QXmlStreamReader reader(xhtml);
    while (!reader.atEnd()) reader.readNext();
    return !reader.hasError();
}

void checkWhole(const QByteArray& document) {
    bool damaged = false;
    const QString xhtml = decodeXhtml(document, &damaged);
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < document.size(); at += 7) pieces.append(document.mid(at, 7));
    bool piecesDamaged = false;
    if (decodeXhtmlPieces(pieces, &piecesDamaged) != xhtml || piecesDamaged != damaged)
        fail("decoding in pieces differs from decoding whole");
    if (damaged || !wellFormed(xhtml)) return;
    for (const bool breaks : {true, false}) {
        const XhtmlText text = xhtmlToTextLines(xhtml, breaks);
        if (text.damaged && !text.entitiesCut) fail("a well-formed document told damaged");
    }
}

void checkBreaks(const QByteArray& document) {
    const QString xhtml = decodeXhtml(document);
    if (xhtml.contains(u'&')) return;
    const XhtmlText broken = xhtmlToTextLines(xhtml, true);
    const XhtmlText whole = xhtmlToTextLines(xhtml, false);
    if (withoutBlanks(broken.lines) != withoutBlanks(whole.lines))
        fail("breaking at blocks changed the text");
    if (broken.damaged != whole.damaged) fail("breaking at blocks changed what is damaged");
    for (const QString& line : broken.lines)
        if (line.trimmed().isEmpty()) fail("an empty document line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16384) return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const EpubText raw = epubToTextLines(input, {1 << 20, 1 << 21});
    checkText(raw);

    QList<QByteArray> pieces;
    qsizetype from = 0;
    for (qsizetype at = input.indexOf("\n@@@\n"); at >= 0; at = input.indexOf("\n@@@\n", from)) {
        pieces.append(input.mid(from, at - from));
        from = at + 5;
    }
    pieces.append(input.mid(from));
    static const char* const kNames[] = {"META-INF/container.xml", "OPS/book.opf", "OPS/a.xhtml",
                                         "OPS/b.xhtml", "META-INF/encryption.xml"};
    QList<ZipPart> stored{{"mimetype", "application/epub+zip", false}};
    for (qsizetype i = 0; i < pieces.size() && i < 5; ++i) {
        if (pieces[i].isEmpty()) continue;
        stored.append(ZipPart{QString::fromLatin1(kNames[i]), pieces[i], false});
        if (i == 2 || i == 3) {
            checkBreaks(pieces[i]);
            checkWhole(pieces[i]);
        }
    }
    QList<ZipPart> deflated = stored;
    for (ZipPart& part : deflated) part.deflated = part.name != u"mimetype";

    const QByteArray storedZip = zipArchiveBytes(stored);
    const QByteArray deflatedZip = zipArchiveBytes(deflated);
    if (storedZip.isEmpty() || deflatedZip.isEmpty()) fail("libzip made no archive");
    const EpubText fromStored = epubToTextLines(storedZip);
    const EpubText fromDeflated = epubToTextLines(deflatedZip);
    checkText(fromStored);
    if (!same(fromStored, fromDeflated)) fail("stored and deflated entries read differently");

    const EpubText limited = epubToTextLines(deflatedZip, {4096, 6144});
    checkText(limited);
    if (limited.outcome != EpubOutcome::TooLarge && !same(limited, fromDeflated))
        fail("the limits changed a book they did not refuse");
    return 0;
}
