/*
 * Turns an FB2 book, bare or inside a ZIP archive, into text lines. The bytes are first unpacked
 * if they begin as a ZIP archive, then decoded to characters by byte-order mark or declared code
 * page, then walked once by a streaming XML reader that ends a line at block elements. Notes are
 * gathered apart and joined on after the other bodies. Whether a body was met decides between
 * refusing the input and keeping what was read: a fault after the first body has begun becomes a
 * damage note beside the text.
 */
#include "core/opening/fb2_book.h"

#include <zip.h>

#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>
#include <cstring>

#include "core/opening/epub_xhtml.h"
#include "core/shell/code_pages.h"

namespace tomelet {

namespace {

// The names of the ZIP archive's entries that are files, in the archive's order.
QStringList zipFileNames(const QByteArray& bytes) {
    QStringList names;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads straight from `bytes`, which must stay
    // alive and unchanged until the archive is discarded.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_error_fini(&error);
    if (!source) return names;
    zip_error_t openErrorInfo;
    zip_error_init(&openErrorInfo);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &openErrorInfo);
    zip_error_fini(&openErrorInfo);
    // A failed open leaves the source with the caller, so it is freed here; after a successful
    // open the archive owns it and zip_discard releases both.
    if (!archive) {
        zip_source_free(source);
        return names;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        // A name ending in "/" is a directory entry. libzip hands names out as UTF-8 and keeps the
        // memory, so each is copied into a QString before the archive goes.
        if (name && *name && name[std::strlen(name) - 1] != '/') names.append(QString::fromUtf8(name));
    }
    zip_discard(archive);
    return names;
}

// The code page an XML declaration's encoding name stands for; 0 for UTF-8 and the names decodeXhtml
// reads itself (UTF-16, Latin-1, ASCII) or does not know.
int declaredCodePage(const QByteArray& bytes) {
    // The match must begin at the very first byte, and `[^>]*?` keeps it inside the declaration,
    // so an "encoding=" further on in the document is not taken.
    static const QRegularExpression declaration(
        QStringLiteral("^<\\?xml[^>]*?encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    // Latin-1 gives one character for each byte, so this cannot fail whatever the real encoding
    // is, and the declaration itself is plain ASCII.
    const QString head = QString::fromLatin1(bytes.left(256));
    const QRegularExpressionMatch m = declaration.match(head);
    if (!m.hasMatch()) return 0;
    // Case, "_" and "-" are dropped before comparing: "Windows-1251" becomes "windows1251" and
    // gives 1251, "KOI8-R" becomes "koi8r" and gives 20866.
    QString name = m.captured(1).toLower();
    name.remove(u'_');
    name.remove(u'-');
    static const QRegularExpression windows(QStringLiteral("^(?:windows|cp|win)(125[0-8]|874|866)$"));
    const QRegularExpressionMatch w = windows.match(name);
    if (w.hasMatch()) return w.captured(1).toInt();
    if (name == u"ibm866") return 866;
    if (name == u"koi8r" || name == u"koi8") return 20866;
    if (name == u"koi8u") return 21866;
    return 0;
}

// The characters of the document: a byte-order mark, else the XML declaration's code page, else
// what decodeXhtml reads. The declaration is left in place; the reader is given characters, not
// bytes, and reads no encoding from it.
QString decodeFb2(const QByteArray& bytes, bool* damaged) {
    const bool bom =
        bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    // A byte-order mark outranks the declaration: with one present the declared name is not even
    // looked at, and decodeXhtml handles the mark.
    const int codePage = bom ? 0 : declaredCodePage(bytes);
    if (codePage == 0) return decodeXhtml(bytes, damaged);
    CodePageDecoder decoder;
    QString text;
    decoder.decode(bytes.constData(), bytes.size(), codePage, text);
    return text;
}

// Elements not listed here, such as "emphasis" or "strong", are inline: their text runs on in the
// current line. Names are compared with letter case.
bool isBlock(QStringView name) {
    static const QStringList blocks{
        QStringLiteral("p"),           QStringLiteral("v"),          QStringLiteral("subtitle"),
        QStringLiteral("text-author"), QStringLiteral("title"),      QStringLiteral("epigraph"),
        QStringLiteral("cite"),        QStringLiteral("poem"),       QStringLiteral("stanza"),
        QStringLiteral("section"),     QStringLiteral("date"),       QStringLiteral("empty-line"),
        QStringLiteral("table"),       QStringLiteral("tr"),         QStringLiteral("td"),
        QStringLiteral("th"),          QStringLiteral("annotation"), QStringLiteral("body"),
        QStringLiteral("image"),
    };
    return blocks.contains(name);
}

// Reads the bodies of the document; a body of notes is set apart in `notes`.
struct Fb2Reading {
    QStringList lines;
    QStringList notes;
    // Counted at the start tag, so a document that breaks off inside its first body still counts
    // as having one.
    qsizetype bodies = 0;
    QString fault;     // where and why the XML stops holding together
    QString language;  // the lang of the description's title-info, "" for none
};

// The longest language tag kept ("zh-Hant-TW" and the like are far shorter).
constexpr qsizetype kLongestLanguage = 35;

// Reads the description the reader stands at, up to its end: the language its title-info gives.
QString languageOfDescription(QXmlStreamReader& reader) {
    // Each readNextStartElement loop ends at its parent's end tag, so on return the description's
    // own end tag has been consumed. The first "lang" that isn't blank wins; a blank one leaves
    // `language` empty and lets a later one be taken.
    QString language;
    while (reader.readNextStartElement()) {
        if (reader.name() != u"title-info") {
            reader.skipCurrentElement();
            continue;
        }
        while (reader.readNextStartElement()) {
            if (reader.name() == u"lang" && language.isEmpty())
                language = reader.readElementText(QXmlStreamReader::SkipChildElements)
                               .simplified()
                               .left(kLongestLanguage);
            else
                reader.skipCurrentElement();
        }
    }
    return language;
}

// `depth` must match the reader's position, since bodies are recognised only as children of the
// root: the root is 1, a body 2, a paragraph directly in it 3.
Fb2Reading readFb2(const QString& xml) {
    Fb2Reading reading;
    QXmlStreamReader reader(xml);
    int depth = 0;      // open elements
    int bodyDepth = 0;  // depth of the body being read, 0 outside any body
    bool notesBody = false;
    QString line;
    // The target list depends on `notesBody`, so pending text must be flushed before another body
    // changes it; the flush at a body's end tag sees to that.
    const auto flush = [&] {
        appendFoldedLine(notesBody ? reading.notes : reading.lines, line);
        line.clear();
    };
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        switch (token) {
            case QXmlStreamReader::DTD:
                // A document type declaration comes before the root, so returning here leaves
                // `bodies` at 0 and the caller refuses the book with this fault as its reason.
                if (!reader.entityDeclarations().isEmpty()) {
                    reading.fault = QStringLiteral("it declares entities, which are not read");
                    return reading;
                }
                break;
            case QXmlStreamReader::StartElement: {
                ++depth;
                const QStringView name = reader.name();
                if (bodyDepth == 0) {
                    if (name == u"body" && depth == 2) {
                        bodyDepth = depth;
                        ++reading.bodies;
                        const QStringView bodyName = reader.attributes().value(QStringLiteral("name"));
                        notesBody = bodyName == u"notes" || bodyName == u"comments";
                    } else if (name == u"description" && depth == 2 && reading.language.isEmpty()) {
                        // Of the description only the language the book is written in is read.
                        reading.language = languageOfDescription(reader);
                        // The end tag was consumed inside languageOfDescription and won't reach
                        // the EndElement case, so the count is taken back here; skipCurrentElement
                        // below needs the same.
                        --depth;
                    } else if (depth > 1) {
                        // The binaries and anything else beside the bodies.
                        reader.skipCurrentElement();
                        --depth;
                    }
                    break;
                }
                // Text standing before a nested block gets a line of its own instead of running
                // into the block's text.
                if (isBlock(name)) flush();
                break;
            }
            case QXmlStreamReader::EndElement:
                // The flush comes before `bodyDepth` is reset, and the reset before `depth` drops:
                // at "</body>" both are 2, so the body closes, and `depth` then returns to 1.
                if (bodyDepth != 0 && isBlock(reader.name())) flush();
                if (depth == bodyDepth) bodyDepth = 0;
                --depth;
                break;
            case QXmlStreamReader::Characters:
                // Text is added up because inline tags split it: "<p>a <emphasis>b</emphasis>
                // c</p>" arrives in three pieces and makes the one line "a b c".
                if (bodyDepth != 0) line += reader.text();
                break;
            default:
                break;
        }
    }
    // When the XML breaks off inside a paragraph no end tag comes, so the text gathered so far is
    // saved here.
    flush();
    if (reader.hasError())
        reading.fault = QStringLiteral("the XML breaks off at line %1 (%2)")
                            .arg(reader.lineNumber())
                            .arg(reader.errorString());
    return reading;
}

}  // namespace

BookText fb2ToTextLines(const QByteArray& bytes, const ZipLimits& limits) {
    QByteArray document;
    if (bytes.startsWith("PK\x03\x04")) {
        QStringList names = zipFileNames(bytes);
        QStringList fb2Names;
        for (const QString& name : names)
            if (name.endsWith(QStringLiteral(".fb2"), Qt::CaseInsensitive)) fb2Names.append(name);
        // An archive with a single file is accepted whatever its name; with several files, exactly
        // one must end in ".fb2".
        if (fb2Names.isEmpty() && names.size() == 1) fb2Names = names;
        if (fb2Names.size() != 1)
            return refusedBook(
                BookOutcome::NotThisFormat,
                fb2Names.isEmpty()
                    ? QStringLiteral("the ZIP archive holds no FB2 book")
                    : QStringLiteral("the ZIP archive holds %1 FB2 books, not one").arg(fb2Names.size()));
        QString reason;
        const std::unique_ptr<ZipArchive> archive = ZipArchive::open(bytes, limits, nullptr, &reason);
        if (!archive)
            return refusedBook(BookOutcome::NotThisFormat,
                               QStringLiteral("it is not a ZIP archive (%1)").arg(reason));
        ZipArchive::Entry entry = archive->read(fb2Names.first());
        switch (entry.status) {
            case ZipArchive::EntryStatus::Encrypted:
                return refusedBook(BookOutcome::Encrypted, QString());
            case ZipArchive::EntryStatus::TooLarge:
                return refusedBook(BookOutcome::TooLarge, fb2Names.first());
            case ZipArchive::EntryStatus::Missing:
                return refusedBook(BookOutcome::NotThisFormat,
                                   QStringLiteral("the ZIP archive holds no FB2 book"));
            // A damaged entry is not refused here: the bytes it carries go on to be decoded, and
            // are refused below only if no body is found in them.
            case ZipArchive::EntryStatus::Damaged:
            case ZipArchive::EntryStatus::Read:
                break;
        }
        document = std::move(entry.bytes);
    } else {
        // A bare document is held to the same limit as an archive's entry.
        if (bytes.size() > limits.entryBytes)
            return refusedBook(BookOutcome::TooLarge, QStringLiteral("the book"));
        document = bytes;
    }

    bool damaged = false;
    const QString xml = decodeFb2(document, &damaged);
    // Drops this reference before parsing, so that unpacked bytes are not held beside the decoded
    // text; for a bare book the caller's copy remains.
    document.clear();
    Fb2Reading reading = readFb2(xml);
    if (reading.bodies == 0) {
        return refusedBook(BookOutcome::NotThisFormat,
                           reading.fault.isEmpty()
                               ? QStringLiteral("it has no body, the part of an FB2 book that holds its text")
                               : reading.fault);
    }
    BookText text;
    text.lines = std::move(reading.lines);
    text.lines.append(reading.notes);
    text.language = reading.language;
    if (damaged) text.damage.append(QStringLiteral("Some of its characters are not valid in its encoding"));
    if (!reading.fault.isEmpty()) {
        QString fault = reading.fault;
        // Faults are worded as the tail of a message, while damage notes are sentences, hence the
        // capital. The index is valid because the fault was just found not empty.
        fault[0] = fault[0].toUpper();
        text.damage.append(fault);
    }
    // Damage notes already added stay in the result here, next to the NoText outcome.
    if (text.lines.isEmpty()) {
        text.outcome = BookOutcome::NoText;
        text.error = reading.fault.isEmpty() ? QStringLiteral("its bodies hold no text") : reading.fault;
        return text;
    }
    text.outcome = BookOutcome::Converted;
    return text;
}

WholeBookConversion convertFb2File(const QString& fb2Path, const QString& newFileName,
                                   const ZipLimits& limits) {
    // The lambda holds `limits` by reference, so it must not be called after this function
    // returns.
    return convertBookFile(fb2Path, newFileName,
                           [&](const QByteArray& bytes) { return fb2ToTextLines(bytes, limits); });
}

}  // namespace tomelet
