#include "core/contents/chapter_headings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "../corpus.h"
#include "../index/qt_printers.h"
#include "core/opening/markup_conversion.h"
#include "core/shell/text_decoding.h"

namespace tomelet {
namespace {

QStringList titles(const std::vector<ChapterHeading>& headings) {
    QStringList t;
    for (const ChapterHeading& h : headings) t.append(h.title);
    return t;
}

TEST(ChapterHeadings, FindsHeadingsByTheRule) {
    struct Case {
        const char* name;
        QString text;
        QStringList found;
    };
    const Case cases[] = {
        {"chapter with a Roman numeral",
         "\nCHAPTER I\n\nWell, Prince.\n\nCHAPTER II\n\nAnna.",
         {"CHAPTER I", "CHAPTER II"}},
        {"chapter with a number and title",
         "CHAPTER 1. Loomings.\n\nCall me Ishmael.",
         {"CHAPTER 1. Loomings."}},
        {"book with a number word", "BOOK TWO: 1805\n\nCHAPTER I\n\ntext", {"BOOK TWO: 1805", "CHAPTER I"}},
        {"epilogues",
         "FIRST EPILOGUE: 1813 - 20\n\ntext\n\nSECOND EPILOGUE\n\ntext",
         {"FIRST EPILOGUE: 1813 - 20", "SECOND EPILOGUE"}},
        {"Spanish",
         QStringLiteral("Capítulo primero. Que trata de la condición\n\ntexto"),
         {QStringLiteral("Capítulo primero. Que trata de la condición")}},
        {"Chinese",
         QStringLiteral("第一回　甄士隱夢幻識通靈\n\n　　此開卷第一回也。"),
         {QStringLiteral("第一回 甄士隱夢幻識通靈")}},
        {"bare numeral takes its title line",
         "\n\nI\n\nMarseille.--L'arrivée.\n\n\nLe 24 février",
         {QStringLiteral("I. Marseille.--L'arrivée.")}},
        {"short line of capitals", "\n\nETYMOLOGY.\n\ntext\n\nTHE END\n", {"ETYMOLOGY.", "THE END"}},
        {"capitals inside a paragraph are no heading", "text\nI SAY NO\nmore text", {}},
        {"a sentence starting with Chapter is no heading", "Chapter and verse were quoted.", {}},
        {"a chapter word in running text", "He read the chapter I liked.", {}},
        {"bare numeral inside text", "text\nI\ntext", {}},
        {"a contents list is left out",
         "CHAPTER I\nCHAPTER II\nCHAPTER III\n\nCHAPTER I\n\ntext",
         {"CHAPTER I"}},
        {"outside the book proper",
         "CHAPTER I\n*** START OF THE BOOK ***\nCHAPTER II\n*** END OF THE BOOK ***\nCHAPTER III",
         {"CHAPTER II"}},
        {"nothing", "just text\nand more", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(titles(findChapterHeadings(c.text)), c.found);
    }
}

TEST(ChapterHeadings, GivesThePlaceOfTheHeadingInTheText) {
    const QString text = "Title\r\n\r\n   CHAPTER I\r\n\r\nText.\r\n";
    const std::vector<ChapterHeading> found = findChapterHeadings(text);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].position, text.indexOf("CHAPTER"));
    EXPECT_EQ(found[0].title, "CHAPTER I");
}

QString readBook(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (path.endsWith(".htm") || path.endsWith(".html"))
        return markupToTextLines(decodeTextLines(bytes)).join("\r\n");
    return decodeText(bytes);
}

// Counts checked by hand against the books (grep of their heading lines).
TEST(ChapterHeadingsCorpus, FindsTheChaptersOfCorpusBooks) {
    SKIP_WITHOUT_CORPUS();
    struct Book {
        const char* file;
        int headings;  // all the rule finds
        int named;     // of them, CHAPTER, BOOK and EPILOGUE lines
        const char* firstTitle;
    };
    const Book books[] = {
        // 365 chapters, 14 books (BOOK TWO to FIFTEEN; the edition has no BOOK ONE line), 2 epilogues;
        // and 8 signatures or headings of letters in capitals (JULIE, NAPOLEON, PROCLAMATION, ...).
        {"books/pg2600-war-and-peace.txt", 365 + 14 + 2 + 8, 365 + 14 + 2, "CHAPTER I"},
        // 135 chapters and the Epilogue; 14 "BOOK I. (_Folio_), CHAPTER I." lines of the cetology
        // chapter; one line of capitals (HARPOONEERS AND SAILORS.).
        {"books/pg2701-moby-dick.txt", 135 + 1 + 14 + 1, 135 + 1 + 14, "CHAPTER 1. Loomings."},
    };
    for (const Book& b : books) {
        SCOPED_TRACE(b.file);
        const QString text = readBook(corpusDir() + "/" + b.file);
        ASSERT_FALSE(text.isEmpty());
        const std::vector<ChapterHeading> found = findChapterHeadings(text);
        EXPECT_EQ(int(found.size()), b.headings);
        int named = 0;
        for (const ChapterHeading& h : found) {
            if (h.title.startsWith("CHAPTER") || h.title.startsWith("BOOK") ||
                h.title.contains("EPILOGUE", Qt::CaseInsensitive))
                ++named;
            EXPECT_TRUE(text.mid(h.position).startsWith(h.title.left(5))) << qPrintable(h.title);
        }
        EXPECT_EQ(named, b.named);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0].title, QString::fromUtf8(b.firstTitle));
    }
}

