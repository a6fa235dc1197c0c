// EPUB books made in the test (with libzip), good and bad, turned into text.
#include "core/opening/epub_book.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "core/opening/epub_archive.h"
#include "core/test_files.h"
#include "support/zip_writer.h"

namespace tomelet {
namespace {

// One string per list lets a failing comparison print both texts whole. "|" marks the line breaks,
// so ["a b"] and ["a", "b"] show as different strings.
std::string shown(const QStringList& lines) { return lines.join(QStringLiteral("|")).toStdString(); }

// Names OPS/book.opf as the package, so hrefs in the package count from OPS/: "c1.xhtml" there is
// the entry OPS/c1.xhtml.
const QByteArray kContainer = R"(<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path="OPS/book.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>)";

// A chapter of an EPUB book around `body`.
QByteArray chapter(const QByteArray& body) {
    // The title and the style sheet link are there to be skipped: the tests compare exact lines,
    // so a reader that let the head into the text would fail them. `body` goes in as it stands, so
    // a case may pass text without a block around it.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>chapter.xhtml</title>
<link rel="stylesheet" href="style.css" type="text/css"/></head>
<body>)" + body +
           "</body></html>\n";
}

// The defaults let {"c1.xhtml"} stand for an ordinary chapter; a case spells out the type and the
// flag where it needs a picture, a style sheet or a document outside the linear order.
struct SpineItem {
    QString href;
    QString mediaType = QStringLiteral("application/xhtml+xml");
    bool linear = true;
};

// The package document of a book whose spine holds `items` in order, each in the manifest.
QByteArray packageOf(const QList<SpineItem>& items) {
    // The position in `items` is what ties the two lists together: item 1 gets the id d1 in the
    // manifest and the idref d1 in the spine. Hrefs go in unescaped, so they must not hold quotes
    // or ampersands.
    QByteArray manifest, spine;
    for (int i = 0; i < items.size(); ++i) {
        // The number is filled in first, then href and type in one call, so a percent sign in an
        // href is not taken for a further placeholder.
        manifest += QStringLiteral("<item id=\"d%1\" href=\"%2\" media-type=\"%3\"/>\n")
                        .arg(i)
                        .arg(items[i].href, items[i].mediaType)
                        .toUtf8();
        // A linear item gives exactly <itemref idref="d1"/>. The case of the item not in the
        // manifest searches for that very text, so a change of the spacing here would leave its
        // package unaltered.
        spine += QStringLiteral("<itemref idref=\"d%1\"%2/>\n")
                     .arg(i)
                     .arg(items[i].linear ? "" : " linear=\"no\"")
                     .toUtf8();
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">
<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Book</dc:title></metadata>
<manifest>
)" + manifest +
           "</manifest>\n<spine>\n" + spine + "</spine>\n</package>\n";
}

// A book of two chapters: the parts of its ZIP, which a case may change.
QList<ZipPart> twoChapters() {
    // The order matters. EPUB wants the mimetype entry first and uncompressed, and cases below
    // rely on positions: index 2 is just behind the container, index 3 is OPS/c1.xhtml.
    return {
        {"mimetype", "application/epub+zip", false},
        {"META-INF/container.xml", kContainer},
        {"OPS/book.opf", packageOf({{"c1.xhtml"}, {"c2.xhtml"}})},
        {"OPS/c1.xhtml", chapter("<h1>Chapter One</h1><p>It begins.</p><p>It goes on.</p>")},
        {"OPS/c2.xhtml", chapter("<h1>Chapter Two</h1>\n<p>It ends.</p>")},
        {"OPS/style.css", "p { margin: 0 }"},
    };
}

// The text of both chapters in spine order. Neither the chapters' title nor the style sheet adds a
// line.
const QStringList kTwoChaptersText = {"Chapter One", "It begins.", "It goes on.", "Chapter Two", "It ends."};

