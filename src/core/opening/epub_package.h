#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The XML files of an EPUB book that say what it holds and in what order: the container
// (META-INF/container.xml), the package document it names (EPUB 2 and EPUB 3 alike) and the list of
// encrypted entries (META-INF/encryption.xml). Read with QXmlStreamReader; element names are taken
// without their namespace prefix ("opf:item" is "item").

namespace tomelet {

// The entry that `href` names, written in the entry `from` ("OPS/package.opf"): resolved against the
// folder of `from` ("" for the root of the archive), its "%xx" escapes decoded, its "." and ".."
// steps taken out and its "#fragment" or "?query" dropped ("chapter 1.xhtml" and "ch%201.xhtml#p3"
// both name "OPS/chapter 1.xhtml"). "" when it names nothing inside the archive: an absolute path,
// a URL with a scheme ("http:", "file:"), a ".." above the root, an empty name.
QString resolveEpubHref(const QString& from, const QString& href);

// The package document that container.xml names: the full-path of its first rootfile of the package
// media type ("application/oebps-package+xml"), or of its first rootfile when none says so. ""
// when it names none; `error` then says why (the XML is damaged, or it has no rootfile).
QString epubPackagePath(const QByteArray& containerXml, QString* error);

// A document of the reading order.
struct EpubDocument {
    QString path;       // the entry, resolved (resolveEpubHref); "" when its href names nothing inside
    QString href;       // as the manifest writes it, or the idref when the manifest has no such item
    QString mediaType;  // "application/xhtml+xml", ...
    bool linear = true;
    bool inManifest = true;  // false when the spine names an item the manifest does not have
};

struct EpubPackage {
    bool readable = false;          // the package document is well-formed XML with a spine
    QString error;                  // why it is not
    QList<EpubDocument> documents;  // the spine in order: the linear documents first, then those
                                    // marked linear="no", each group in the spine's order
    QString navPath;   // the navigation document (the manifest item with properties="nav"), "" for none
    QString ncxPath;   // the NCX (the spine's toc, else an item of its media type), "" for none
    QString language;  // the metadata's first dc:language ("fr", "en-GB"), "" when it gives none
};

// Reads the package document `packageXml`, the entry `packagePath` of the archive.
EpubPackage readEpubPackage(const QByteArray& packageXml, const QString& packagePath);

// An entry of a book's table of contents.
struct EpubContentsEntry {
    QString title;     // its label, white space simplified
    int depth = 0;     // 0 for the outermost entries
    QString path;      // the document it points at (resolved, resolveEpubHref)
    QString fragment;  // the id in that document ("" for its start), "%xx" escapes decoded
    bool operator==(const EpubContentsEntry&) const = default;
};

// The table of contents of the navigation document (EPUB 3: the "nav" element of type "toc", else
// its first "nav"; `ncx` false) or of the NCX (EPUB 2: its navMap's navPoints; `ncx` true), the
// entry `path` of the archive, in document order. Entries without a label or whose link names
// nothing inside the archive are left out; what comes before a fault in the XML counts, and a file
// that declares entities gives nothing.
QList<EpubContentsEntry> readEpubContents(const QByteArray& xml, const QString& path, bool ncx);

// True for the documents whose text is read: XHTML and HTML (and the DTBook XML of old books), by
// their media type, or by the extension of their name when the manifest gives none. Images, SVG and
// the like are passed over.
bool isTextDocument(const EpubDocument& document);

// The entries that encryption.xml names as encrypted (the URI of each CipherReference, resolved from
// the root of the archive). Whatever it names before a fault in its XML counts.
QStringList epubEncryptedEntries(const QByteArray& encryptionXml);

}  // namespace tomelet
