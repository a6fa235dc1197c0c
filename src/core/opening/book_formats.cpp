#include "core/opening/book_formats.h"

#include "core/contents/book_chapters.h"
#include "core/opening/book_file_size.h"
#include "core/opening/epub_book.h"
#include "core/opening/fb2_book.h"
#include "core/opening/kindle_book.h"
#include "core/opening/markdown_book.h"
#include "core/opening/markup_conversion.h"
#include "core/opening/path_names.h"
#include "core/opening/rtf_reader.h"
#include "core/shell/text_decoding.h"

namespace tomelet {

namespace {

BookConversion convertFb2Book(const QString& fb2Path, const QString& textPath) {
    return bookConversionOf(convertFb2File(fb2Path, textPath), fb2Path, QString::fromLatin1(kFb2FormatName));
}

BookConversion convertKindleBook(const QString& kindlePath, const QString& textPath) {
    return bookConversionOf(convertKindleFile(kindlePath, textPath), kindlePath,
                            QString::fromLatin1(kKindleFormatName));
}

BookConversion convertMarkdownBook(const QString& markdownPath, const QString& textPath) {
    return bookConversionOf(convertMarkdownFile(markdownPath, textPath), markdownPath,
                            QString::fromLatin1(kMarkdownFormatName));
}

// The name of the file `path` names, without its folders.
QString fileNameOf(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

// How much of a file of no known kind is looked at to tell text from anything else.
constexpr qsizetype kTextSniffBytes = 64 * 1024;

}  // namespace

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
        {QStringLiteral("FB2"),
         QStringLiteral("FictionBook"),
         {QStringLiteral("application/x-fictionbook+xml")},
         PlainTextKind,
         convertFb2Book},
        {QStringLiteral("FB2.ZIP"),
         QStringLiteral("FictionBook in a ZIP Archive"),
         {QStringLiteral("application/x-zip-compressed-fb2")},
         PlainTextKind,
         convertFb2Book},
        {QStringLiteral("MOBI"),
         QStringLiteral("Kindle Book"),
         {QStringLiteral("application/x-mobipocket-ebook")},
         PlainTextKind,
         convertKindleBook},
        {QStringLiteral("AZW3"),
         QStringLiteral("Kindle Book (KF8)"),
         {QStringLiteral("application/vnd.amazon.mobi8-ebook")},
         PlainTextKind,
         convertKindleBook},
        {QStringLiteral("AZW"),
         QStringLiteral("Kindle Book"),
         {QStringLiteral("application/vnd.amazon.ebook")},
         PlainTextKind,
         convertKindleBook},
        {QStringLiteral("PRC"),
         QStringLiteral("Mobipocket Book"),
         {QStringLiteral("application/x-mobipocket-ebook")},
         PlainTextKind,
         convertKindleBook},
        {QStringLiteral("MD"),
         QStringLiteral("Markdown Text"),
         {QStringLiteral("text/markdown")},
         PlainTextKind,
         convertMarkdownBook},
        {QStringLiteral("MARKDOWN"), QStringLiteral("Markdown Text"), {}, PlainTextKind, convertMarkdownBook},
    };
    return formats;
}

const BookFormat* bookFormatOf(const QString& path) {
    // A name without a dot is a text file's (FileExtension gives "TXT" for it).
    const QString extension = FileExtension(path);
    const QString name = fileNameOf(path).toUpper();
    // The longest extension the name ends with: "book.fb2.zip" is an FB2 book in an archive.
    const BookFormat* found = nullptr;
    for (const BookFormat& format : bookFormats()) {
        const bool matches = format.extension == extension ||
                             (name.endsWith(format.extension) && name.size() > format.extension.size() &&
                              name.at(name.size() - format.extension.size() - 1) == u'.');
        if (matches && (!found || format.extension.size() > found->extension.size())) found = &format;
    }
    return found;
}

QString convertedBookTextPath(const BookFormat& format, const QString& bookPath, const QString& bookDir) {
    QString name = fileNameOf(bookPath);
    // The whole extension goes, both parts of "book.fb2.zip".
    if (name.size() > format.extension.size() &&
        name.right(format.extension.size()).toUpper() == format.extension &&
        name.at(name.size() - format.extension.size() - 1) == u'.')
        name.chop(format.extension.size() + 1);
    else
        name = GetShortName(bookPath);
    return bookDir + name + QStringLiteral(".txt");
}

bool bytesReadAsText(const QByteArray& start) {
    // Decoded as a plain-text book is: UTF-16 holds NUL bytes, but no NUL character.
    return !decodeText(start).contains(QChar(u'\0'));
}

BookKind bookKindOf(const QString& path) {
    BookKind kind;
    kind.format = bookFormatOf(path);
    if (kind.format) return kind;
    const WholeFileRead start = readWholeFileStart(path, kTextSniffBytes);
    if (!start.bytes) {
        kind.refusal = QStringLiteral("Could not read %1: %2.").arg(path, start.error);
        return kind;
    }
    if (bytesReadAsText(*start.bytes)) {
        // Read as a plain-text book is: the first row.
        kind.format = &bookFormats().front();
        return kind;
    }
    kind.refusal = QStringLiteral(
                       "Could not open %1: it is no kind of book the reader knows, and it is not text."
                       "\rThe reader opens %2 books, and any text file.")
                       .arg(path, bookExtensionsText());
    return kind;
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

BookTextRead readBookText(const QString& path, FileKindValue kind, const std::atomic<bool>* stop,
                          const TextBeginning* beginning) {
    BookTextRead read;
    // A file far beyond any book would take many times its size in memory: it is not read at all.
    if (bookFileTooLarge(path)) {
        read.outcome = BookTextRead::Outcome::TooLarge;
        return read;
    }
    // Only a regular file is read: a FIFO would block the window, a device would never end.
    if (kind == PlainTextKind) {
        std::optional<QString> text = readTextFile(path, stop, beginning);
        if (!text || (stop && stop->load())) return read;
        read.text = std::move(*text);
        read.outcome = BookTextRead::Outcome::Loaded;
        return read;
    }
    const std::optional<QByteArray> bytes = readRegularFile(path);
    if (!bytes || (stop && stop->load())) return read;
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
    // Its table of contents is kept beside the text, in the reader's own data directory: what the
    // text file's own folder holds stays as it is. A contents list that cannot be kept costs only
    // itself.
    if (conversion.wroteText())
        storeChapters(chapterStoreDir(), result.textPath, conversion.textDigest, conversion.text.contents,
                      conversion.text.language);
    // Why nothing was opened, or, once, what of the book could not be read.
    result.message = epubConversionMessage(conversion, epubPath);
    return result;
}

}  // namespace tomelet
