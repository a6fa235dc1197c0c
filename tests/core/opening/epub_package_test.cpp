/*
 * Checks how the packaging of an EPUB book is read, on small XML documents written into the tests,
 * so no book file is needed. The container document names the package document, and the package
 * document gives the reading order and the language, its hrefs resolved to entry names from its
 * own place in the archive. Bad input has a fixed outcome too: an href or a container that names
 * no usable entry gives an empty string, and a package comes back with readable false. The
 * container and package readers also leave an error text.
 */
#include "core/opening/epub_package.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace tomelet {
namespace {

// The base is the folder of the document that holds the href: from OPS/package.opf,
// text/ch%201.xhtml?x=1 loses its query, has %20 decoded to a blank and gets OPS/ in front. Each
// ../ takes one folder away, so from OPS one reaches the root and two leave the archive, which
// gives an empty result. The encoded slashes of %2Fetc%2Fpasswd are refused like plain ones, so
// the path has to be judged as it reads after decoding.
TEST(EpubHref, NamesAnEntryInsideTheArchiveOrNone) {
    const struct {
        const char* from;
        const char* href;
        // Empty where the href must give no entry.
        const char* entry;
    } cases[] = {
        {"OPS/package.opf", "chapter_001.xhtml", "OPS/chapter_001.xhtml"},
        {"OPS/package.opf", "text/ch 1.xhtml#p3", "OPS/text/ch 1.xhtml"},
        {"OPS/package.opf", "text/ch%201.xhtml?x=1", "OPS/text/ch 1.xhtml"},
        {"OPS/package.opf", "./a/../b.xhtml", "OPS/b.xhtml"},
        {"OPS/package.opf", "../root.xhtml", "root.xhtml"},
        {"package.opf", "c%C3%A9.xhtml", "cé.xhtml"},
        {"", "META-INF/../OPS/x.opf", "OPS/x.opf"},
        // Nothing outside the archive, nothing absolute, no other scheme.
        {"OPS/package.opf", "../../etc/passwd", ""},
        {"OPS/package.opf", "/etc/passwd", ""},
        {"OPS/package.opf", "%2Fetc%2Fpasswd", ""},
        {"OPS/package.opf", "file:///etc/passwd", ""},
        {"OPS/package.opf", "http://example.org/a.xhtml", ""},
        {"OPS/package.opf", "#only-a-fragment", ""},
        {"OPS/package.opf", "folder/", ""},
        {"OPS/package.opf", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveEpubHref(QString::fromUtf8(c.from), QString::fromUtf8(c.href)).toStdString(),
                  std::string(c.entry))
            << c.from << " + " << c.href;
}

TEST(EpubContainer, NamesThePackageDocument) {
    QString error;
    // The PDF stands first in the list, so taking the first rootfile whatever its media type would
    // give other/x.pdf here.
    EXPECT_EQ(epubPackagePath(R"(<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles>
    <rootfile full-path="other/x.pdf" media-type="application/pdf"/>
    <rootfile full-path="OPS/package.opf" media-type="application/oebps-package+xml"/>
  </rootfiles>
</container>)",
                              &error),
              QString("OPS/package.opf"));
    // Without a media type the first rootfile is taken.
    EXPECT_EQ(epubPackagePath(
                  R"(<container><rootfiles><rootfile full-path="a.opf"/></rootfiles></container>)", &error),
              QString("a.opf"));
    // The same error string serves all the calls, so each failing call has to write its own
    // message over the one before.
    EXPECT_TRUE(epubPackagePath("<container><rootfiles/></container>", &error).isEmpty());
    EXPECT_EQ(error, QString("META-INF/container.xml names no package document"));
    EXPECT_TRUE(epubPackagePath("<container><rootfiles><rootfile", &error).isEmpty());
    EXPECT_TRUE(error.startsWith("META-INF/container.xml is damaged (line 1: ")) << error.toStdString();
    // A path that climbs out of the archive fails even though the XML is well-formed, by the same
    // rule as an href with too many ../ steps.
    EXPECT_TRUE(
        epubPackagePath(
            R"(<container><rootfiles><rootfile full-path="../../x.opf"/></rootfiles></container>)", &error)
            .isEmpty());
    EXPECT_TRUE(error.contains("cannot be in the book")) << error.toStdString();
}

// Gives the reading order as strings to compare. A spine entry without a manifest item has no path
// to show, so it appears as "?" and its href, which holds the idref: "?ghost".
QStringList pathsOf(const EpubPackage& package) {
    QStringList paths;
    for (const EpubDocument& d : package.documents) paths << (d.inManifest ? d.path : "?" + d.href);
    return paths;
}

// The spine is cover (no), c1, toc (no), ghost, c2. Those not marked linear="no" come first in
// their order, c1, ghost, c2, then cover and toc in theirs. The unknown idref keeps its place
// instead of being dropped, and the picture, which no itemref names, is not listed.
TEST(EpubPackageDocument, GivesTheSpineWithTheNonLinearDocumentsLast) {
    // EPUB 3, as the book samples write it.
    const EpubPackage package = readEpubPackage(R"(<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>T</dc:title></metadata>
  <manifest>
    <item id="cover" href="cover.xhtml" media-type="application/xhtml+xml"/>
    <item id="toc" properties="nav" href="toc.xhtml" media-type="application/xhtml+xml"/>
    <item id="c1" href="text/c1.xhtml" media-type="application/xhtml+xml"/>
    <item id="c2" href="text/c2.xhtml" media-type="application/xhtml+xml"/>
    <item id="img" href="images/a.jpg" media-type="image/jpeg"/>
  </manifest>
  <spine>
    <itemref idref="cover" linear="no"/>
    <itemref idref="c1"/>
    <itemref idref="toc" linear="no"/>
    <itemref idref="ghost"/>
    <itemref idref="c2" linear="yes"/>
  </spine>
</package>)",
                                                "OPS/package.opf");
    ASSERT_TRUE(package.readable) << package.error.toStdString();
    EXPECT_EQ(pathsOf(package), QStringList({"OPS/text/c1.xhtml", "?ghost", "OPS/text/c2.xhtml",
                                             "OPS/cover.xhtml", "OPS/toc.xhtml"}));
    // Index 0 is c1, whose itemref has no linear attribute and so counts as linear; index 3 is the
    // cover.
    EXPECT_TRUE(package.documents[0].linear);
    EXPECT_FALSE(package.documents[3].linear);
}