// Works on its own copy of the list, so the caller's parts stay as they were. A name that is not
// in the list changes nothing and raises no error, so it must match the entry's full path.
QList<ZipPart> replaced(QList<ZipPart> parts, const QString& name, const QByteArray& bytes) {
    for (ZipPart& part : parts)
        if (part.name == name) part.bytes = bytes;
    return parts;
}

// Like replaced(), this alters a copy and passes over a name that is not there.
QList<ZipPart> without(QList<ZipPart> parts, const QString& name) {
    parts.removeIf([&](const ZipPart& part) { return part.name == name; });
    return parts;
}

// EXPECT rather than ASSERT, since an ASSERT can't be used in a function that returns a value.
// After a failure the empty array is still returned and the calling test goes on with it.
QByteArray zipOf(const QList<ZipPart>& parts) {
    const QByteArray bytes = zipArchiveBytes(parts);
    EXPECT_FALSE(bytes.isEmpty()) << "libzip made no archive";
    return bytes;
}

// Sets the size that the ZIP's headers declare for `name` (local header and central directory).
QByteArray withDeclaredSize(QByteArray zip, const QByteArray& name, quint32 size) {
    // ZIP headers keep numbers with the lowest byte first: a size of 200 is written as C8 00 00
    // 00.
    const auto put = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i) zip[at + i] = char((size >> (8 * i)) & 0xFF);
    };
    // In a local header the uncompressed size is at byte 22 and the name at byte 30. Comparing the
    // name also passes over a signature that turns up by chance in packed data. The comparison
    // covers the length of `name` alone, so an entry whose name merely begins with it would be
    // changed too.
    for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0; at = zip.indexOf("PK\x03\x04", at + 4))
        if (zip.mid(at + 30, name.size()) == name) put(at + 22);
    // The central directory has a copy of the size, here at byte 24 with the name at byte 46. Both
    // are changed so that the archive tells the same untrue size wherever a reader looks.
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4))
        if (zip.mid(at + 46, name.size()) == name) put(at + 24);
    return zip;
}

// Wraps the text in a conversion without writing a file, so that epubConversionMessage() can be
// tried on books held in memory.
EpubConversion readBook(const QByteArray& epub, const ZipLimits& limits = {}) {
    EpubConversion conversion;
    conversion.text = epubToTextLines(epub, limits);
    return conversion;
}

// The plain case against which the bad books are measured: nothing missing, nothing damaged, and
// so an empty message for the user.
TEST(EpubBook, ReadsTheSpineInOrderEachDocumentOnNewLines) {
    const EpubText text = epubToTextLines(zipOf(twoChapters()));
    EXPECT_EQ(text.outcome, EpubOutcome::Converted);
    EXPECT_EQ(shown(text.lines), shown(kTwoChaptersText));
    EXPECT_EQ(text.documentsRead, 2);
    EXPECT_TRUE(text.missingDocuments.isEmpty());
    EXPECT_TRUE(text.damagedDocuments.isEmpty());
    EXPECT_TRUE(epubConversionMessage(readBook(zipOf(twoChapters())), "B.epub").isEmpty());
}

// The spine runs cover, c1, picture, c2, toc, with cover and toc marked non-linear. Expected are
// c1 and c2 first, then cover and toc in their own order, and nothing from the picture.
TEST(EpubBook, EachDocumentStartsAtANewLineAndNonLinearOnesComeLast) {
    QList<ZipPart> parts = twoChapters();
    parts = replaced(parts, "OPS/book.opf",
                     packageOf({{"cover.xhtml", "application/xhtml+xml", false},
                                {"c1.xhtml"},
                                {"images/cover.jpg", "image/jpeg"},
                                {"c2.xhtml"},
                                {"toc.xhtml", "application/xhtml+xml", false}}));
    // Neither chapter has a block element where they meet, so the line break between them can come
    // from nothing but the change of document. The <i> in the second must not break its line.
    parts = replaced(parts, "OPS/c1.xhtml", chapter("text that ends without a block"));
    parts = replaced(parts, "OPS/c2.xhtml", chapter("and text that <i>starts</i> without one"));
    parts.append(ZipPart{"OPS/cover.xhtml", chapter("<p>The cover</p>")});
    parts.append(ZipPart{"OPS/toc.xhtml", chapter("<nav><ol><li>One</li><li>Two</li></ol></nav>")});
    parts.append(ZipPart{"OPS/images/cover.jpg", "\xFF\xD8\xFF not text"});
    const EpubText text = epubToTextLines(zipOf(parts));
    EXPECT_EQ(text.outcome, EpubOutcome::Converted);
    EXPECT_EQ(shown(text.lines),
              "text that ends without a block|and text that starts without one|The cover|One|Two");
}