// Every corpus book, plain or converted from markup: each heading found stands at the start of a line
// of the text that begins with the heading's own words, and the headings come in the order of the
// text. With TOMELET_CHAPTER_REPORT set it also prints the table of docs/chapters.md ("all": every
// heading).
TEST(ChapterHeadingsCorpus, EveryHeadingStandsAtTheStartOfItsLine) {
    SKIP_WITHOUT_CORPUS();
    QStringList files;
    for (const char* folder : {"books", "html"})
        for (const QFileInfo& f : QDir(corpusDir() + "/" + folder).entryInfoList(QDir::Files, QDir::Name))
            files.append(f.filePath());
    ASSERT_FALSE(files.isEmpty());
    const bool report = !qEnvironmentVariableIsEmpty("TOMELET_CHAPTER_REPORT");
    for (const QString& path : files) {
        SCOPED_TRACE(qPrintable(path));
        const QString text = readBook(path);
        const std::vector<ChapterHeading> found = findChapterHeadings(text);
        qsizetype last = -1;
        for (const ChapterHeading& h : found) {
            ASSERT_GT(h.position, last) << qPrintable(h.title);
            last = h.position;
            ASSERT_LT(h.position, text.size());
            // Only blanks stand before it on its line.
            const qsizetype lineStart = h.position == 0 ? 0 : text.lastIndexOf(u'\n', h.position - 1) + 1;
            EXPECT_TRUE(text.mid(lineStart, h.position - lineStart).trimmed().isEmpty())
                << qPrintable(h.title);
            // A bare numeral's title is the numeral with a full stop, then its title line.
            QString firstWord = h.title.section(u' ', 0, 0);
            if (firstWord.endsWith(u'.')) firstWord.chop(1);
            EXPECT_TRUE(text.mid(h.position, 200).simplified().startsWith(firstWord)) << qPrintable(h.title);
        }
        if (!report) continue;
        std::printf("| %s | %zu |", qPrintable(QFileInfo(path).fileName()), found.size());
        for (size_t i = 0; i < found.size() && i < 3; ++i) std::printf(" %s;", qPrintable(found[i].title));
        if (!found.empty()) std::printf(" … %s", qPrintable(found.back().title));
        std::printf(" |\n");
        if (qEnvironmentVariable("TOMELET_CHAPTER_REPORT") == "all")
            for (const ChapterHeading& h : found) std::printf("    %s\n", qPrintable(h.title));
    }
}

}  // namespace
}  // namespace tomelet
