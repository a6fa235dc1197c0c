#include "core/opening/epub_book.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "core/opening/epub_package.h"
#include "core/opening/epub_xhtml.h"
#include "core/opening/markup_conversion.h"

namespace tomelet {

namespace {

const QString kContainer = QStringLiteral("META-INF/container.xml");
const QString kEncryption = QStringLiteral("META-INF/encryption.xml");

// Documents are inflated in pieces of this size, each let go as soon as it is decoded and converted:
// what is held of a document's characters at once is a piece or two.
constexpr qsizetype kPieceBytes = qsizetype(1) << 20;

EpubText refused(EpubOutcome outcome, const QString& error) {
    EpubText text;
    text.outcome = outcome;
    text.error = error;
    return text;
}

QString sizeInWords(qint64 bytes) {
    if (bytes >= (qint64(1) << 20) && bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MB").arg(bytes >> 20);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// The refusal of an entry that would inflate past the limits.
EpubText tooLarge(const QString& entry) { return refused(EpubOutcome::TooLarge, entry); }

// Names of a list for a message: the first few, then how many more.
QString someOf(const QStringList& names) {
    constexpr qsizetype kShown = 5;
    QString out = names.mid(0, kShown).join(QStringLiteral(", "));
    if (names.size() > kShown) out += QStringLiteral(" and %1 more").arg(names.size() - kShown);
    return out;
}

// The first words of `line` (at most 8 and 80 characters), each run of blanks between them one blank:
// what finds a chapter's place again in the text as a layout reads it.
QString firstWords(const QString& line) {
    const QStringList words = line.simplified().split(u' ', Qt::SkipEmptyParts);
    QString out;
    for (qsizetype i = 0; i < words.size() && i < 8; ++i) {
        if (!out.isEmpty() && out.size() + 1 + words[i].size() > 80) break;
        if (out.isEmpty() && words[i].size() > 80) return words[i].left(80);
        if (!out.isEmpty()) out += u' ';
        out += words[i];
    }
    return out;
}

// Where the text of the documents goes as they are read.
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void take(QStringList& lines) = 0;
    // Drops every line taken after the first `lines` (lineCount() answered then).
    virtual void truncate(qsizetype lines) = 0;
    // About how many bytes the documents to come hold.
    virtual void expect(qint64 bytes) { (void)bytes; }
    // Line `index` of those taken.
    virtual QString line(qsizetype index) const = 0;
    qsizetype lineCount() const { return m_lines; }
    // Where line `index` starts in the text (the lines joined by CR LF); the text's length past
    // the last.
    qsizetype lineStart(qsizetype index) const {
        return index < qsizetype(m_starts.size()) ? m_starts[std::size_t(index)] : m_chars;
    }

protected:
    void counted(const QStringList& lines) {
        for (const QString& line : lines) {
            m_starts.push_back(m_chars);
            m_chars += line.size() + 2;
        }
    }
    void countedTo(qsizetype lines) {
        if (lines < qsizetype(m_starts.size())) {
            m_chars = m_starts[std::size_t(lines)];
            m_starts.resize(std::size_t(lines));
        }
    }
    qsizetype m_lines = 0;

private:
    std::vector<qsizetype> m_starts;
    qsizetype m_chars = 0;
};

// The lines themselves.
class LineSink final : public TextSink {
public:
    void take(QStringList& lines) override {
        counted(lines);
        m_lines += lines.size();
        if (text.isEmpty()) {
            text = std::move(lines);
        } else {
            text.append(std::move(lines));
        }
    }
    void truncate(qsizetype lines) override {
        countedTo(lines);
        text.resize(lines);
        m_lines = lines;
    }
    QString line(qsizetype index) const override { return text.value(index); }
    QStringList text;
};

// The bytes of the text file, as encodeTextLines encodes the lines: a book's text held as UTF-8
// rather than as lines of UTF-16 costs half as much, or less.
class Utf8Sink final : public TextSink {
public:
    void take(QStringList& lines) override {
        counted(lines);
        for (const QString& line : lines) {
            m_ends.push_back(bytes.size());
            bytes += line.toUtf8();
            bytes += "\r\n";
        }
        m_lines += lines.size();
        lines.clear();
    }
    void truncate(qsizetype lines) override {
        countedTo(lines);
        if (lines < m_lines) bytes.truncate(m_ends[std::size_t(lines)]);
        m_ends.resize(std::size_t(lines));
        m_lines = lines;
    }
    // Their text is seldom much longer than they are: room for it is kept (and only used pages cost
    // memory), so that the bytes are not copied as they grow.
    void expect(qint64 bytes) override { this->bytes.reserve(qsizetype(bytes) + this->bytes.size()); }
    QString line(qsizetype index) const override {
        if (index < 0 || index >= m_lines) return QString();
        const qsizetype start = m_ends[std::size_t(index)];
        const qsizetype end = index + 1 < m_lines ? m_ends[std::size_t(index + 1)] : bytes.size();
        return QString::fromUtf8(bytes.sliced(start, end - start - 2));
    }
    QByteArray bytes;

private:
    std::vector<qsizetype> m_ends;  // where each line starts
};

// The text of the EPUB book held in `epub` (epubToTextLines), its lines handed to `sink`.
EpubText readEpub(const QByteArray& epub, const ZipLimits& limits, TextSink& sink) {
    ZipArchive::OpenError openError;
    QString reason;
    const std::unique_ptr<ZipArchive> archive = ZipArchive::open(epub, limits, &openError, &reason);
    if (!archive)
        return refused(
            openError == ZipArchive::OpenError::Damaged ? EpubOutcome::Damaged : EpubOutcome::NotAZip,
            reason);

    // Reads one of the entries that say what the book holds; a refusal when it cannot be read whole.
    const auto readWhole = [&](const QString& name, EpubText& refusal) -> std::optional<QByteArray> {
        ZipArchive::Entry entry = archive->read(name);
        switch (entry.status) {
            case ZipArchive::EntryStatus::Read:
                return std::move(entry.bytes);
            case ZipArchive::EntryStatus::Encrypted:
                refusal = refused(EpubOutcome::Encrypted, QString());
                break;
            case ZipArchive::EntryStatus::TooLarge:
                refusal = tooLarge(name);
                break;
            case ZipArchive::EntryStatus::Missing:
            case ZipArchive::EntryStatus::Damaged:
                refusal = refused(EpubOutcome::NoPackage, entry.error);
                break;
        }
        return std::nullopt;
    };

    EpubText refusal;
    if (!archive->contains(kContainer))
        return refused(EpubOutcome::NoContainer, QStringLiteral("it has no %1").arg(kContainer));
    const std::optional<QByteArray> container = readWhole(kContainer, refusal);
    if (!container) {
        if (refusal.outcome == EpubOutcome::NoPackage)
            refusal.error = QStringLiteral("its %1 is damaged (%2)").arg(kContainer, refusal.error);
        return refusal;
    }
    QString error;
    const QString packagePath = epubPackagePath(*container, &error);
    if (packagePath.isEmpty()) return refused(EpubOutcome::NoPackage, QStringLiteral("its ") + error);
    if (!archive->contains(packagePath))
        return refused(EpubOutcome::NoPackage,
                       QStringLiteral("its package document %1 is missing").arg(packagePath));
    const std::optional<QByteArray> packageXml = readWhole(packagePath, refusal);
    if (!packageXml) {
        if (refusal.outcome == EpubOutcome::NoPackage)
            refusal.error =
                QStringLiteral("its package document %1 is damaged (%2)").arg(packagePath, refusal.error);
        return refusal;
    }
    const EpubPackage package = readEpubPackage(*packageXml, packagePath);
    if (!package.readable) return refused(EpubOutcome::NoPackage, package.error);

    QSet<QString> encrypted;
    if (archive->contains(kEncryption)) {
        const std::optional<QByteArray> encryption = readWhole(kEncryption, refusal);
        // An encryption list that cannot be read whole tells nothing; the documents speak for
        // themselves then (an encrypted one reads as damaged).
        if (!encryption && refusal.outcome != EpubOutcome::NoPackage) return refusal;
        if (encryption)
            for (const QString& entry : epubEncryptedEntries(*encryption)) encrypted.insert(entry);
    }

    // The table of contents: the navigation document, else the NCX. One that cannot be read gives
    // none; the book is read all the same.
    QList<EpubContentsEntry> contents;
    for (const bool ncx : {false, true}) {
        const QString& path = ncx ? package.ncxPath : package.navPath;
        if (path.isEmpty() || !archive->contains(path)) continue;
        EpubText ignored;
        if (const std::optional<QByteArray> xml = readWhole(path, ignored))
            contents = readEpubContents(*xml, path, ncx);
        if (!contents.isEmpty()) break;
    }
    QHash<QString, QSet<QString>> wantedIds;  // document -> the ids the contents point at in it
    for (const EpubContentsEntry& entry : contents)
        if (!entry.fragment.isEmpty()) wantedIds[entry.path].insert(entry.fragment);
    // Where each document read, and each anchor wanted in it, starts: a line of the text.
    QHash<QString, qsizetype> documentLines;
    QHash<QString, QHash<QString, qsizetype>> anchorLines;

    EpubText text;
    text.language = package.language;
    bool anyTextDocument = false;
    for (const EpubDocument& document : package.documents) {
        if (!document.path.isEmpty() && encrypted.contains(document.path))
            return refused(EpubOutcome::Encrypted, QString());
    }
    // Every document is inflated before any is converted, so that a book the limits refuse is
    // refused before its text costs anything; each is then let go piece by piece as it is decoded.
    struct Inflated {
        QString path;
        ZipArchive::Entry entry;
    };
    QList<Inflated> inflated;
    for (const EpubDocument& document : package.documents) {
        if (!document.inManifest || document.path.isEmpty() || !archive->contains(document.path)) {
            anyTextDocument = true;
            text.missingDocuments.append(document.path.isEmpty() ? document.href : document.path);
            continue;
        }
        if (!isTextDocument(document)) continue;
        anyTextDocument = true;
        ZipArchive::Entry entry = archive->readPieces(document.path, kPieceBytes);
        switch (entry.status) {
            case ZipArchive::EntryStatus::Encrypted:
                return refused(EpubOutcome::Encrypted, QString());
            case ZipArchive::EntryStatus::TooLarge:
                return tooLarge(document.path);
            case ZipArchive::EntryStatus::Missing:
                text.missingDocuments.append(document.path);
                continue;
            case ZipArchive::EntryStatus::Damaged:
            case ZipArchive::EntryStatus::Read:
                break;
        }
        inflated.append({document.path, std::move(entry)});
    }
    qint64 inflatedBytes = 0;
    for (const Inflated& document : inflated)
        for (const QByteArray& piece : document.entry.pieces) inflatedBytes += piece.size();
    sink.expect(inflatedBytes);
    for (Inflated& document : inflated) {
        bool damaged = document.entry.status == ZipArchive::EntryStatus::Damaged;
        const qsizetype linesBefore = sink.lineCount();
        const auto wanted = wantedIds.constFind(document.path);
        bool first = true;
        const XhtmlText documentText = xhtmlPiecesToTextLines(
            [&] {
                if (first) {
                    first = false;
                    return std::move(document.entry.pieces);
                }
                // Read once more from the archive, which was checked against the limits already.
                return archive->readPiecesAgain(document.path, kPieceBytes).pieces;
            },
            &damaged, [&](QStringList& lines) { sink.take(lines); }, [&] { sink.truncate(linesBefore); },
            wanted == wantedIds.constEnd() ? nullptr : &*wanted);
        document.entry.pieces.clear();
        if (!documentLines.contains(document.path)) {
            documentLines.insert(document.path, linesBefore);
            QHash<QString, qsizetype>& anchors = anchorLines[document.path];
            for (const XhtmlAnchor& anchor : documentText.anchors)
                if (!anchors.contains(anchor.id)) anchors.insert(anchor.id, linesBefore + anchor.line);
        }
        if (damaged || documentText.damaged) text.damagedDocuments.append(document.path);
        ++text.documentsRead;
    }
    if (text.documentsRead == 0 || sink.lineCount() == 0) {
        text.outcome = EpubOutcome::NoText;
        text.error = !anyTextDocument ? QStringLiteral("its reading order holds no text document")
                     : text.documentsRead == 0
                         ? QStringLiteral("none of the documents of its reading order is in it")
                         : QStringLiteral("its documents hold no text (pictures only?)");
        sink.truncate(0);
        return text;
    }
    text.outcome = EpubOutcome::Converted;
    for (const EpubContentsEntry& entry : contents) {
        const auto start = documentLines.constFind(entry.path);
        if (start == documentLines.constEnd()) continue;
        // An id that is not found stands for the start of its document.
        const qsizetype line = anchorLines.value(entry.path).value(entry.fragment, *start);
        const qsizetype shown = std::min(line, sink.lineCount() - 1);
        BookChapter chapter;
        chapter.title = entry.title;
        chapter.depth = entry.depth;
        chapter.position = sink.lineStart(shown);
        chapter.words = firstWords(sink.line(shown));
        text.contents.append(chapter);
    }
    return text;
}

}  // namespace

EpubText epubToTextLines(const QByteArray& epub, const ZipLimits& limits) {
    LineSink sink;
    EpubText text = readEpub(epub, limits, sink);
    text.lines = std::move(sink.text);
    return text;
}

EpubConversion convertEpubFile(const QString& epubPath, const QString& newFileName, const ZipLimits& limits) {
    EpubConversion result;
    WholeFileRead read = readWholeFile(epubPath);
    if (!read.bytes) {
        result.text.error = read.error;
        return result;
    }
    const QByteArray bytes = std::move(*read.bytes);

    Utf8Sink sink;
    result.text = readEpub(bytes, limits, sink);
    if (result.text.outcome != EpubOutcome::Converted) return result;
    const ConvertedTextFile written = writeConvertedTextBytes(sink.bytes, newFileName);
    result.textPath = written.textPath;
    if (written.write.failed) {
        result.text.outcome = EpubOutcome::TextUnwritable;
        result.text.error = written.write.error;
        return result;
    }
    result.textLines = sink.lineCount();
    result.textDigest = chapterTextDigest(sink.bytes);
    return result;
}

QString epubConversionMessage(const EpubConversion& conversion, const QString& epubPath,
                              const ZipLimits& limits) {
    const EpubText& text = conversion.text;
    const QString cannot = QStringLiteral("Could not open %1 as an EPUB book: ").arg(epubPath);
    switch (text.outcome) {
        case EpubOutcome::Converted:
            break;
        case EpubOutcome::TextUnwritable:
            return QString();
        case EpubOutcome::Unreadable:
            return QStringLiteral("Could not read %1: %2").arg(epubPath, text.error);
        case EpubOutcome::Encrypted:
            return QString::fromLatin1(kEpubEncryptedText);
        case EpubOutcome::NotAZip:
            // libzip's own words, where they say more than that.
            if (text.error.isEmpty() || text.error.compare(u"Not a zip archive", Qt::CaseInsensitive) == 0)
                return cannot + QStringLiteral("it is not a ZIP archive.");
            return cannot + QStringLiteral("it is not a ZIP archive (%1).").arg(text.error);
        case EpubOutcome::Damaged:
            if (text.error.isEmpty() || text.error.compare(u"Not a zip archive", Qt::CaseInsensitive) == 0)
                return cannot + QStringLiteral("it is damaged or incomplete.");
            return cannot + QStringLiteral("it is damaged or incomplete (%1).").arg(text.error);
        case EpubOutcome::TooLarge:
            return cannot +
                   QStringLiteral(
                       "%1 would inflate to more than %2 (or all it holds to more than %3); "
                       "nothing of it was opened.")
                       .arg(text.error, sizeInWords(limits.entryBytes), sizeInWords(limits.totalBytes));
        case EpubOutcome::NoContainer:
        case EpubOutcome::NoPackage:
        case EpubOutcome::NoText:
            return cannot + text.error + u'.';
    }
    if (text.missingDocuments.isEmpty() && text.damagedDocuments.isEmpty()) return QString();
    QString told = QStringLiteral("Not all of %1 could be read; the rest has been converted.").arg(epubPath);
    if (!text.missingDocuments.isEmpty())
        told += QStringLiteral("\rMissing from the book: %1.").arg(someOf(text.missingDocuments));
    if (!text.damagedDocuments.isEmpty())
        told += QStringLiteral("\rDamaged, read as far as they go: %1.").arg(someOf(text.damagedDocuments));
    return told;
}

}  // namespace tomelet