TEST(EpubBook, ReadsDocumentsInUtf16AndOldStoredEntries) {
    const QString body = QString::fromUtf8("<p>Été — “quoted”</p>");
    // Little-endian with its mark; big-endian without one, as its declaration says.
    QByteArray le("\xFF\xFE", 2), be;
    // Each UTF-16 unit is written low byte first: É (U+00C9) becomes C9 00. The declaration inside
    // still says UTF-8, so the byte order mark has to win over it.
    for (const QChar c : QString::fromUtf8(chapter(body.toUtf8())))
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    // High byte first here, É being 00 C9. With no mark in front, the reader has to see from the
    // zero bytes how to read the declaration at all.
    for (const QChar c : QString::fromUtf8(chapter(body.toUtf8()).replace("UTF-8", "UTF-16")))
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    QList<ZipPart> parts = replaced(replaced(twoChapters(), "OPS/c1.xhtml", le), "OPS/c2.xhtml", be);
    // Stores every part uncompressed, so the same test also covers entries that need no inflating.
    for (ZipPart& part : parts) part.deflated = false;
    const EpubText text = epubToTextLines(zipOf(parts));
    EXPECT_EQ(text.outcome, EpubOutcome::Converted);
    EXPECT_EQ(shown(text.lines), "Été — “quoted”|Été — “quoted”");
    EXPECT_TRUE(text.damagedDocuments.isEmpty());
}

// A bad book, what reading it gives and what the user is told ("B.epub" is its path).
struct BadCase {
    // Also becomes the test's name once other characters are turned into '_', so two cases must
    // not differ in punctuation alone.
    const char* name;
    // A function, so that the archive is made while its test runs and a failure in zipOf() is
    // reported for that case.
    std::function<QByteArray()> book;
    EpubOutcome outcome;
    QString told;  // the message starts so; for a converted book it is the whole message
    // Left empty for a book that gives no text; the test compares the lines in either case.
    QStringList lines = {};
    ZipLimits limits = {};
};

// GoogleTest finds this overload by the type of its argument and prints the case's name instead of
// the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// The opening shared by most refusals; a case adds the reason. It has to be defined above
// kBadCases, which is built from it at start-up in the order of the file.
const QString kCannot = QStringLiteral("Could not open B.epub as an EPUB book: ");
const QString kNotAll = QStringLiteral("Not all of B.epub could be read; the rest has been converted.");

// A ZIP's central directory stands at its end, so the first half has lost the list of entries and
// cannot be opened, though it still begins like a ZIP.
QByteArray cutShort(const QByteArray& zip) { return zip.left(zip.size() / 2); }

