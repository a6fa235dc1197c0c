// The chapters of a book: an EPUB book's table of contents placed in its converted text, kept beside
// the text file, and the pages of a layout that chapters start on.
#include "core/contents/book_chapters.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/opening/epub_book.h"
#include "core/opening/epub_package.h"
#include "support/zip_writer.h"

namespace tomelet {
namespace {

// The package lies in OPS/, so hrefs in its manifest are taken from there: "text/c1.xhtml" is the
// archive entry "OPS/text/c1.xhtml".
const QByteArray kContainer = R"(<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path="OPS/book.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>)";

// `body` goes in unescaped and has to be well-formed markup. The root declares the epub prefix, so
// a navigation list passed as `body` can use epub:type without declaring it again.
QByteArray xhtml(const QByteArray& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops"><head><title>t</title></head>
<body>)" + body +
           "</body></html>\n";
}

// A package of the documents c1.xhtml, c2.xhtml (and `more` in its manifest), the spine naming its
// NCX as `toc` when given.
QByteArray package(const QByteArray& more, const QByteArray& toc = {}) {
    // `toc` is the id of a manifest item, not a path; when empty, the spine gets no such
    // attribute. The language test replaces the literal "<metadata/>", so a change to its spelling
    // here would leave that test without a declared language.
    return R"(<?xml version="1.0"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0"><metadata/><manifest>
<item id="c1" href="text/c1.xhtml" media-type="application/xhtml+xml"/>
<item id="c2" href="text/c2.xhtml" media-type="application/xhtml+xml"/>
)" + more + "</manifest><spine" +
           (toc.isEmpty() ? QByteArray() : " toc=\"" + toc + "\"") +
           R"(><itemref idref="c1"/><itemref idref="c2"/></spine></package>)";
}

// Three ids for entries to point at, each written differently: on a heading, on an empty anchor in
// the middle of a paragraph, and in single quotes with blanks around the equals sign.
const QByteArray kFirst = xhtml(
    "<h1>Part One</h1><p>Opening words.</p>\n<h2 id=\"s2\">Second section</h2><p>Inside it "
    "<a id=\"inline\"/>goes on.</p>\n<p class='x' id = 'late'>Late words</p>");
// It has no ids, so an entry can only reach its start.
const QByteArray kSecond = xhtml("<h1>Part Two</h1><p>More words.</p>");

// The mimetype entry comes first, as the EPUB container format asks. The order of the fixed parts
// matters: the long-document test swaps the bytes of c1.xhtml by its index, 3.
QList<ZipPart> book(const QByteArray& packageXml, const QList<ZipPart>& extra) {
    QList<ZipPart> parts = {{"mimetype", "application/epub+zip", false},
                            {"META-INF/container.xml", kContainer},
                            {"OPS/book.opf", packageXml},
                            {"OPS/text/c1.xhtml", kFirst},
                            {"OPS/text/c2.xhtml", kSecond}};
    // Added at the end so that the fixed parts keep their indexes.
    parts.append(extra);
    return parts;
}

// The title of each entry with the text its place starts with.
using Placed = std::vector<std::pair<std::string, std::string>>;

// Positions count in the lines joined by CR LF, two units for each break: after "Part One" (8
// units) the next line starts at 10. The text is cut from the position to the end of its line, so
// a position that fell inside a line would show as a line without its beginning. The depth goes
// before the title, as in "1 Late".
Placed placed(const EpubText& text) {
    const QString whole = text.lines.join(QStringLiteral("\r\n"));
    Placed out;
    for (const BookChapter& chapter : text.contents)
        out.push_back({(QString::number(chapter.depth) + u' ' + chapter.title).toStdString(),
                       whole.mid(chapter.position).section(QStringLiteral("\r\n"), 0, 0).toStdString()});
    return out;
}

// The hrefs are relative to the navigation document in OPS/text/. The landmarks list comes first
// and must be passed over for the one of type "toc". Depth follows the nesting of the lists.
TEST(EpubContents, NavigationEntriesArePlacedWhereTheirDocumentsAndIdsStart) {
    const QByteArray nav =
        xhtml(R"(<nav epub:type="landmarks"><ol><li><a href="c2.xhtml">Wrong list</a></li></ol></nav>
<nav xmlns:epub="http://www.idpf.org/2007/ops" epub:type="toc"><h1>Contents</h1><ol>
<li><a href="c1.xhtml">Part <b>One</b></a><ol>
  <li><a href="c1.xhtml#s2">Second section</a></li>
  <li><a href="c1.xhtml#inline">Inline</a></li>
  <li><a href="c1.xhtml#late">Late</a></li>
  <li><a href="c1.xhtml#nowhere">No such id</a></li>
  <li><a href="gone.xhtml">Missing document</a></li>
  <li><a href="http://example.org/">Outside</a></li>
</ol></li>
<li><a href="c2.xhtml#">Part Two</a></li></ol></nav>)");
    // `properties` is a list of words parted by blanks, so "nav" has to be found beside
    // "scripted".
    const EpubText text = epubToTextLines(zipArchiveBytes(book(
        package(
            R"(<item id="nav" href="text/nav.xhtml" properties="scripted nav" media-type="application/xhtml+xml"/>)"),
        {{"OPS/text/nav.xhtml", nav}})));
    ASSERT_EQ(text.outcome, EpubOutcome::Converted);
    // An anchor inside a paragraph is placed at the start of its line: "Inline" gives "Inside it
    // goes on.", though the anchor stands after "Inside it ". An unknown id falls back to the
    // start of its document, and an empty fragment ("c2.xhtml#") means the start too. The entries
    // for a missing document and an outside address are left out.
    EXPECT_EQ(placed(text), (Placed{{"0 Part One", "Part One"},
                                    {"1 Second section", "Second section"},
                                    {"1 Inline", "Inside it goes on."},
                                    {"1 Late", "Late words"},
                                    {"1 No such id", "Part One"},
                                    {"0 Part Two", "Part Two"}}));
    // An entry also carries the words found at its place, beside its title.
    EXPECT_EQ(text.contents.first().words, QStringLiteral("Part One"));
}

