// The table of book formats: which file is which kind, and what the desktop is told of them.
#include "core/opening/book_formats.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <memory>
#include <thread>

using namespace tomelet;

namespace {

QString sourceFile(const char* relative) {
    QFile file(QStringLiteral(TOMELET_SOURCE_DIR "/") + QString::fromLatin1(relative));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

QSet<QString> asSet(const QStringList& list) { return QSet<QString>(list.begin(), list.end()); }

// A FIFO at `path` with a writer that waits for a reader, gives it `bytes` and ends. A reader that
// opens the FIFO gets those bytes and then its end; the writer of one that is never opened is set
// free when the FIFO goes.
class FifoWithWriter {
public:
    FifoWithWriter(const QString& path, const QByteArray& bytes) : m_path(QFile::encodeName(path)) {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        if (!m_made) return;
        m_writer = std::thread([this, bytes] {
            const int fd = ::open(m_path.constData(), O_WRONLY);
            if (fd < 0) return;
            [[maybe_unused]] const auto written = ::write(fd, bytes.constData(), size_t(bytes.size()));
            ::close(fd);
        });
    }
    ~FifoWithWriter() {
        if (!m_made) return;
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
        m_writer.join();
        if (fd >= 0) ::close(fd);
    }
    bool made() const { return m_made; }

private:
    QByteArray m_path;
    bool m_made = false;
    std::thread m_writer;
};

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
        {"/books/war.fb2", "FB2", true, PlainTextKind},
        {"/books/war.FB2.Zip", "FB2.ZIP", true, PlainTextKind},
        {"/books/war.mobi", "MOBI", true, PlainTextKind},
        {"/books/war.azw3", "AZW3", true, PlainTextKind},
        {"/books/war.azw", "AZW", true, PlainTextKind},
        {"/books/war.PRC", "PRC", true, PlainTextKind},
        {"/books/notes.md", "MD", true, PlainTextKind},
        {"/books/notes.markdown", "MARKDOWN", true, PlainTextKind},
        {"/books/archive.zip", nullptr, false, PlainTextKind},
        {"/books/fb2.zip", nullptr, false, PlainTextKind},
        {"/books/bookfb2.zip", nullptr, false, PlainTextKind},
        {"/books/.fb2.zip", "FB2.ZIP", true, PlainTextKind},
        {"/books/a.fb2.zip/b.epub", "EPUB", true, PlainTextKind},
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
    EXPECT_EQ(bookExtensionsText(), QStringLiteral(".txt, .rtf, .html, .htm, .pcgi, .epub, .fb2, .fb2.zip, "
                                                   ".mobi, .azw3, .azw, .prc, .md or .markdown"));
}

// A converted book's text file takes the book's name without its whole extension.
TEST(BookFormats, ConvertedTextFileNames) {
    const struct {
        const char* book;
        const char* text;
    } cases[] = {
        {"/in/war.fb2.zip", "/books/war.txt"},      {"/in/War.FB2.ZIP", "/books/War.txt"},
        {"/in/war.fb2", "/books/war.txt"},          {"/in/war.and.peace.azw3", "/books/war.and.peace.txt"},
        {"/in/notes.markdown", "/books/notes.txt"}, {"/in/moby.epub", "/books/moby.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.book);
        const QString book = QString::fromLatin1(c.book);
        const BookFormat* format = bookFormatOf(book);
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(convertedBookTextPath(*format, book, QStringLiteral("/books/")),
                  QString::fromLatin1(c.text));
    }
}

// A file whose extension names no kind of book opens as plain text when its start reads as text
// (decoded as a text book is), and is refused, in words that name it, otherwise.
TEST(BookFormats, FileOfNoKnownKindIsTextOrRefused) {
    const QByteArray tail(70 * 1024, 'a');
    const struct {
        const char* name;
        QByteArray bytes;
        bool text;
    } cases[] = {
        {"notes.log", "Call me Ishmael.\r\nSome years ago.\r\n", true},
        {"table.csv", "a,b\nc,d\n", true},
        {"empty.log", "", true},
        {"latin.nfo", "caf\xE9 cr\xE8me\n", true},
        {"wide.log", QByteArray("\xFF\xFEH\0i\0\n\0", 8), true},
        {"wide-unmarked.log", QByteArray("H\0e\0l\0l\0o\0\n\0", 12), true},
        {"picture.png", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), false},
        {"late-nul.dat", QByteArray(60 * 1024, 'a') + QByteArray(1, '\0'), false},
        // Only the first 64 KiB are looked at.
        {"nul-after-64k.dat", tail + QByteArray(1, '\0'), true},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        file.close();
        ASSERT_EQ(bookFormatOf(path), nullptr);
        const BookKind kind = bookKindOf(path);
        if (c.text) {
            ASSERT_NE(kind.format, nullptr) << kind.refusal.toStdString();
            EXPECT_EQ(kind.format->extension, QStringLiteral("TXT"));
            EXPECT_EQ(kind.format->convert, nullptr);
            EXPECT_TRUE(kind.refusal.isEmpty());
        } else {
            EXPECT_EQ(kind.format, nullptr);
            EXPECT_TRUE(kind.refusal.contains(path)) << kind.refusal.toStdString();
            EXPECT_TRUE(kind.refusal.contains(bookExtensionsText())) << kind.refusal.toStdString();
        }
    }
    // A known extension is taken at its word, whatever the bytes; nothing there to read is refused.
    EXPECT_NE(bookKindOf(dir.filePath(QStringLiteral("absent.epub"))).format, nullptr);
    const BookKind missing = bookKindOf(dir.filePath(QStringLiteral("absent.log")));
    EXPECT_EQ(missing.format, nullptr);
    EXPECT_TRUE(missing.refusal.contains(dir.filePath(QStringLiteral("absent.log"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.d")));
    const BookKind folder = bookKindOf(dir.filePath(QStringLiteral("folder.d")));
    EXPECT_EQ(folder.format, nullptr);
    EXPECT_FALSE(folder.refusal.isEmpty());
}

// A FIFO chosen as a book is never opened, whatever its name says it is: reading it would wait for a
// writer (here one that would give it a book's worth of text), and the window with it. Each converter
// of the table and the readers of text and rich text refuse it, saying why.
TEST(BookFormats, AFifoIsRefusedByEveryConversion) {
    const QByteArray text = "<html><body><p>Call me Ishmael.</p></body></html>\n";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const BookFormat& format : bookFormats()) {
        SCOPED_TRACE(format.extension.toStdString());
        const QString path = dir.filePath(QStringLiteral("book.") + format.extension.toLower());
        const QString textPath =
            dir.filePath(QStringLiteral("out-") + format.extension + QStringLiteral(".txt"));
        const auto fifo = std::make_unique<FifoWithWriter>(path, text);
        ASSERT_TRUE(fifo->made());
        if (format.convert) {
            const BookConversion conversion = format.convert(path, textPath);
            EXPECT_FALSE(conversion.wroteText);
            EXPECT_FALSE(QFile::exists(textPath));
            EXPECT_TRUE(conversion.message.contains(path)) << conversion.message.toStdString();
            EXPECT_TRUE(conversion.message.contains(QString::fromLatin1(kNotAnOrdinaryFile)))
                << conversion.message.toStdString();
        } else {
            const BookTextRead read = readBookText(path, format.textKind);
            EXPECT_EQ(read.outcome, BookTextRead::Outcome::Failed);
            EXPECT_TRUE(read.text.isEmpty());
        }
    }
    // A name of no known kind: the FIFO is not looked into to tell text from anything else.
    const QString unknown = dir.filePath(QStringLiteral("book.log"));
    const FifoWithWriter fifo(unknown, text);
    ASSERT_TRUE(fifo.made());
    const BookKind kind = bookKindOf(unknown);
    EXPECT_EQ(kind.format, nullptr);
    EXPECT_TRUE(kind.refusal.contains(unknown)) << kind.refusal.toStdString();
    EXPECT_TRUE(kind.refusal.contains(QString::fromLatin1(kNotAnOrdinaryFile))) << kind.refusal.toStdString();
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
