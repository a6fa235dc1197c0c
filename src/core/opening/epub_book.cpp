#include "core/opening/epub_book.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "core/opening/epub_package.h"
#include "core/opening/epub_xhtml.h"
#include "core/opening/markup_conversion.h"

namespace tomelet {

namespace {

const QString kContainer = QStringLiteral("META-INF/container.xml");
const QString kEncryption = QStringLiteral("META-INF/encryption.xml");

// Documents are inflated in pieces of this size, each let go as soon as it is decoded.
constexpr qsizetype kPieceBytes = qsizetype(16) << 20;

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

}  // namespace

EpubText epubToTextLines(const QByteArray& epub, const ZipLimits& limits) {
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

    EpubText text;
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
    for (Inflated& document : inflated) {
        bool damaged = document.entry.status == ZipArchive::EntryStatus::Damaged;
        XhtmlText documentText;
        {
            const QString xhtml = decodeXhtmlPieces(document.entry.pieces, &damaged);
            documentText = xhtmlToTextLines(xhtml);
        }
        if (damaged || documentText.damaged) text.damagedDocuments.append(document.path);
        ++text.documentsRead;
        if (text.lines.isEmpty()) {
            text.lines = std::move(documentText.lines);
        } else {
            text.lines.append(std::move(documentText.lines));
        }
    }
    if (text.documentsRead == 0 || text.lines.isEmpty()) {
        text.outcome = EpubOutcome::NoText;
        text.error = !anyTextDocument ? QStringLiteral("its reading order holds no text document")
                     : text.documentsRead == 0
                         ? QStringLiteral("none of the documents of its reading order is in it")
                         : QStringLiteral("its documents hold no text (pictures only?)");
        text.lines.clear();
        return text;
    }
    text.outcome = EpubOutcome::Converted;
    return text;
}

EpubConversion convertEpubFile(const QString& epubPath, const QString& newFileName, const ZipLimits& limits) {
    EpubConversion result;
    if (QFileInfo(epubPath).isDir()) {
        result.text.error = QString::fromLocal8Bit(std::strerror(EISDIR));
        return result;
    }
    QFile file(epubPath);
    if (!file.open(QIODevice::ReadOnly)) {
        result.text.error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.text.error = file.errorString();
        return result;
    }
    file.close();

    result.text = epubToTextLines(bytes, limits);
    if (result.text.outcome != EpubOutcome::Converted) return result;
    const QStringList lines = std::move(result.text.lines);
    result.text.lines = QStringList();
    const ConvertedTextFile written = writeConvertedText(lines, newFileName);
    result.textPath = written.textPath;
    if (written.write.failed) {
        result.text.outcome = EpubOutcome::TextUnwritable;
        result.text.error = written.write.error;
        return result;
    }
    result.textLines = lines.size();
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