// Here the sources are relative to the NCX in OPS/, hence "text/c1.xhtml" where the navigation
// document has "c1.xhtml". Depth follows the nesting of navPoint elements, and the two blanks in
// "Part  One" come out as one.
TEST(EpubContents, TheNcxOfAnEpub2BookGivesNestedEntries) {
    const QByteArray ncx = R"(<?xml version="1.0"?>
<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/"><head/><docTitle><text>Book</text></docTitle>
<navMap>
 <navPoint id="a" playOrder="1"><navLabel><text>Part  One</text></navLabel><content src="text/c1.xhtml"/>
  <navPoint id="b" playOrder="2"><navLabel><text>Second section</text></navLabel><content src="text/c1.xhtml#s2"/></navPoint>
 </navPoint>
 <navPoint id="c" playOrder="3"><navLabel><text>Part Two</text></navLabel><content src="text/c2.xhtml"/></navPoint>
</navMap></ncx>)";
    const EpubText text = epubToTextLines(zipArchiveBytes(
        book(package(R"(<item id="toc" href="toc.ncx" media-type="application/x-dtbncx+xml"/>)", "toc"),
             {{"OPS/toc.ncx", ncx}})));
    ASSERT_EQ(text.outcome, EpubOutcome::Converted);
    EXPECT_EQ(placed(text), (Placed{{"0 Part One", "Part One"},
                                    {"1 Second section", "Second section"},
                                    {"0 Part Two", "Part Two"}}));
}

// A contents file with entity declarations costs the book its chapters but not its text: the
// conversion still succeeds.
TEST(EpubContents, AContentsFileThatDeclaresEntitiesGivesNoneAndTheBookStillOpens) {
    const QByteArray ncx = R"(<?xml version="1.0"?>
<!DOCTYPE ncx [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">]>
<ncx><navMap><navPoint><navLabel><text>&a;&a;&a;</text></navLabel><content src="text/c1.xhtml"/></navPoint></navMap></ncx>)";
    const EpubText text = epubToTextLines(zipArchiveBytes(
        book(package(R"(<item id="toc" href="toc.ncx" media-type="application/x-dtbncx+xml"/>)", "toc"),
             {{"OPS/toc.ncx", ncx}})));
    EXPECT_EQ(text.outcome, EpubOutcome::Converted);
    EXPECT_TRUE(text.contents.isEmpty());
    // Asked directly, the reader of contents files gives nothing either, so the empty list does
    // not come from failing to place the entries.
    EXPECT_TRUE(readEpubContents(ncx, "OPS/toc.ncx", true).isEmpty());
}

TEST(EpubContents, AnIdFarIntoALongDocumentIsPlacedOnItsLine) {
    // More lines than the conversion hands on at once, and a "pre" element before the anchor.
    QByteArray body = "<pre>one\ntwo</pre>";
    // Each paragraph becomes a line of its own, so a miscount anywhere before the anchor would
    // show as a wrong paragraph number or a wrong line.
    for (int i = 0; i < 9000; ++i) body += "<p>Paragraph " + QByteArray::number(i) + "</p>\n";
    // The anchor is an empty element after a paragraph of blanks, so its place is the next line
    // that has text, "Far away".
    body += "<p>  </p><div id=\"far\"></div><p>Far away</p><p>End</p>";
    const QByteArray nav = xhtml(R"(<nav epub:type="toc"><ol><li><a href="c1.xhtml#far">Far</a></li>
<li><a href="c1.xhtml#p">Nearer</a></li></ol></nav>)");
    QList<ZipPart> parts = book(
        package(
            R"(<item id="nav" href="text/nav.xhtml" properties="nav" media-type="application/xhtml+xml"/>)"),
        {{"OPS/text/nav.xhtml", nav}});
    // Index 3 is c1.xhtml in the list that book() builds. The pattern takes in the closing tag and
    // so matches one paragraph only, which gets the id "p".
    parts[3].bytes = xhtml(body.replace("<p>Paragraph 4100</p>", "<p id=\"p\">Paragraph 4100</p>"));
    const EpubText text = epubToTextLines(zipArchiveBytes(parts));
    ASSERT_EQ(text.outcome, EpubOutcome::Converted);
    // The entries keep the order of the contents list, not of the text: "Far" comes first though
    // its place is after "Nearer".
    EXPECT_EQ(placed(text), (Placed{{"0 Far", "Far away"}, {"0 Nearer", "Paragraph 4100"}}));
}