const BadCase kBadCases[] = {
    {"not a ZIP", [] { return QByteArray("Call me Ishmael. Some years ago, never mind how long precisely"); },
     EpubOutcome::NotAZip, kCannot + "it is not a ZIP archive"},
    {"an empty file", [] { return QByteArray(); }, EpubOutcome::NotAZip, kCannot + "it is not a ZIP archive"},
    {"a ZIP cut short", [] { return cutShort(zipOf(twoChapters())); }, EpubOutcome::Damaged,
     kCannot + "it is damaged or incomplete."},
    {"a ZIP cut short after its first header", [] { return zipOf(twoChapters()).left(40); },
     EpubOutcome::Damaged, kCannot + "it is damaged or incomplete."},
    {"no container", [] { return zipOf(without(twoChapters(), "META-INF/container.xml")); },
     EpubOutcome::NoContainer, kCannot + "it has no META-INF/container.xml."},
    {"a damaged container",
     [] { return zipOf(replaced(twoChapters(), "META-INF/container.xml", "<container><root")); },
     EpubOutcome::NoPackage, kCannot + "its META-INF/container.xml is damaged (line 1: "},
    {"a container naming no package",
     [] {
         return zipOf(
             replaced(twoChapters(), "META-INF/container.xml", "<container><rootfiles/></container>"));
     },
     EpubOutcome::NoPackage, kCannot + "its META-INF/container.xml names no package document."},
    {"the package missing", [] { return zipOf(without(twoChapters(), "OPS/book.opf")); },
     EpubOutcome::NoPackage, kCannot + "its package document OPS/book.opf is missing."},
    {"a damaged package",
     [] { return zipOf(replaced(twoChapters(), "OPS/book.opf", "<package><manifest><item")); },
     EpubOutcome::NoPackage, kCannot + "its package document OPS/book.opf is damaged (line 1: "},
    {"a package naming a missing document",
     [] {
         return zipOf(replaced(twoChapters(), "OPS/book.opf",
                               packageOf({{"c1.xhtml"}, {"gone.xhtml"}, {"c2.xhtml"}})));
     },
     EpubOutcome::Converted, kNotAll + "\rMissing from the book: OPS/gone.xhtml.", kTwoChaptersText},
    {"a spine naming an item not in the manifest",
     [] {
         QByteArray package = packageOf({{"c1.xhtml"}, {"c2.xhtml"}});
         package.replace("<itemref idref=\"d1\"/>", "<itemref idref=\"ghost\"/><itemref idref=\"d1\"/>");
         return zipOf(replaced(twoChapters(), "OPS/book.opf", package));
     },
     EpubOutcome::Converted, kNotAll + "\rMissing from the book: ghost.", kTwoChaptersText},
    {"every document missing",
     [] { return zipOf(without(without(twoChapters(), "OPS/c1.xhtml"), "OPS/c2.xhtml")); },
     EpubOutcome::NoText, kCannot + "none of the documents of its reading order is in it."},
    {"no text document",
     [] {
         return zipOf(replaced(twoChapters(), "OPS/book.opf", packageOf({{"style.css", "text/css"}})));
     },
     EpubOutcome::NoText, kCannot + "its reading order holds no text document."},
    {"documents without text",
     [] {
         const QByteArray picture = chapter("<div><img src=\"p.png\" alt=\"A picture\"/></div>");
         return zipOf(replaced(replaced(twoChapters(), "OPS/c1.xhtml", picture), "OPS/c2.xhtml", picture));
     },
     EpubOutcome::NoText, kCannot + "its documents hold no text (pictures only?)."},
    {"a document cut short",
     [] {
         QByteArray cut = chapter("<h1>Chapter Two</h1>\n<p>It ends.</p>");
         cut.truncate(cut.indexOf("nds."));
         return zipOf(replaced(twoChapters(), "OPS/c2.xhtml", cut));
     },
     EpubOutcome::Converted,
     kNotAll + "\rDamaged, read as far as they go: OPS/c2.xhtml.",
     {"Chapter One", "It begins.", "It goes on.", "Chapter Two", "It e"}},
    {"a document whose stored bytes fail their checksum",
     [] {
         QList<ZipPart> parts = twoChapters();
         for (ZipPart& part : parts) part.deflated = false;
         QByteArray zip = zipOf(parts);
         zip.replace("It ends.", "It bends");
         return zip;
     },
     EpubOutcome::Converted,
     kNotAll + "\rDamaged, read as far as they go: OPS/c2.xhtml.",
     {"Chapter One", "It begins.", "It goes on.", "Chapter Two", "It bends"}},
    {"encrypted documents (DRM)",
     [] {
         QList<ZipPart> parts = twoChapters();
         parts.insert(2, ZipPart{"META-INF/encryption.xml",
                                 R"(<encryption xmlns="urn:oasis:names:tc:opendocument:xmlns:container"
             xmlns:enc="http://www.w3.org/2001/04/xmlenc#"><enc:EncryptedData><enc:CipherData>
             <enc:CipherReference URI="OPS/c2.xhtml"/></enc:CipherData></enc:EncryptedData></encryption>)"});
         return zipOf(parts);
     },
     EpubOutcome::Encrypted, "This book is encrypted and cannot be opened."},
    {"a document encrypted in the ZIP",
     [] {
         QList<ZipPart> parts = twoChapters();
         parts[3].encrypted = true;
         return zipOf(parts);
     },
     EpubOutcome::Encrypted, "This book is encrypted and cannot be opened."},
    {"a document declared larger than the limit",
     [] {
         return zipOf(
             replaced(twoChapters(), "OPS/c1.xhtml", chapter(QByteArray("<p>a</p>").repeated(1000))));
     },
     EpubOutcome::TooLarge,
     kCannot +
         "OPS/c1.xhtml would inflate to more than 4096 bytes (or all it holds to more than 6000 bytes); "
         "nothing of it was opened.",
     {},
     {4096, 6000}},
    {"a document inflating past what it declares",
     [] {
         const QByteArray zip =
             zipOf(replaced(twoChapters(), "OPS/c1.xhtml", chapter(QByteArray(100000, ' '))));
         return withDeclaredSize(zip, "OPS/c1.xhtml", 200);
     },
     EpubOutcome::TooLarge,
     kCannot + "OPS/c1.xhtml would inflate to more than 4096 bytes",
     {},
     {4096, 6000}},
    {"documents together larger than the limit",
     [] {
         const QByteArray body = QByteArray("<p>a</p>").repeated(400);
         return zipOf(
             replaced(replaced(twoChapters(), "OPS/c1.xhtml", chapter(body)), "OPS/c2.xhtml", chapter(body)));
     },
     EpubOutcome::TooLarge,
     kCannot + "OPS/c2.xhtml would inflate to more than 4096 bytes",
     {},
     {4096, 6000}},
};

class EpubBadBook : public ::testing::TestWithParam<BadCase> {};

// Runs each case through the reader and the message, then opens the same bytes as an archive to
// see how much was inflated.
TEST_P(EpubBadBook, IsToldAndKeepsWhatCanBeRead) {
    const BadCase& c = GetParam();
    const QByteArray epub = c.book();
    const EpubConversion conversion = readBook(epub, c.limits);
    EXPECT_EQ(conversion.text.outcome, c.outcome);
    const QString told = epubConversionMessage(conversion, "B.epub", c.limits);
    if (c.outcome == EpubOutcome::Converted) {
        EXPECT_EQ(told.toStdString(), c.told.toStdString());
    } else {
        EXPECT_TRUE(told.startsWith(c.told)) << told.toStdString();
        EXPECT_TRUE(conversion.text.lines.isEmpty());
    }
    EXPECT_EQ(shown(conversion.text.lines), shown(c.lines));
    // Never more inflated than the limits allow (and one byte to see it pass).
    if (const auto archive = ZipArchive::open(epub, c.limits)) {
        // The bytes returned don't matter, only the count they leave in bytesRead(). Books that
        // don't open as a ZIP skip this check.
        for (const char* name : {"OPS/c1.xhtml", "OPS/c2.xhtml"}) archive->read(name);
        EXPECT_LE(archive->bytesRead(), c.limits.totalBytes + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, EpubBadBook, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                             // Test names may hold letters, digits and '_': "not a ZIP" becomes
                             // not_a_ZIP. The cast is needed because isalnum() is undefined for
                             // negative char values.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(EpubBook, EntityDeclarationsInTheContainerOrPackageAreRefused) {
    // One value of 4000 characters referenced a thousand times: expanded, gigabytes, and the names
    // made of it went into the message.
    const QByteArray declaration = "<!DOCTYPE package [<!ENTITY x \"" + QByteArray(4000, 'x') + "\">]>\n";
    const auto withEntities = [&](QByteArray xml, const QByteArray& before, const QByteArray& reference) {
        xml.replace(before, reference.repeated(1000) + before);
        return xml.replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", "").prepend(declaration);
    };
    const QByteArray package = packageOf({{"c1.xhtml"}, {"c2.xhtml"}});
    const struct {
        const char* name;
        QString entry;
        QByteArray xml;
        QString told;
    } cases[] = {
        {"spine items", "OPS/book.opf", withEntities(package, "</spine>", "<itemref idref=\"&x;\"/>"),
         kCannot + "its package document OPS/book.opf declares entities (<!ENTITY ...>), which are refused."},
        {"a description", "OPS/book.opf",
         withEntities(package, "</metadata>", "<dc:description>&x;</dc:description>"),
         kCannot + "its package document OPS/book.opf declares entities (<!ENTITY ...>), which are refused."},
        {"the container", "META-INF/container.xml",
         QByteArray(kContainer)
             .replace("<?xml version=\"1.0\"?>\n", declaration)
             .replace("<rootfiles>",
                      "<rootfiles>" + QByteArray("<rootfile full-path=\"&x;\"/>").repeated(1000)),
         kCannot + "its META-INF/container.xml declares entities (<!ENTITY ...>), which are refused."},
    };
    for (const auto& c : cases) {
        const EpubConversion conversion = readBook(zipOf(replaced(twoChapters(), c.entry, c.xml)));
        EXPECT_EQ(conversion.text.outcome, EpubOutcome::NoPackage) << c.name;
        EXPECT_EQ(epubConversionMessage(conversion, "B.epub").toStdString(), c.told.toStdString()) << c.name;
        EXPECT_TRUE(conversion.text.lines.isEmpty()) << c.name;
    }
    // A declaration without entities (as old packages carry) is no fault.
    QByteArray plain = package;
    plain.replace("<package",
                  "<!DOCTYPE package PUBLIC \"+//ISBN 0-9673008-1-9//DTD OEB 1.2 Package//EN\" "
                  "\"http://openebook.org/dtds/oeb-1.2/oebpkg12.dtd\">\n<package");
    EXPECT_EQ(epubToTextLines(zipOf(replaced(twoChapters(), "OPS/book.opf", plain))).outcome,
              EpubOutcome::Converted);
}

TEST(EpubArchive, StopsInflatingAtTheLimitWhateverTheHeaderSays) {
    // 50 MB of blanks deflate to some 50 KB; the header says 200 bytes.
    const QByteArray zip =
        withDeclaredSize(zipOf({{"OPS/big.xhtml", QByteArray(50 << 20, ' ')}}), "OPS/big.xhtml", 200);
    // Allows 1 MiB for an entry and 2 MiB in all, so it is the entry's own limit that must stop
    // the 50 MiB of blanks.
    const auto archive = ZipArchive::open(zip, {1 << 20, 2 << 20});
    ASSERT_TRUE(archive);
    const ZipArchive::Entry entry = archive->read("OPS/big.xhtml");
    EXPECT_EQ(entry.status, ZipArchive::EntryStatus::TooLarge);
    // What was inflated up to the limit is dropped, not handed out as a shortened document.
    EXPECT_TRUE(entry.bytes.isEmpty());
    EXPECT_LE(archive->bytesRead(), (1 << 20) + 1);
}

TEST(EpubArchive, ReadsAnEntryInPiecesAsWhole) {
    QByteArray bytes;
    for (qint64 i = 0; bytes.size() < (3 << 20); ++i) bytes += QByteArray::number(i * 7919) + ' ';
    const QByteArray zip = zipOf({{"OPS/a.xhtml", bytes}});
    for (const qsizetype piece : {qsizetype(100000), qsizetype(1) << 20, bytes.size(), bytes.size() * 2}) {
        const auto archive = ZipArchive::open(zip, {});
        ASSERT_TRUE(archive);
        const ZipArchive::Entry entry = archive->readPieces("OPS/a.xhtml", piece);
        EXPECT_EQ(entry.status, ZipArchive::EntryStatus::Read);
        EXPECT_TRUE(entry.bytes.isEmpty());
        EXPECT_EQ(entry.pieces.size(), (bytes.size() + piece - 1) / piece) << piece;
        EXPECT_TRUE(entry.pieces.join() == bytes) << piece;
        EXPECT_EQ(archive->bytesRead(), bytes.size());
    }
}

// The counterpart of the encrypted case above: encryption.xml is present, but it lists a font that
// is not in the spine, so the chapters are read as usual.
TEST(EpubArchive, FontsListedAsEncryptedDoNotStopTheBook) {
    QList<ZipPart> parts = twoChapters();
    parts.insert(2, ZipPart{"META-INF/encryption.xml",
                            R"(<encryption xmlns="urn:oasis:names:tc:opendocument:xmlns:container"
        xmlns:enc="http://www.w3.org/2001/04/xmlenc#"><enc:EncryptedData>
        <enc:EncryptionMethod Algorithm="http://www.idpf.org/2008/embedding"/><enc:CipherData>
        <enc:CipherReference URI="OPS/fonts/a.otf"/></enc:CipherData></enc:EncryptedData></encryption>)"});
    parts.append(ZipPart{"OPS/fonts/a.otf", "obfuscated font bytes"});
    const EpubText text = epubToTextLines(zipOf(parts));
    EXPECT_EQ(text.outcome, EpubOutcome::Converted);
    EXPECT_EQ(shown(text.lines), shown(kTwoChaptersText));
}

class EpubFile : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so each has an empty root of its own, which is
    // removed with the fixture.
    QTemporaryDir m_root;
    QString bookDir() const { return m_root.path() + "/books/"; }
    QString path(const QString& name) const { return m_root.path() + "/" + name; }
    // A failed ASSERT in SetUp() keeps the test body from running without its directory.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(bookDir())); }

    // Every file under the root, by its path from there.
    QStringList everyFile() const {
        // Hidden files are included so that a leftover scratch file would show under any name.
        // Sorting is needed because the iterator promises no order.
        QStringList files;
        QDirIterator it(m_root.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) files << QDir(m_root.path()).relativeFilePath(it.next());
        files.sort();
        return files;
    }
};

TEST_F(EpubFile, IsWrittenAsOneTextFileInTheBookDirectory) {
    writeBytes(path("Moby.epub"), zipOf(twoChapters()));
    const EpubConversion conversion = convertEpubFile(path("Moby.epub"), bookDir() + "Moby.txt");
    ASSERT_TRUE(conversion.wroteText());
    EXPECT_EQ(conversion.textPath, bookDir() + "Moby.txt");
    EXPECT_EQ(conversion.textLines, kTwoChaptersText.size());
    EXPECT_EQ(readBytes(bookDir() + "Moby.txt"), crlf(kTwoChaptersText));
    // The same text again keeps the file; another book's text of that name is never replaced.
    EXPECT_EQ(convertEpubFile(path("Moby.epub"), bookDir() + "Moby.txt").textPath, bookDir() + "Moby.txt");
    ASSERT_TRUE(QDir().mkpath(path("other")));
    writeBytes(path("other/Moby.epub"),
               zipOf(replaced(twoChapters(), "OPS/c2.xhtml", chapter("<p>Else.</p>"))));
    // Asks for the same path with a different text. The conversion picks Moby-2.txt, so callers
    // must take the path from textPath and not from what they asked for.
    const EpubConversion other = convertEpubFile(path("other/Moby.epub"), bookDir() + "Moby.txt");
    ASSERT_TRUE(other.wroteText());
    EXPECT_EQ(other.textPath, bookDir() + "Moby-2.txt");
    EXPECT_EQ(readBytes(bookDir() + "Moby.txt"), crlf(kTwoChaptersText));
    EXPECT_EQ(everyFile(),
              QStringList({"Moby.epub", "books/Moby-2.txt", "books/Moby.txt", "other/Moby.epub"}));
}

TEST_F(EpubFile, EntryNamesLeavingTheArchiveAreNeverWrittenOrRead) {
    // Entries named to escape, and a package that names them.
    QList<ZipPart> parts = twoChapters();
    parts.append(ZipPart{"../escaped.xhtml", chapter("<p>Outside</p>")});
    parts.append(ZipPart{"/tmp/absolute.xhtml", chapter("<p>Absolute</p>")});
    parts.append(ZipPart{"OPS/../../up.xhtml", chapter("<p>Up</p>")});
    // From OPS/, "../../escaped.xhtml" leads to "../escaped.xhtml", which is the exact name of an
    // entry added above. The entries do exist, then, and are to be reported missing because their
    // paths leave the archive.
    parts = replaced(parts, "OPS/book.opf",
                     packageOf({{"c1.xhtml"},
                                {"../../escaped.xhtml"},
                                {"/tmp/absolute.xhtml"},
                                {"../../up.xhtml"},
                                {"c2.xhtml"}}));
    writeBytes(path("b.epub"), zipOf(parts));
    const EpubConversion conversion = convertEpubFile(path("b.epub"), bookDir() + "b.txt");
    ASSERT_TRUE(conversion.wroteText());
    EXPECT_EQ(readBytes(bookDir() + "b.txt"), crlf(kTwoChaptersText));
    // These are reported as the package wrote them, unlike an ordinary missing document, which is
    // told by its path in the archive (OPS/gone.xhtml).
    EXPECT_EQ(conversion.text.missingDocuments,
              QStringList({"../../escaped.xhtml", "/tmp/absolute.xhtml", "../../up.xhtml"}));
    EXPECT_EQ(everyFile(), QStringList({"b.epub", "books/b.txt"}));
    // everyFile() sees nothing outside the root, so the places the names point to are looked at
    // directly.
    EXPECT_FALSE(QFileInfo::exists(m_root.path() + "/../escaped.xhtml"));
    EXPECT_FALSE(QFileInfo::exists("/tmp/absolute.xhtml"));
}

TEST_F(EpubFile, NothingIsWrittenForABookThatCannotBeRead) {
    writeBytes(path("bad.epub"), "not a zip at all, though named so");
    const EpubConversion notZip = convertEpubFile(path("bad.epub"), bookDir() + "bad.txt");
    EXPECT_EQ(notZip.text.outcome, EpubOutcome::NotAZip);
    EXPECT_TRUE(notZip.textPath.isEmpty());

    // No such file exists, which is a different outcome from a file that can be read but is not a
    // ZIP.
    const EpubConversion gone = convertEpubFile(path("gone.epub"), bookDir() + "gone.txt");
    EXPECT_EQ(gone.text.outcome, EpubOutcome::Unreadable);
    EXPECT_TRUE(epubConversionMessage(gone, path("gone.epub"))
                    .startsWith("Could not read " + path("gone.epub") + ": "));

    // The book directory is gone: the text cannot be written, and no scratch file stays.
    writeBytes(path("good.epub"), zipOf(twoChapters()));
    const EpubConversion unwritable = convertEpubFile(path("good.epub"), path("nowhere/good.txt"));
    EXPECT_EQ(unwritable.text.outcome, EpubOutcome::TextUnwritable);
    // textPath holds the path asked for even though writing failed, so a path that is set is no
    // sign of a written text; wroteText() is what the other tests ask.
    EXPECT_EQ(unwritable.textPath, path("nowhere/good.txt"));
    EXPECT_FALSE(unwritable.text.error.isEmpty());
    // Neither bad.txt nor gone.txt nor a scratch file may be left: just the two books the test
    // wrote itself.
    EXPECT_EQ(everyFile(), QStringList({"bad.epub", "good.epub"}));
}

}  // namespace
}  // namespace tomelet
