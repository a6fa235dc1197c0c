/*
 * Turns the XML files inside an EPUB into plain data: where the package document is, which
 * documents make the reading order, which entries the table of contents points at and which
 * entries are encrypted. Each parser is one forward pass over a QXmlStreamReader and stops at a
 * document type that declares entities. Links go through resolveEpubHref, so the paths handed out
 * are entry names counted from the archive's root and can be compared with each other and looked
 * up in the archive. No state is shared between calls; the package path has to be known first,
 * because the package's links are relative to it.
 */
#include "core/opening/epub_package.h"

#include <QHash>
#include <QUrl>
#include <QXmlStreamReader>

namespace tomelet {

namespace {

QString xmlError(const QXmlStreamReader& reader) {
    return QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
}

// Compares local names and returns the first match. An absent attribute and an empty one both give
// "", so callers treat the two alike.
QString attribute(const QXmlStreamReader& reader, QLatin1StringView name) {
    // Attributes of these files have no namespace; a prefixed one ("opf:linear") is taken too.
    for (const QXmlStreamAttribute& a : reader.attributes())
        if (a.name() == name) return a.value().toString();
    return QString();
}

// True at a document type declaration that declares entities. Their expansion is refused: a few
// kilobytes that reference one long value thousands of times would take gigabytes.
bool declaresEntities(const QXmlStreamReader& reader) {
    // The DTD token comes before the root element, so a caller that checks after each readNext()
    // stops before any reference to an entity can be expanded. The raw text is searched as well as
    // the parsed list, so either one is enough to refuse.
    return reader.tokenType() == QXmlStreamReader::DTD &&
           (!reader.entityDeclarations().isEmpty() || reader.text().contains(u"<!ENTITY"));
}

// Worded to follow the file's name, as in "META-INF/container.xml declares entities ...", so
// callers put the name and a blank before it.
const QString kEntitiesRefused = QStringLiteral("declares entities (<!ENTITY ...>), which are refused");

}  // namespace

// Resolves `href` against the folder of the entry `from`; an empty `from` means the archive's
// root. For example, "../Text/ch%201.xhtml#p2" in "OPS/book.opf" loses "#p2", is decoded, steps
// out of "OPS" and gives "Text/ch 1.xhtml". "" means that the link names no entry, and callers
// test for that.
QString resolveEpubHref(const QString& from, const QString& href) {
    QString name = href.trimmed();
    // The fragment and query are cut before the percent signs are decoded: an encoded "%23"
    // belongs to the file's name and must not end it.
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == u'#' || name[i] == u'?') {
            name.truncate(i);
            break;
        }
    }
    if (name.isEmpty() || name.startsWith(u'/') || name.startsWith(u'\\')) return QString();
    // A scheme: letters, digits, "+", "-" or "." before the first ":" and no "/" before it.
    const qsizetype colon = name.indexOf(u':');
    if (colon >= 0 && !name.left(colon).contains(u'/')) return QString();
    name = QUrl::fromPercentEncoding(name.toUtf8());
    // Tested again after decoding, as "%2Fx" becomes "/x" only now.
    if (name.isEmpty() || name.startsWith(u'/')) return QString();
    const qsizetype slash = from.lastIndexOf(u'/');
    QStringList steps = slash < 0 ? QStringList() : from.left(slash).split(u'/', Qt::SkipEmptyParts);
    for (const QString& step : name.split(u'/')) {
        if (step.isEmpty() || step == u".") continue;
        if (step == u"..") {
            // A ".." with no folder left would climb out of the archive, so the whole link is
            // refused rather than held at the root.
            if (steps.isEmpty()) return QString();
            steps.removeLast();
            continue;
        }
        steps.append(step);
    }
    // A trailing slash names a folder, and no steps at all (such as "." at the root) names
    // nothing.
    if (steps.isEmpty() || name.endsWith(u'/')) return QString();
    return steps.join(u'/');
}