// A record belongs to a text file's path together with the digest of its bytes, and reading it
// back needs both to match.
TEST(ChapterStore, ChaptersAreKeptForOneTextFileAndItsBytes) {
    QTemporaryDir dir;
    const QString store = dir.path() + QStringLiteral("/store");
    const QString textPath = dir.path() + QStringLiteral("/b.txt");
    const QByteArray bytes = "Part One\r\nWords.";
    // The second position is 10: "Part One" takes 8 units and the CR LF after it two.
    const QList<BookChapter> kept = {{"The first", 0, 0, "Part One"}, {"The second", 1, 10, "Words."}};
    // The store folder does not exist yet, so storing has to create it.
    ASSERT_TRUE(storeChapters(store, textPath, chapterTextDigest(bytes), kept));
    EXPECT_EQ(storedChapters(store, textPath, chapterTextDigest(bytes)), kept);
    // One byte more in the text would make the kept positions unreliable, so the record no longer
    // counts.
    EXPECT_FALSE(storedChapters(store, textPath, chapterTextDigest(bytes + "x")));
    EXPECT_FALSE(storedChapters(store, dir.path() + QStringLiteral("/other.txt"), chapterTextDigest(bytes)));
    // Storing an empty list with no language takes away the earlier record: reading then gives no
    // value at all, not an empty list.
    ASSERT_TRUE(storeChapters(store, textPath, chapterTextDigest(bytes), {}));
    EXPECT_FALSE(storedChapters(store, textPath, chapterTextDigest(bytes)));
}

TEST(ChapterStore, TheDeclaredLanguageIsKeptBesideTheChaptersAndFilesKeptWithoutOneStillRead) {
    QTemporaryDir dir;
    const QString store = dir.path() + QStringLiteral("/store");
    const QString textPath = dir.path() + QStringLiteral("/b.txt");
    const QByteArray digest = chapterTextDigest("Part One\r\nWords.");
    const QList<BookChapter> kept = {{"The first", 0, 0, "Part One"}};
    struct Case {
        QList<BookChapter> chapters;
        const char* language;
        bool kept;  // a file stays
    } cases[] = {{kept, "fr", true}, {{}, "de-CH", true}, {kept, "", true}, {{}, "", false}};
    // All cases use one path and digest, so each replaces the record of the case before. The last
    // one, with neither chapters nor a language, has to remove it.
    for (const Case& c : cases) {
        ASSERT_TRUE(storeChapters(store, textPath, digest, c.chapters, QString::fromUtf8(c.language)));
        EXPECT_EQ(storedLanguage(store, textPath, digest), QString::fromUtf8(c.language)) << c.language;
        const std::optional<QList<BookChapter>> chapters = storedChapters(store, textPath, digest);
        EXPECT_EQ(chapters.has_value(), c.kept) << c.language;
        // With a language but no chapters ("de-CH") the record stays, and the value read is an
        // empty list.
        if (chapters) {
            EXPECT_EQ(*chapters, c.chapters) << c.language;
        }
        // Kept for these bytes only.
        EXPECT_EQ(storedLanguage(store, textPath, chapterTextDigest("other")), QString());
    }

    // A file kept before languages were: its chapters read as ever, and it declares none.
    ASSERT_TRUE(QDir().mkpath(store));
    // The file's name is the first 32 hex digits of the SHA-256 of the absolute path. A change to
    // that scheme would leave files already kept unfound, and this test would fail.
    const QByteArray absolute = QFileInfo(textPath).absoluteFilePath().toUtf8();
    QFile old(
        store + u'/' +
        QString::fromLatin1(QCryptographicHash::hash(absolute, QCryptographicHash::Sha256).toHex().left(32)) +
        QStringLiteral(".json"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Path and digest go into the JSON as they stand, so neither may hold a character that needs
    // escaping. There is no language member, which is what makes this the older form.
    old.write(R"({"version":1,"text":")" + absolute + R"(","digest":")" + digest +
              R"(","chapters":[{"title":"The first","depth":0,"position":0,"words":"Part One"}]})");
    // Closing writes out what is buffered, so the reads below see the whole file.
    old.close();
    EXPECT_EQ(storedChapters(store, textPath, digest), kept);
    EXPECT_EQ(storedLanguage(store, textPath, digest), QString());
}

// The language comes from the package's dc:language element; a package without one gives an empty
// string.
TEST(EpubContents, TheConversionKeepsTheLanguageThePackageDeclares) {
    QByteArray declared = package({});
    declared.replace(
        "<metadata/>",
        R"(<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:language>fr</dc:language></metadata>)");
    EXPECT_EQ(epubToTextLines(zipArchiveBytes(book(declared, {}))).language, QString("fr"));
    EXPECT_EQ(epubToTextLines(zipArchiveBytes(book(package({}), {}))).language, QString());
}

}  // namespace
}  // namespace tomelet
