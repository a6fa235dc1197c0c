#include "core/opening/markup_conversion.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/corpus.h"
#include "core/opening/text_decoding.h"
#include "core/shell/files.h"
#include "core/test_files.h"

namespace tomelet {
namespace {

std::string show(const QStringList& lines) { return ("[" + lines.join("|") + "]").toStdString(); }

TEST(RemoveMarkupTags, OneLine) {
    struct Case {
        const char* what;
        const char* line;
        const char* text;
    } cases[] = {
        {"nested tags", "<p>Hello <b>world</b></p>", "Hello world"},
        {"no tag", "plain text", "plain text"},
        {"text on both sides", "before<br/>after", "beforeafter"},
        {"an empty tag", "a<>b", "ab"},
        {"only tags", "<p></p>", ""},
        {"empty line", "", ""},
        {"blanks are kept", "  <i>a</i>  b ", "  a  b "},
        {"entities stay as written", "&ldquo;Yes,&rdquo; <i>he</i> said &amp; left&#8212;",
         "&ldquo;Yes,&rdquo; he said &amp; left&#8212;"},
        {"a lone < without >", "if a < b then", "if a < b then"},
        {"a lone < before a tag: the tags after it still go", "a < b <i>c</i> d", "a < b c d"},
        {"two lone <", "x << <b>y</b>", "x << y"},
        {"a lone < just before a tag", "<<b>bold</b>", "<bold"},
        {"> before the first tag", "x > 1 <i>y</i>", "x > 1 <i>y</i>"},
        {"> after a removed tag ends the work", "<b>a</b> > <i>c</i>", "a > <i>c</i>"},
        {"a tag begun here and closed on the next line", "text <img src=\"a.png\"",
         "text <img src=\"a.png\""},
        {"a tag begun on the line before", "height=\"600\" alt=\"\">Caption <i>x</i>",
         "height=\"600\" alt=\"\">Caption <i>x</i>"},
        {"a document type", "<!DOCTYPE html>", ""},
        {"a comment among text", "text <!-- note --> more", ""},
        {"<! anywhere", "a<!b", ""},
        {"CDATA", "<![CDATA[ x ]]>", ""},
        {"non-ASCII text", "<p>caf\xc3\xa9 \xe2\x80\x94 \xe4\xb8\xad</p>",
         "caf\xc3\xa9 \xe2\x80\x94 \xe4\xb8\xad"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(removeMarkupTags(QString::fromUtf8(c.line)), QString::fromUtf8(c.text)) << c.what;
    }
}

TEST(MarkupToTextLines, LinesAndElements) {
    struct Case {
        const char* what;
        QStringList markup;
        QStringList text;
    } cases[] = {
        {"lines left empty are dropped, blanks are not empty",
         {"<p>a</p>", "", "<br/>", "   ", "b"},
         {"a", "   ", "b"}},
        {"a tag over two lines stays on both",
         {"<img src=\"a.png\"", "alt=\"pic\">Text"},
         {"<img src=\"a.png\"", "alt=\"pic\">Text"}},
        {"a document type and a comment line go", {"<!DOCTYPE html>", "<p>x</p>", "<!-- note -->"}, {"x"}},
        {"a style sheet over several lines",
         {"<head>", "<style>", "p { margin: 0 }", ".c {text-align:center;}", "</style>", "</head>",
          "<p>Text</p>"},
         {"Text"}},
        {"a style sheet on one line", {"<style>p{color:red}</style>", "Text"}, {"Text"}},
        {"text beside a one-line style sheet", {"<b>a</b><style>p > b {x}</style><i>b</i>"}, {"ab"}},
        {"text before and after a style sheet over lines",
         {"<title>T</title><style type=\"text/css\">", "p{}", "</style><p>After</p>"},
         {"T", "After"}},
        {"a start tag over two lines",
         {"<style type=\"text/css\"", "  media=\"all\">", "p{}", "</style>Tail"},
         {"Tail"}},
        {"an end tag over two lines", {"<style>", "p{}", "</style", ">Tail"}, {"Tail"}},
        {"a style sheet inside a comment's marks",
         {"<style type=\"text/css\">", "<!--", "p{}", "-->", "</style>"},
         {}},
        {"a script, any letter case",
         {"<SCRIPT language=\"js\">", "if (a < b && c > d) go();", "</Script >", "After"},
         {"After"}},
        {"a script that holds a style tag ends at its own end tag",
         {"<script>", "s = '<style>';", "</script>", "After", "</style>"},
         {"After"}},
        {"two elements on one line", {"a<style>x</style>b<script>y</script>c"}, {"abc"}},
        {"an empty script element hides nothing", {"<script src=\"a.js\" />", "Text", "</script>"}, {"Text"}},
        {"a style element that never ends hides nothing", {"<style>", "Text"}, {"Text"}},
        {"a start tag inside a comment hides nothing", {"<!-- <style> -->", "Text", "</style>"}, {"Text"}},
        {"other tag names are not elements to hide",
         {"<styles>", "x", "</styles>", "<scripture>y"},
         {"x", "y"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(markupToTextLines(c.markup), c.text) << c.what << ": " << show(markupToTextLines(c.markup));
    }
}

TEST(StyleAndScriptSpans, FromStartTagToEndTag) {
    const QStringList lines = {"ab<style>x</style>cd", "<script type=x>", "y", "</SCRIPT>e", "<style/>"};
    const std::vector<HiddenSpan> expected = {{0, 2, 0, 18}, {1, 0, 3, 9}};
    EXPECT_EQ(styleAndScriptSpans(lines), expected);
}

class ConvertMarkupFile : public ::testing::Test {
protected:
    QString path(const char* name) const { return m_dir.path() + "/" + name; }
    QString bookDir() const { return m_dir.path() + "/books/"; }
    void SetUp() override { ASSERT_TRUE(QDir(m_dir.path()).mkdir("books")); }

    QTemporaryDir m_dir;
};

TEST_F(ConvertMarkupFile, DecodesAsBookTextAndWritesUtf8WithCrLf) {
    struct Case {
        const char* what;
        QByteArray markup;
        QByteArray text;
    } cases[] = {
        {"CR LF", "<p>one</p>\r\n<p>two</p>\r\n", "one\r\ntwo\r\n"},
        {"LF alone ends a line too", "<!DOCTYPE html>\n<p>Hello</p>\n<p>world</p>", "Hello\r\nworld\r\n"},
        {"CR alone", "<p>a</p>\r<!-- c -->\r<p>b</p>\r", "a\r\nb\r\n"},
        {"mixed", "a\r\n<!x>\nb\rc", "a\r\nb\r\nc\r\n"},
        {"byte-order mark", "\xef\xbb\xbf<p>x</p>", "x\r\n"},
        {"CP1252 when not UTF-8", "<p>caf\xe9 \x80</p>", "caf\xc3\xa9 \xe2\x82\xac\r\n"},
        {"UTF-16 with its mark", QByteArray("\xff\xfe<\0b\0>\0\xe9\0", 10), "\xc3\xa9\r\n"},
        {"nothing left", "<html>\n<!DOCTYPE>\n</html>\n", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        QFile::remove(bookDir() + "page.txt");  // each case writes its own, never beside another's
        writeBytes(path("page.htm"), c.markup);
        const MarkupConversion result = convertMarkupFile(path("page.htm"), bookDir() + "page.txt");
        EXPECT_EQ(result.outcome, MarkupConversionOutcome::Converted) << c.what;
        EXPECT_EQ(result.textPath, bookDir() + "page.txt") << c.what;
        EXPECT_EQ(readBytes(bookDir() + "page.txt"), c.text) << c.what;
        EXPECT_EQ(entriesOf(bookDir()), QStringList{"page.txt"}) << c.what;
    }
}

// Another book at the text file's name is never replaced: the text takes the next free numbered name.
// Converting the same markup again finds its own text there and keeps it.
TEST_F(ConvertMarkupFile, ConvertingAgainNeverReplacesAnotherBook) {
    const QByteArray before = "a much longer text that was there before\r\nand a second line\r\n";
    writeBytes(bookDir() + "page.txt", before);
    struct Step {
        const char* markup;
        const char* written;
        QStringList books;
    } steps[] = {
        {"<p>first</p>", "page-2.txt", {"page-2.txt", "page.txt"}},
        {"<p>first</p>", "page-2.txt", {"page-2.txt", "page.txt"}},  // the same text: the same file
        {"<p>second</p>", "page-3.txt", {"page-2.txt", "page-3.txt", "page.txt"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.markup);
        writeBytes(path("page.htm"), step.markup);
        const MarkupConversion result = convertMarkupFile(path("page.htm"), bookDir() + "page.txt");
        ASSERT_TRUE(result.wroteText());
        EXPECT_EQ(result.textPath, bookDir() + step.written);
        EXPECT_EQ(result.textLines, 1);
        EXPECT_EQ(entriesOf(bookDir()), step.books);
    }
    EXPECT_EQ(readBytes(bookDir() + "page.txt"), before);
    EXPECT_EQ(readBytes(bookDir() + "page-2.txt"), "first\r\n");
    EXPECT_EQ(readBytes(bookDir() + "page-3.txt"), "second\r\n");
    EXPECT_EQ(readBytes(path("page.htm")), "<p>second</p>");  // the markup itself is left alone
}

TEST_F(ConvertMarkupFile, TheLineLimit) {
    struct Case {
        qsizetype lines;
        MarkupConversionOutcome outcome;
        qsizetype written;
    } cases[] = {
        {32767, MarkupConversionOutcome::Converted, 32767},
        {32768, MarkupConversionOutcome::Converted, 32768},
        {32769, MarkupConversionOutcome::ConvertedInPart, 32768},
        {40000, MarkupConversionOutcome::ConvertedInPart, 32768},
    };
    for (const Case& c : cases) {
        QByteArray markup;
        for (qsizetype i = 0; i < c.lines; ++i) markup += "<p>" + QByteArray::number(i) + "</p>\n";
        QFile::remove(bookDir() + "long.txt");
        writeBytes(path("long.html"), markup);
        const MarkupConversion result = convertMarkupFile(path("long.html"), bookDir() + "long.txt");
        EXPECT_EQ(result.outcome, c.outcome) << c.lines;
        EXPECT_EQ(result.markupLines, c.lines);
        EXPECT_EQ(result.textLines, c.written);
        const auto text = readTextLines(bookDir() + "long.txt");
        ASSERT_TRUE(text.has_value());
        ASSERT_EQ(text->size(), c.written);
        EXPECT_EQ(text->last(), QString::number(c.written - 1));
    }
}

TEST_F(ConvertMarkupFile, AMarkupFileThatCannotBeRead) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.htm"));
    for (const char* name : {"missing.htm", "folder.htm"}) {
        const MarkupConversion result = convertMarkupFile(path(name), bookDir() + "x.txt");
        EXPECT_EQ(result.outcome, MarkupConversionOutcome::MarkupUnreadable) << name;
        EXPECT_FALSE(result.error.isEmpty()) << name;
        EXPECT_FALSE(result.wroteText());
        EXPECT_TRUE(result.textPath.isEmpty());
        EXPECT_TRUE(entriesOf(bookDir()).isEmpty()) << name;
    }
}

TEST_F(ConvertMarkupFile, ATextFileThatCannotBeWrittenLeavesNothingBehind) {
    writeBytes(path("page.htm"), "<p>text</p>\n");
    writeBytes(path("plain-file"), "not a directory");
    ASSERT_TRUE(QDir(bookDir()).mkpath("page.txt/inside"));  // a directory where the text file would go
    struct Case {
        const char* what;
        QString target;
    } cases[] = {
        {"no books directory", path("absent") + "/page.txt"},
        {"the books directory is a file", path("plain-file") + "/page.txt"},
    };
    for (const Case& c : cases) {
        const MarkupConversion result = convertMarkupFile(path("page.htm"), c.target);
        EXPECT_EQ(result.outcome, MarkupConversionOutcome::TextUnwritable) << c.what;
        EXPECT_FALSE(result.error.isEmpty()) << c.what;
        EXPECT_EQ(result.textPath, c.target) << c.what;
    }
    // A directory at the text file's name is left alone: the text takes the next free name.
    const MarkupConversion beside = convertMarkupFile(path("page.htm"), bookDir() + "page.txt");
    EXPECT_EQ(beside.outcome, MarkupConversionOutcome::Converted);
    EXPECT_EQ(beside.textPath, bookDir() + "page-2.txt");
    EXPECT_EQ(readBytes(bookDir() + "page-2.txt"), "text\r\n");
    EXPECT_EQ(entriesOf(bookDir()), (QStringList{"page-2.txt", "page.txt"}));
    EXPECT_EQ(entriesOf(bookDir() + "page.txt"), QStringList{"inside"});
    EXPECT_EQ(readBytes(path("plain-file")), "not a directory");
    EXPECT_FALSE(QFile::exists(path("absent")));
}

TEST(ConvertedTextPath, ShortNameAndTxtInTheBookDirectory) {
    EXPECT_EQ(convertedTextPath("/texts/page.htm", "/prog/books/"), "/prog/books/page.txt");
    EXPECT_EQ(convertedTextPath("/texts/My.Story.HTML", "/prog/books/"), "/prog/books/My.Story.txt");
    EXPECT_EQ(convertedTextPath("/texts/cgi.d/show.pcgi", "/prog/books/"), "/prog/books/show.txt");
}

// The lines of a style or script element, from its start tag's line to its end tag's line, as a plain
// reading of the markup finds them.
QSet<qsizetype> elementLines(const QStringList& lines) {
    static const QRegularExpression start("<(style|script)[\\s>]", QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression end("</(style|script)\\s*>", QRegularExpression::CaseInsensitiveOption);
    QSet<qsizetype> inside;
    bool open = false;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        if (!open && lines[k].contains(start)) open = true;
        if (open) inside.insert(k);
        if (open && lines[k].contains(end)) open = false;
    }
    return inside;
}

TEST(ConvertMarkupCorpus, TheHtmlBooksKeepTheirTextAndLoseTheirStyleSheets) {
    SKIP_WITHOUT_CORPUS();
    const QDir corpus(QStringLiteral(TOMELET_CORPUS_DIR "/html"));
    const QStringList books = corpus.entryList({"*.htm", "*.html"}, QDir::Files, QDir::Name);
    ASSERT_GE(books.size(), 4);
    QTemporaryDir dir;
    // A run of text that stands between two tags, or between a tag and the line's start or end.
    static const QRegularExpression textRun("(?:^|>)([^<>]+)(?=<|$)");
    for (const QString& book : books) {
        SCOPED_TRACE(book.toStdString());
        const QString target = dir.path() + "/" + book + ".txt";
        const MarkupConversion result = convertMarkupFile(corpus.filePath(book), target);
        // War and Peace is longer than the line store: its first lines are converted.
        ASSERT_EQ(result.outcome, result.markupLines > kMarkupLineStore
                                      ? MarkupConversionOutcome::ConvertedInPart
                                      : MarkupConversionOutcome::Converted);
        ASSERT_TRUE(FileIsReadable(target));

        const QByteArray bytes = readBytes(target);
        ASSERT_TRUE(bytes.endsWith("\r\n"));
        EXPECT_TRUE(isValidUtf8(bytes.constData(), bytes.size()));
        const QStringList text = QString::fromUtf8(bytes).chopped(2).split(QStringLiteral("\r\n"));
        EXPECT_EQ(text.size(), result.textLines);
        qsizetype empty = 0;
        for (const QString& line : text) {
            empty += line.isEmpty();
            EXPECT_FALSE(line.contains(u'\r') || line.contains(u'\n'));
        }
        EXPECT_EQ(empty, 0);

        QFile file(corpus.filePath(book));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList markup = splitTextLines(decodeText(file.readAll())).mid(0, kMarkupLineStore);
        const QSet<qsizetype> hidden = elementLines(markup);
        ASSERT_GT(hidden.size(), 2);

        // No line of the style sheet is left in the text.
        QSet<QString> textLines;
        for (const QString& line : text) textLines.insert(line.trimmed());
        qsizetype sheetLines = 0;
        for (const qsizetype k : hidden) {
            const QString line = markup[k].trimmed();
            if (line.isEmpty() || line.startsWith(u'<')) continue;
            ++sheetLines;
            EXPECT_FALSE(textLines.contains(line))
                << "style sheet line " << k + 1 << ": " << line.toStdString();
        }
        EXPECT_GT(sheetLines, 0);

        // Every run of text between tags on a line is in the text, in the order of the markup.
        const QString all = text.join(u'\n');
        qsizetype cursor = 0;
        qsizetype runs = 0;
        for (qsizetype k = 0; k < markup.size(); ++k) {
            if (hidden.contains(k) || markup[k].contains(QStringLiteral("<!"))) continue;
            for (const auto& match : textRun.globalMatch(markup[k])) {
                const QString run = match.captured(1);
                if (run.trimmed().isEmpty()) continue;
                const qsizetype at = all.indexOf(run, cursor);
                ASSERT_GE(at, 0) << "lost from line " << k + 1 << ": " << run.toStdString();
                cursor = at + run.size();
                ++runs;
            }
        }
        EXPECT_GT(runs, 1000);
    }
}

}  // namespace
}  // namespace tomelet