// Prefers the first rootfile with the package media type and stops there; otherwise the first one
// with a path serves, provided the XML was read to its end without a fault. `error` may be null
// and is set only when "" is returned.
QString epubPackagePath(const QByteArray& containerXml, QString* error) {
    QXmlStreamReader reader(containerXml);
    QString first;
    QString package;
    while (!reader.atEnd()) {
        reader.readNext();
        if (declaresEntities(reader)) {
            if (error) *error = QStringLiteral("META-INF/container.xml ") + kEntitiesRefused;
            return QString();
        }
        if (reader.tokenType() != QXmlStreamReader::StartElement || reader.name() != u"rootfile") continue;
        const QString path = attribute(reader, QLatin1StringView("full-path"));
        if (path.isEmpty()) continue;
        if (first.isEmpty()) first = path;
        if (attribute(reader, QLatin1StringView("media-type")) == u"application/oebps-package+xml") {
            package = path;
            break;
        }
    }
    // A fault after the rootfile does not matter: the rootfile was read whole.
    if (package.isEmpty() && reader.hasError()) {
        if (error) *error = QStringLiteral("META-INF/container.xml is damaged (%1)").arg(xmlError(reader));
        return QString();
    }
    if (package.isEmpty()) package = first;
    // Paths in the container count from the archive's root, not from META-INF, hence the empty
    // `from`.
    const QString resolved = resolveEpubHref(QString(), package);
    if (resolved.isEmpty() && error)
        *error = package.isEmpty() ? QStringLiteral("META-INF/container.xml names no package document")
                                   : QStringLiteral(
                                         "META-INF/container.xml names the package document "
                                         "\"%1\", which cannot be in the book")
                                         .arg(package);
    return resolved;
}

// A language tag longer than this is no tag ("en-GB", "zh-Hant-TW", "sr-Latn-RS" are far shorter).
constexpr qsizetype kLongestLanguage = 35;

// Collects the manifest and the spine first and joins them only after the whole file is read, so
// their order in the file does not matter. `readable` becomes true only past every refusal; before
// that, `error` says why.
EpubPackage readEpubPackage(const QByteArray& packageXml, const QString& packagePath) {
    EpubPackage package;
    QXmlStreamReader reader(packageXml);
    struct Item {
        QString href;
        QString mediaType;
        bool nav = false;  // properties="nav": the EPUB 3 navigation document
    };
    QHash<QString, Item> manifest;
    struct Ref {
        QString idref;
        bool linear;
    };
    QList<Ref> spine;
    bool sawSpine = false;
    QString spineToc;  // the spine's toc attribute: the NCX of an EPUB 2 book
    QString parent;    // "manifest" or "spine" while inside one
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (declaresEntities(reader)) {
            package.error = QStringLiteral("its package document %1 ").arg(packagePath) + kEntitiesRefused;
            return package;
        }
        if (token == QXmlStreamReader::EndElement) {
            // Ends the section only at its own closing tag: the end of an "item" leaves `parent`
            // as it is. An item or itemref outside its section is ignored.
            if (reader.name() == parent) parent.clear();
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        const QStringView name = reader.name();
        // An empty dc:language leaves the field empty, so the next one is tried. readElementText()
        // also consumes the closing tag, which is why nothing more is done with this element.
        if (name == u"language" && package.language.isEmpty() &&
            reader.namespaceUri() == u"http://purl.org/dc/elements/1.1/") {
            // The first dc:language of the metadata: the language the book is written in.
            package.language = reader.readElementText(QXmlStreamReader::SkipChildElements)
                                   .simplified()
                                   .left(kLongestLanguage);
            continue;
        }
        if (name == u"manifest" || name == u"spine") {
            parent = name.toString();
            if (name == u"spine") {
                sawSpine = true;
                spineToc = attribute(reader, QLatin1StringView("toc"));
            }
        } else if (parent == u"manifest" && name == u"item") {
            const QString id = attribute(reader, QLatin1StringView("id"));
            // The first item with an id wins; a repeated id does not replace it. The media type is
            // trimmed and put in lower case here, which the exact comparisons below and in
            // isTextDocument rely on.
            if (!id.isEmpty() && !manifest.contains(id))
                manifest.insert(id, {attribute(reader, QLatin1StringView("href")),
                                     attribute(reader, QLatin1StringView("media-type")).trimmed().toLower(),
                                     attribute(reader, QLatin1StringView("properties"))
                                         .split(u' ', Qt::SkipEmptyParts)
                                         .contains(u"nav")});
        } else if (parent == u"spine" && name == u"itemref") {
            const QString idref = attribute(reader, QLatin1StringView("idref"));
            // Only "no" makes a reference non-linear; an absent attribute counts as linear.
            if (!idref.isEmpty())
                spine.append({idref, attribute(reader, QLatin1StringView("linear")).trimmed() != u"no"});
        }
    }
    // A fault anywhere refuses the package, even if the spine has begun: a list cut short would
    // pass for the complete reading order.
    if (reader.hasError()) {
        package.error =
            QStringLiteral("its package document %1 is damaged (%2)").arg(packagePath, xmlError(reader));
        return package;
    }
    if (!sawSpine) {
        package.error =
            QStringLiteral("its package document %1 has no reading order (spine)").arg(packagePath);
        return package;
    }
    package.readable = true;
    // An item whose link does not resolve leaves the path empty, so another can still fill it.
    for (auto item = manifest.constBegin(); item != manifest.constEnd(); ++item) {
        if (item->nav && package.navPath.isEmpty())
            package.navPath = resolveEpubHref(packagePath, item->href);
        if (item->mediaType == u"application/x-dtbncx+xml" && package.ncxPath.isEmpty())
            package.ncxPath = resolveEpubHref(packagePath, item->href);
    }
    // The spine's own choice replaces whatever the media type found above.
    if (const auto toc = manifest.constFind(spineToc); !spineToc.isEmpty() && toc != manifest.constEnd())
        package.ncxPath = resolveEpubHref(packagePath, toc->href);
    // Two passes keep the spine's order within each group: cover (no), ch1, ch2, notes (no)
    // becomes ch1, ch2, cover, notes.
    for (const bool linear : {true, false}) {
        for (const Ref& ref : spine) {
            if (ref.linear != linear) continue;
            EpubDocument document;
            document.linear = linear;
            const auto item = manifest.constFind(ref.idref);
            // A reference without a manifest item is kept, with its idref as the name, so that
            // readEpub can report it as missing instead of losing it silently.
            if (item == manifest.constEnd()) {
                document.inManifest = false;
                document.href = ref.idref;
            } else {
                document.href = item->href;
                document.mediaType = item->mediaType;
                // May be empty when the link leads out of the book; `href` then remains for the
                // message.
                document.path = resolveEpubHref(packagePath, item->href);
            }
            package.documents.append(document);
        }
    }
    return package;
}

