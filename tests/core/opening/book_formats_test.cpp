// The table of book formats: which file is which kind, and what the desktop is told of them.
#include "core/opening/book_formats.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace tomelet;

namespace {

QString sourceFile(const char* relative) {
    QFile file(QStringLiteral(TOMELET_SOURCE_DIR "/") + QString::fromLatin1(relative));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

QSet<QString> asSet(const QStringList& list) { return QSet<QString>(list.begin(), list.end()); }

}  // namespace

TEST(BookFormats, KindsByExtension) {
    const struct {
        const char* path;
        const char* extension;  // nullptr: no kind of book
        bool converted;
        FileKindValue kind;
    } cases[] = {
        {"/books/a.txt", "TXT", false, PlainTextKind},
        {"/books/A.TxT", "TXT", false, PlainTextKind},
        {"/books/no-extension", "TXT", false, PlainTextKind},
        {"/books/letter.RTF", "RTF", false, RichTextKind},
        {"/books/page.html", "HTML", true, PlainTextKind},
        {"/books/page.Htm", "HTM", true, PlainTextKind},
        {"/books/page.pcgi", "PCGI", true, PlainTextKind},
        {"/books/moby.epub", "EPUB", true, PlainTextKind},
        {"/books/report.doc", nullptr, false, PlainTextKind},
        {"/books/dots.txt.bak", nullptr, false, PlainTextKind},
        {"/books/ends-in-dot.", nullptr, false, PlainTextKind},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const BookFormat* format = bookFormatOf(QString::fromLatin1(c.path));
        if (!c.extension) {
            EXPECT_EQ(format, nullptr);
            continue;
        }
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->extension, QString::fromLatin1(c.extension));
        EXPECT_EQ(format->convert != nullptr, c.converted);
        EXPECT_EQ(format->textKind, c.kind);
    }
}

TEST(BookFormats, EveryExtensionOnceInTheFiltersAndTheHelp) {
    QSet<QString> seen;
    for (const BookFormat& format : bookFormats()) {
        EXPECT_FALSE(seen.contains(format.extension)) << format.extension.toStdString();
        seen.insert(format.extension);
        EXPECT_EQ(format.extension, format.extension.toUpper());
        EXPECT_FALSE(format.description.isEmpty());
    }
    const QStringList filters = bookFileFilters();
    ASSERT_EQ(filters.size(), qsizetype(bookFormats().size()) + 1);
    EXPECT_TRUE(filters.constLast().startsWith(QStringLiteral("All Books (")));
    for (const BookFormat& format : bookFormats())
        EXPECT_TRUE(filters.constLast().contains(format.pattern())) << format.pattern().toStdString();
    EXPECT_EQ(bookExtensionsText(), QStringLiteral(".txt, .rtf, .html, .htm, .pcgi or .epub"));
}

// The desktop entry offers the reader every media type of the table and no other; so does the
// AppStream data.
TEST(BookFormats, DesktopEntryAndAppStreamNameTheTablesTypes) {
    const QSet<QString> table = asSet(bookMimeTypes());
    ASSERT_FALSE(table.isEmpty());

    const QString entry = sourceFile("desktop/org.tomelet.Tomelet.desktop");
    ASSERT_FALSE(entry.isEmpty()) << "the desktop entry could not be read";
    const QRegularExpressionMatch line =
        QRegularExpression(QStringLiteral("^MimeType=(.*)$"), QRegularExpression::MultilineOption)
            .match(entry);
    ASSERT_TRUE(line.hasMatch()) << "the desktop entry names no MimeType";
    EXPECT_EQ(asSet(line.captured(1).trimmed().split(u';', Qt::SkipEmptyParts)), table);

    const QString metainfo = sourceFile("desktop/org.tomelet.Tomelet.metainfo.xml");
    ASSERT_FALSE(metainfo.isEmpty()) << "the AppStream data could not be read";
    QStringList listed;
    auto matches = QRegularExpression(QStringLiteral("<mediatype>([^<]*)</mediatype>")).globalMatch(metainfo);
    while (matches.hasNext()) listed << matches.next().captured(1);
    EXPECT_EQ(asSet(listed), table);
}
