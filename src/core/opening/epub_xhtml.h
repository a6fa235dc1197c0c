#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <vector>

// The text of one XHTML document of an EPUB book.

namespace tomelet {

// The characters of an XHTML document. The encoding comes from its byte-order mark (UTF-8, UTF-16 LE
// or BE), else from its first bytes ("<" and a NUL in either order: UTF-16 without a mark), else from
// the encoding its XML declaration names (UTF-8 when it names none, as XML has it; ISO-8859-1 and
// US-ASCII as Latin-1; any other name is read as a plain-text book is, see decodeText). `damaged`
// (when given) is set when the bytes are not valid in that encoding; each bad sequence becomes U+FFFD.
QString decodeXhtml(const QByteArray& bytes, bool* damaged = nullptr);

// The characters of a document read in pieces (ZipArchive::readPieces), as decodeXhtml gives them
// for the pieces joined; each piece is let go once decoded, and `pieces` is left empty.
QString decodeXhtmlPieces(QList<QByteArray>& pieces, bool* damaged = nullptr);

// Where an element with a wanted id starts in a document's text lines: the line it starts on (or
// the first line after it, when its own line holds no text), counted from 0.
struct XhtmlAnchor {
    QString id;
    qsizetype line = 0;
    bool operator==(const XhtmlAnchor&) const = default;
};

struct XhtmlText {
    QStringList lines;
    std::vector<XhtmlAnchor> anchors;  // the wanted ids found, in the document's order
    bool damaged = false;              // the markup does not hold together (see xhtmlToTextLines)
    bool entitiesCut = false;          // damaged because its declared entities would expand past their budget
};

// The text lines of an XHTML document, read as a markup book is (markupToTextLines: tags, comments,
// declarations, style and script elements go, character references are decoded, no line is empty or
// blank), with these differences:
// - The document's head (its title, style sheets, metadata) is no text of the book: everything from
//   the start tag of the head element to its end tag (or to the start tag of the body) is left out.
//   So is a picture's own title and description ("title" and "desc" inside "svg").
// - The content of a CDATA section is text, as it is written ("<![CDATA[a < b]]>" gives "a < b").
// - A document type declaration goes whole, its internal subset ("[ ... ]") included. The general
//   entities it declares with a value are put in place of their references ("&y;") in the text; in
//   all, their values may add as many characters as the document holds (at least 64 K): past that
//   budget the references stay as written and the document counts as damaged (`entitiesCut`).
//   A processing instruction ("<?...?>") goes up to its "?>".
// - With `breakAtBlocks`, the lines are those a browser shows: a line ends before the start tag and
//   after the end tag of every block element (paragraphs, headings, list items, divisions, table
//   cells, pictures ("svg") and each text element in one, formulas shown as blocks ("math" with
//   display="block"), ...) and after a line break element ("<br/>"), and nowhere else: a paragraph
//   written over several source lines is one line, each run of white space in it (blanks, tabs,
//   line breaks) one blank, with none at its ends. Inside a "pre" element the source's lines and
//   blanks stay as they are. A line never ends inside a comment, a CDATA section, a declaration, a
//   style or script element or a tag (a quoted attribute value holds "<" and ">" as it likes); a
//   comment or declaration that never ends takes the rest of its source line, which ends there.
//   Without it, a line ends at each line break of the source, as in a markup book.
// - `damaged` tells when the markup does not hold together as XHTML must: an end tag that closes no
//   open element or closes one out of order, an element left open at the end (the elements that are
//   always empty, "<br>", "<img ...>", may be written without their "/", or with an end tag as XML
//   has it: "<br></br>"), a tag, comment, CDATA section, processing instruction or quoted value that
//   never ends, a style or script element without its end tag. A document that an XML reader finds
//   well-formed is never damaged (but for the budget of its entities). Everything that can be read
//   is read all the same.
// Takes time linear in the length of the document, however deep its elements nest, and holds little
// more than its text besides the document itself.
// With `anchors` (and `breakAtBlocks`), the elements whose id (or "name", as old books write it)
// is one of them are found: XhtmlText::anchors says on which line each starts.
XhtmlText xhtmlToTextLines(QStringView xhtml, bool breakAtBlocks = true,
                           const QSet<QString>* anchors = nullptr);

// The text lines that xhtmlToTextLines (breaking at blocks) gives for the document that `read` gives
// in pieces (ZipArchive::readPieces), decoded as decodeXhtmlPieces decodes them (`decodeDamaged` set
// as it sets `damaged`). The pieces are decoded and converted one after another, and each is let go
// once decoded: neither all the document's characters nor all its lines are held at once. The lines
// are handed to `take` a few thousand at a time (XhtmlText::lines stays empty); `anchors` as for
// xhtmlToTextLines. A head that runs to
// the end of the document means reading it again: `forget` is told to drop every line handed so
// far, and `read` is asked for the pieces once more.
XhtmlText xhtmlPiecesToTextLines(const std::function<QList<QByteArray>()>& read, bool* decodeDamaged,
                                 const std::function<void(QStringList&)>& take,
                                 const std::function<void()>& forget, const QSet<QString>* anchors = nullptr);

}  // namespace tomelet
