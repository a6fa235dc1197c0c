#include "core/opening/book_formats.h"

#include "core/opening/book_file_size.h"
#include "core/opening/epub_book.h"
#include "core/opening/markup_conversion.h"
#include "core/opening/path_names.h"
#include "core/opening/rtf_reader.h"
#include "core/shell/text_decoding.h"

namespace tomelet {

const std::vector<BookFormat>& bookFormats() {
    static const std::vector<BookFormat> formats = {
        {QStringLiteral("TXT"),
         QStringLiteral("ASCII Text File"),
         {QStringLiteral("text/plain")},
         PlainTextKind,
         nullptr},
        {QStringLiteral("RTF"),
         QStringLiteral("Rich Text File"),
         {QStringLiteral("application/rtf"), QStringLiteral("text/rtf")},
         RichTextKind,
         nullptr},
        {QStringLiteral("HTML"),
         QStringLiteral("Hypertext Markup Language"),
         {QStringLiteral("text/html"), QStringLiteral("application/xhtml+xml")},
         PlainTextKind,
         ConvertFromHTML},
        {QStringLiteral("HTM"),
         QStringLiteral("Hypertext Markup Language"),
         {},
         PlainTextKind,
         ConvertFromHTML},
        {QStringLiteral("PCGI"), QStringLiteral("P C G I"), {}, PlainTextKind, ConvertFromHTML},
        {QStringLiteral("EPUB"),
         QStringLiteral("EPUB Book"),
         {QStringLiteral("application/epub+zip")},
         PlainTextKind,
         convertEpubBook},
    };
    return formats;
}

const BookFormat* bookFormatOf(const QString& path) {
    const QString extension = FileExtension(path);
    for (const BookFormat& format : bookFormats())
        if (format.extension == extension) return &format;
    return nullptr;
}

QStringList bookFileFilters() {
    QStringList filters;
    QStringList patterns;
    for (const BookFormat& format : bookFormats()) {
        filters << QStringLiteral("%1 (%2)").arg(format.description, format.pattern());
        patterns << format.pattern();
    }
    filters << QStringLiteral("All Books (%1)").arg(patterns.join(u' '));
    return filters;
}

QString bookExtensionsText() {
    QStringList extensions;
    for (const BookFormat& format : bookFormats()) extensions << u'.' + format.extension.toLower();
    if (extensions.size() < 2) return extensions.join(QString());
    const QString last = extensions.takeLast();
    return extensions.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

QStringList bookMimeTypes() {
    QStringList types;
    for (const BookFormat& format : bookFormats())
        for (const QString& type : format.mimeTypes)
            if (!types.contains(type)) types << type;
    return types;
}

BookTextRead readBookText(const QString& path, FileKindValue kind) {
    BookTextRead read;
    // A file far beyond any book would take many times its size in memory: it is not read at all.
    if (bookFileTooLarge(path)) {
        read.outcome = BookTextRead::Outcome::TooLarge;
        return read;
    }
    // Only a regular file is read: a FIFO would block the window, a device would never end.
    const std::optional<QByteArray> bytes = readRegularFile(path);
    if (!bytes) return read;
    if (kind == PlainTextKind) {
        read.text = decodeText(*bytes);
        read.outcome = BookTextRead::Outcome::Loaded;
        return read;
    }
    // An editor that saved the document with a UTF-8 byte-order mark still wrote RTF.
    const bool bom = bytes->startsWith("\xEF\xBB\xBF");
    if (rtfToPlainText(bom ? bytes->mid(3) : *bytes, read.text))
        read.outcome = BookTextRead::Outcome::Loaded;
    else
        read.text.clear();
    return read;
}

BookConversion ConvertFromHTML(const QString& OldFileName, const QString& NewFileName) {
    const MarkupConversion conversion = convertMarkupFile(OldFileName, NewFileName);
    BookConversion result;
    result.wroteText = conversion.wroteText();
    result.textPath = conversion.textPath.isEmpty() ? NewFileName : conversion.textPath;
    switch (conversion.outcome) {
        case MarkupConversionOutcome::Converted:
            break;
        case MarkupConversionOutcome::MarkupUnreadable:
            result.message = QStringLiteral("Could not read %1: %2").arg(OldFileName, conversion.error);
            break;
        case MarkupConversionOutcome::TextUnwritable:
            // Told with the text file's name, whichever file of its writing failed.
            result.textWrite = WriteResult::failure(result.textPath, conversion.textWrite.error);
            break;
    }
    return result;
}

BookConversion convertEpubBook(const QString& epubPath, const QString& textPath) {
    const EpubConversion conversion = convertEpubFile(epubPath, textPath);
    BookConversion result;
    result.wroteText = conversion.wroteText();
    result.textPath = conversion.textPath.isEmpty() ? textPath : conversion.textPath;
    if (conversion.text.outcome == EpubOutcome::TextUnwritable) {
        result.textWrite = WriteResult::failure(result.textPath, conversion.text.error);
        return result;
    }
    // Why nothing was opened, or, once, what of the book could not be read.
    result.message = epubConversionMessage(conversion, epubPath);
    return result;
}

}  // namespace tomelet