// Elements count by their local name, whatever the prefix. The ncx item is named by the spine's
// toc attribute, not by an itemref, so it is no document of the reading order.
TEST(EpubPackageDocument, ReadsEpub2WithPrefixedNames) {
    const EpubPackage package = readEpubPackage(R"(<?xml version="1.0"?>
<opf:package xmlns:opf="http://www.idpf.org/2007/opf" version="2.0">
  <opf:manifest>
    <opf:item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>
    <opf:item id="a" href="a.html" media-type="application/xhtml+xml"/>
  </opf:manifest>
  <opf:spine toc="ncx"><opf:itemref idref="a"/></opf:spine>
</opf:package>)",
                                                "content.opf");
    ASSERT_TRUE(package.readable);
    EXPECT_EQ(pathsOf(package), QStringList({"a.html"}));
    EXPECT_TRUE(isTextDocument(package.documents[0]));
}

TEST(EpubPackageDocument, GivesTheFirstDeclaredLanguage) {
    const struct {
        const char* metadata;
        const char* language;
    } cases[] = {
        {R"(<dc:language> fr </dc:language><dc:language>en</dc:language>)", "fr"},
        {R"(<dc:title>T</dc:title><dc:language>en-GB</dc:language>)", "en-GB"},
        {R"(<dc:title>T</dc:title>)", ""},
        // A "language" of another namespace is none of Dublin Core's.
        {R"(<language xmlns="urn:other">de</language><dc:language>es</dc:language>)", "es"},
        {R"(<dc:language><![CDATA[de]]></dc:language>)", "de"},
    };
    for (const auto& c : cases) {
        const QString xml =
            QString(
                R"(<package xmlns="http://www.idpf.org/2007/opf"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/">%1</metadata>
<manifest><item id="a" href="a.xhtml" media-type="application/xhtml+xml"/></manifest><spine><itemref idref="a"/></spine></package>)")
                .arg(QString::fromUtf8(c.metadata));
        const EpubPackage package = readEpubPackage(xml.toUtf8(), "p.opf");
        ASSERT_TRUE(package.readable) << c.metadata;
        EXPECT_EQ(package.language, QString::fromUtf8(c.language)) << c.metadata;
        // The reading order is checked too, because reading the metadata must leave the manifest
        // and spine after it intact.
        EXPECT_EQ(pathsOf(package), QStringList({"a.xhtml"})) << c.metadata;
    }
}