namespace {

// The entry a link of the contents points at, written in the entry `from`.
bool pointAt(const QString& from, const QString& href, EpubContentsEntry& entry) {
    const QString link = href.trimmed();
    const qsizetype hash = link.indexOf(u'#');
    entry.fragment = hash < 0 ? QString() : QUrl::fromPercentEncoding(link.mid(hash + 1).toUtf8());
    // "#c2" points into `from` itself, whereas "ch2.xhtml#c2" is resolved beside it;
    // resolveEpubHref alone would give "" for the first.
    entry.path = hash == 0 ? from : resolveEpubHref(from, link);
    return !entry.path.isEmpty();
}

// Whether the "nav" element just started is the table of contents (epub:type="toc").
bool isTocNav(const QXmlStreamReader& reader) {
    // The attribute is matched by local name whatever its prefix, and its value is taken as a list
    // of words, so "toc" may stand among others.
    for (const QXmlStreamAttribute& a : reader.attributes())
        if (a.name() == u"type" && a.value().split(u' ', Qt::SkipEmptyParts).contains(u"toc")) return true;
    return false;
}

// Gives the links of the nav marked as the table of contents, or those of the first nav when none
// is marked. Navs nested in another belong to the outer one.
QList<EpubContentsEntry> readNavigation(QXmlStreamReader& reader, const QString& path) {
    QList<EpubContentsEntry> entries;
    QList<EpubContentsEntry> firstNav;  // kept in case no nav says it is the table of contents
    int navs = 0;                       // nav elements read so far
    int navDepth = 0;                   // nav elements open
    bool inToc = false;
    int lists = 0;  // "ol" elements open inside the nav being read
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (declaresEntities(reader)) return {};
        if (token == QXmlStreamReader::EndElement) {
            if (reader.name() == u"ol" && lists > 0) --lists;
            if (reader.name() == u"nav" && navDepth > 0 && --navDepth == 0) {
                // The marked nav is complete, so the rest of the document is not read.
                if (inToc) return entries;
                // Only the first unmarked nav is kept; the links of later ones are dropped, so
                // that `entries` is empty when the next nav starts.
                if (navs == 1) firstNav = std::exchange(entries, {});
                entries.clear();
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        const QStringView name = reader.name();
        if (name == u"nav") {
            if (navDepth++ == 0) {
                ++navs;
                inToc = isTocNav(reader);
                lists = 0;
            }
        } else if (navDepth > 0 && name == u"ol") {
            ++lists;
        } else if (navDepth > 0 && name == u"a") {
            EpubContentsEntry entry;
            // A link in an "ol" inside another "ol" has lists == 2 and so depth 1; a link outside
            // any list gets 0 rather than -1.
            entry.depth = std::max(0, lists - 1);
            const bool inside = pointAt(path, attribute(reader, QLatin1StringView("href")), entry);
            // Read even when the link is refused, so that the reader moves past the whole "a"
            // element. Child elements are included because a title may be split among spans.
            entry.title = reader.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
            if (inside && !entry.title.isEmpty()) entries.append(entry);
        }
    }
    // Reached at the end of the document or at a fault in it. `inToc` can still be true only if
    // the marked nav never closed; what was read of it is returned.
    if (inToc) return entries;
    // A single unmarked nav that was still open has not been moved to `firstNav` yet, so its links
    // are in `entries`.
    return navs == 1 && navDepth > 0 ? entries : firstNav;
}

// Keeps a stack of open navPoints and adds an entry when a point's link is met, so entries follow
// the order of the file. A fault ends the loop and keeps the entries found before it.
QList<EpubContentsEntry> readNcx(QXmlStreamReader& reader, const QString& path) {
    QList<EpubContentsEntry> entries;
    struct Point {
        qsizetype entry = -1;  // its place in `entries` once it has its label and link
        EpubContentsEntry read;
    };
    QList<Point> open;  // navPoints open, outermost first
    bool inMap = false;
    bool inLabel = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (declaresEntities(reader)) return {};
        const QStringView name = reader.name();
        if (token == QXmlStreamReader::EndElement) {
            if (name == u"navMap") inMap = false;
            if (name == u"navLabel") inLabel = false;
            if (name == u"navPoint" && !open.isEmpty()) open.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        if (name == u"navMap") {
            inMap = true;
        } else if (!inMap) {
            continue;
        } else if (name == u"navPoint") {
            Point point;
            // The number of points already open: 0 for an outermost one. A point that yields no
            // entry still counts for the depth of those inside it.
            point.read.depth = int(open.size());
            open.append(point);
        } else if (open.isEmpty()) {
            continue;
        } else if (name == u"navLabel") {
            inLabel = true;
        } else if (name == u"text" && inLabel && open.last().read.title.isEmpty()) {
            open.last().read.title =
                reader.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
        } else if (name == u"content" && open.last().entry < 0) {
            Point& point = open.last();
            // The title must be known by now: a "content" met before its label adds no entry.
            if (pointAt(path, attribute(reader, QLatin1StringView("src")), point.read) &&
                !point.read.title.isEmpty()) {
                point.entry = entries.size();
                entries.append(point.read);
            }
        }
    }
    return entries;
}

}  // namespace

// Faults are not reported: an empty list stands for a file without usable entries as well as for a
// refused one, and readEpub then goes on to the NCX if it has one.
QList<EpubContentsEntry> readEpubContents(const QByteArray& xml, const QString& path, bool ncx) {
    QXmlStreamReader reader(xml);
    return ncx ? readNcx(reader, path) : readNavigation(reader, path);
}

// The extension matters only when the manifest gives no media type; a declared type decides alone,
// so "image/svg+xml" is passed over whatever the file is called.
bool isTextDocument(const EpubDocument& document) {
    const QString& type = document.mediaType;
    if (type.isEmpty()) {
        for (const char* extension : {".xhtml", ".html", ".htm", ".xml"})
            if (document.path.endsWith(QLatin1StringView(extension), Qt::CaseInsensitive)) return true;
        return false;
    }
    return type == u"application/xhtml+xml" || type == u"text/html" || type == u"application/x-dtbook+xml" ||
           type == u"text/x-oeb1-document";
}

// The names are resolved from the archive's root into the same form as EpubDocument::path, which
// readEpub compares them with. A fault ends the list but keeps the names read before it.
QStringList epubEncryptedEntries(const QByteArray& encryptionXml) {
    QStringList entries;
    QXmlStreamReader reader(encryptionXml);
    while (!reader.atEnd()) {
        reader.readNext();
        // The declaration comes before the root element, so the list is still empty here.
        if (declaresEntities(reader)) break;
        if (reader.tokenType() != QXmlStreamReader::StartElement || reader.name() != u"CipherReference")
            continue;
        const QString entry = resolveEpubHref(QString(), attribute(reader, QLatin1StringView("URI")));
        if (!entry.isEmpty()) entries.append(entry);
    }
    return entries;
}

}  // namespace tomelet
