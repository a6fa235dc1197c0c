#include "core/opening/book_conversion.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/contents/book_chapters.h"
#include "core/opening/epub_book.h"
#include "core/opening/markup_conversion.h"
#include "core/shell/text_decoding.h"
#include "core/shell/text_language.h"

namespace tomelet {

BookText refusedBook(BookOutcome outcome, const QString& error) {
    BookText text;
    text.outcome = outcome;
    text.error = error;
    return text;
}

void appendFoldedLine(QStringList& lines, QStringView text) {
    QString line;
    line.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            blank = !line.isEmpty();
            continue;
        }
        if (blank) line += u' ';
        blank = false;
        line += c;
    }
    if (!line.isEmpty()) lines.append(line);
}

QString sizeInWords(qint64 bytes) {
    if (bytes >= (qint64(1) << 20) && bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MB").arg(bytes >> 20);
    return QStringLiteral("%1 bytes").arg(bytes);
}

namespace {

// The language kept for a converted book: the one it declares, unless its own words clearly belong to
// another (a converter that is told no language writes its default one: an FB2 book made of a French
// text can declare English), or the guess from its words finds it again when the book is opened (so
// the common book keeps nothing, and its conversion pays for no digest of its text).
QString keptLanguage(const QString& declared, const QStringList& lines) {
    if (declared.isEmpty()) return {};
    // Lines from all over the book are enough for the guess; joining a whole long book is not.
    constexpr qsizetype kSampleLines = 512;
    const qsizetype step = std::max<qsizetype>(1, lines.size() / kSampleLines);
    QString sample;
    for (qsizetype i = 0; i < lines.size(); i += step) sample += lines[i] + u'\n';
    const QString guessed = guessedLanguage(sample);
    const QString stated = declared.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
    if (guessed.isEmpty()) return declared;
    return guessed == stated && declared.compare(stated, Qt::CaseInsensitive) != 0 ? declared : QString();
}

}  // namespace

WholeBookConversion convertBookFile(const QString& bookPath, const QString& newFileName,
                                    const std::function<BookText(const QByteArray&)>& toText) {
    WholeBookConversion result;
    WholeFileRead read = readWholeFile(bookPath);
    if (!read.bytes) {
        result.text.error = read.error;
        return result;
    }
    const QByteArray bytes = std::move(*read.bytes);

    result.text = toText(bytes);
    if (result.text.outcome != BookOutcome::Converted) {
        result.text.lines.clear();
        return result;
    }
    const QStringList lines = std::move(result.text.lines);
    result.text.lines = QStringList();
    const QByteArray textBytes = encodeTextLines(lines);
    const ConvertedTextFile written = writeConvertedTextBytes(textBytes, newFileName);
    result.textPath = written.textPath;
    if (written.write.failed) {
        result.text.outcome = BookOutcome::TextUnwritable;
        result.text.error = written.write.error;
        return result;
    }
    result.textLines = lines.size();
    // A language that cannot be kept costs only itself: the text is hyphenated in a guessed one.
    const QString language = keptLanguage(result.text.language, lines);
    if (!language.isEmpty())
        storeChapters(chapterStoreDir(), result.textPath, chapterTextDigest(textBytes), {}, language);
    return result;
}

QString bookConversionMessage(const WholeBookConversion& conversion, const QString& bookPath,
                              const QString& formatName, const ZipLimits& limits) {
    const BookText& text = conversion.text;
    const QString cannot = QStringLiteral("Could not open %1 as %2: ").arg(bookPath, formatName);
    switch (text.outcome) {
        case BookOutcome::Converted:
            break;
        case BookOutcome::TextUnwritable:
            return QString();
        case BookOutcome::Unreadable:
            return QStringLiteral("Could not read %1: %2").arg(bookPath, text.error);
        case BookOutcome::Encrypted:
            return QString::fromLatin1(kEpubEncryptedText);
        case BookOutcome::TooLarge:
            return cannot + QStringLiteral("%1 would take more than %2; nothing of it was opened.")
                                .arg(text.error, sizeInWords(limits.entryBytes));
        case BookOutcome::NotThisFormat:
        case BookOutcome::NoText:
            return cannot + text.error + u'.';
    }
    if (text.damage.isEmpty()) return QString();
    constexpr qsizetype kShown = 5;
    QString told = QStringLiteral("Not all of %1 could be read; the rest has been converted.").arg(bookPath);
    for (qsizetype i = 0; i < text.damage.size() && i < kShown; ++i) told += u'\r' + text.damage[i] + u'.';
    if (text.damage.size() > kShown)
        told += QStringLiteral("\rAnd %1 more faults.").arg(text.damage.size() - kShown);
    return told;
}

BookConversion bookConversionOf(const WholeBookConversion& conversion, const QString& bookPath,
                                const QString& formatName, const ZipLimits& limits) {
    BookConversion result;
    result.wroteText = conversion.wroteText();
    result.textPath = conversion.textPath;
    if (conversion.text.outcome == BookOutcome::TextUnwritable) {
        result.textWrite = WriteResult::failure(result.textPath, conversion.text.error);
        return result;
    }
    result.message = bookConversionMessage(conversion, bookPath, formatName, limits);
    return result;
}

}  // namespace tomelet