// Two different failures: a missing end tag makes the document damaged although its manifest is
// complete, while a well-formed document without a spine has its own message.
TEST(EpubPackageDocument, DamagedOrWithoutASpineIsUnreadable) {
    EpubPackage package =
        readEpubPackage("<package><manifest><item id='a' href='a.xhtml'/></manifest>", "p.opf");
    EXPECT_FALSE(package.readable);
    EXPECT_TRUE(package.error.startsWith("its package document p.opf is damaged ("))
        << package.error.toStdString();
    package = readEpubPackage("<package><manifest/></package>", "p.opf");
    EXPECT_FALSE(package.readable);
    EXPECT_EQ(package.error, QString("its package document p.opf has no reading order (spine)"));
}

// A media type that is given decides alone, so image/jpeg wins over the name a.xhtml. The
// extension counts only when the type is empty, and then in upper or lower case.
TEST(EpubPackageDocument, TellsTextDocumentsByTypeOrName) {
    const struct {
        const char* type;
        const char* path;
        bool text;
    } cases[] = {{"application/xhtml+xml", "a.xhtml", true},
                 {"text/html", "a.htm", true},
                 {"image/svg+xml", "cover.svg", false},
                 {"image/jpeg", "a.xhtml", false},
                 {"", "chapter.XHTML", true},
                 {"", "cover.png", false}};
    for (const auto& c : cases) {
        EpubDocument document;
        document.mediaType = c.type;
        document.path = c.path;
        EXPECT_EQ(isTextDocument(document), c.text) << c.type << " " << c.path;
    }
}

// The document breaks off inside its third entry, and the two complete ones before it must still
// be listed. The URI is decoded, %20 to a blank, to give the name the entry has in the archive.
TEST(EpubEncryption, ListsTheEncryptedEntries) {
    const QStringList entries = epubEncryptedEntries(R"(<?xml version="1.0"?>
<encryption xmlns="urn:oasis:names:tc:opendocument:xmlns:container" xmlns:enc="http://www.w3.org/2001/04/xmlenc#">
  <enc:EncryptedData>
    <enc:EncryptionMethod Algorithm="http://www.w3.org/2001/04/xmlenc#aes128-cbc"/>
    <enc:CipherData><enc:CipherReference URI="OPS/chapter%201.xhtml"/></enc:CipherData>
  </enc:EncryptedData>
  <enc:EncryptedData>
    <enc:CipherData><enc:CipherReference URI="OPS/fonts/a.otf"/></enc:CipherData>
  </enc:EncryptedData>
  <enc:EncryptedData><enc:CipherData><enc:CipherReference URI="OPS/cut)");
    EXPECT_EQ(entries, QStringList({"OPS/chapter 1.xhtml", "OPS/fonts/a.otf"}));
}

}  // namespace
}  // namespace tomelet
