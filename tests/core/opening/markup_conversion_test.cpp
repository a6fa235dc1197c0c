/*
 * Checks the turning of HTML into plain text at three levels: lists of lines in memory, single
 * files in a temporary directory, and whole books from a corpus. The in-memory tables pin down
 * what counts as markup, and the file tests build on that to check decoding, line ends, the choice
 * of the target's name and what is left on disk after a failure. The corpus test compares each
 * converted book with a second, simpler reading of the same markup. One test swaps the shared
 * table of file system calls and has to put the real ones back before it goes on.
 */
#include "core/opening/markup_conversion.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>

#include "core/corpus.h"
#include "core/opening/html_entities.h"
#include "core/shell/file_system_calls.h"
#include "core/shell/files.h"
#include "core/shell/text_decoding.h"
#include "core/test_files.h"

namespace tomelet {
namespace {

// Puts a bar between lines so that a failure message shows where each one ends and which blanks
// stand at its edges, as in "[Before | After|Next]".
std::string show(const QStringList& lines) { return ("[" + lines.join("|") + "]").toStdString(); }

// A "<" with a letter after it starts a tag when a ">" comes before the next "<". In "a<b
// c<i>d</i>" the first "<" meets another one too early and stays as text, while the two real tags
// go, which leaves "a<b cd". Entities are decoded after that, so "&lt;b&gt;" ends as a visible
// "<b>" and is not removed in turn.
TEST(MarkupToTextLines, OneLine) {
    struct Case {
        const char* what;
        const char* line;
        const char* text;  // "" when the line is dropped
    } cases[] = {
        {"nested tags", "<p>Hello <b>world</b></p>", "Hello world"},
        {"no tag", "plain text", "plain text"},
        {"text on both sides", "before<br/>after", "beforeafter"},
        {"only tags", "<p></p>", ""},
        {"empty line", "", ""},
        {"blanks inside are kept", "  <i>a</i>  b ", "  a  b "},
        {"only blanks", " \t <br/>  ", ""},
        {"only a non-breaking space", "<p>&nbsp;</p>", ""},
        {"entities are decoded", "&ldquo;Yes,&rdquo; <i>he</i> said &amp; left&#8212;",
         "\xe2\x80\x9cYes,\xe2\x80\x9d he said & left\xe2\x80\x94"},
        {"decoded after the tags are gone", "&lt;b&gt;bold&lt;/b&gt; <b>x</b>", "<b>bold</b> x"},
        {"an unknown entity stays", "&foo; &amp", "&foo; &amp"},
        {"a lone < without >", "if a < b then", "if a < b then"},
        {"a lone < before a tag: the tags after it still go", "a < b <i>c</i> d", "a < b c d"},
        {"two lone <", "x << <b>y</b>", "x << y"},
        {"a lone < just before a tag", "<<b>bold</b>", "<bold"},
        {"a < before a letter, then another tag", "a<b c<i>d</i>", "a<b cd"},
        {"< before a digit, a blank or >", "I <3 you, 1 <= 2, <> and </ 3", "I <3 you, 1 <= 2, <> and </ 3"},
        {"> before the first tag is text", "x > 1 <i>y</i>", "x > 1 y"},
        {"> after a removed tag is text", "<b>a</b> > <i>c</i>", "a > c"},
        {"a processing instruction", "<?xml version=\"1.0\"?>", ""},
        {"a document type", "<!DOCTYPE html>", ""},
        {"a comment among text: the text stays", "text <!-- note --> more", "text  more"},
        {"a comment and a tag", "      <!--  H2 anchor --> </a>", ""},
        {"an empty comment", "a<!---->b<!-->c<!--->d", "abcd"},
        {"a tag inside a comment", "a<!-- <b>x</b> -->b", "ab"},
        {"a declaration that never ends takes the rest of its line", "a<!b", "a"},
        {"a comment that never ends takes the rest of its line", "a <!-- b", "a "},
        {"CDATA", "x<![CDATA[ <y> ]]>z", "xz"},
        {"non-ASCII text", "<p>caf\xc3\xa9 \xe2\x80\x94 \xe4\xb8\xad</p>",
         "caf\xc3\xa9 \xe2\x80\x94 \xe4\xb8\xad"},
    };
    for (const Case& c : cases) {
        // A dropped line is expected as an empty list, not as a list that holds one empty string.
        const QStringList expected = *c.text ? QStringList{QString::fromUtf8(c.text)} : QStringList();
        EXPECT_EQ(markupToTextLines({QString::fromUtf8(c.line)}), expected) << c.what;
    }
}

// Markup may run over several lines, and text before and after it then stays on separate lines:
// "Before <!-- a note" and "--> After" give "Before " and " After", never one joined line. Markup
// without an end must not swallow the rest of a book, so an unclosed comment costs just the rest
// of its own line and an unclosed style element hides nothing.
TEST(MarkupToTextLines, LinesAndElements) {
    struct Case {
        const char* what;
        QStringList markup;
        QStringList text;
    } cases[] = {
        {"lines left empty or blank are dropped",
         {"<p>a</p>", "", "<br/>", "   ", "\t", "&nbsp; &#160;", "b"},
         {"a", "b"}},
        {"a document type over three lines",
         {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", "", "<!DOCTYPE html",
          "   PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"",
          "   \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\" >", "<html>Text"},
         {"Text"}},
        {"a comment over lines, text before and after it",
         {"Before <!-- a note", "that runs on", "--> After", "Next"},
         {"Before ", " After", "Next"}},
        {"a comment over lines holding tags and a style sheet",
         {"<!--", "<style>", "<p>old</p>", "-->", "Text", "</style>"},
         {"Text"}},
        {"a comment that never ends takes only the rest of its line",
         {"one <!-- two", "three <b>four</b>", "five"},
         {"one ", "three four", "five"}},
        {"a declaration that never ends takes only the rest of its line", {"a <!x", "b"}, {"a ", "b"}},
        {"CDATA over lines", {"a<![CDATA[", "if (x > y) {}", "]]>b"}, {"a", "b"}},
        {"a tag over lines goes",
         {"<div class=\"figcenter\">", "<img src=\"images/front.png\"", "height=\"600\"", "alt=\"\">",
          "<br><br>", "<i>PRIDE.<br>"},
         {"PRIDE."}},
        {"text before and after a tag over lines stays on its own lines",
         {"Caption: <img src=\"a.png\"", "alt=\"A picture of it\">Text <i>x</i>"},
         {"Caption: ", "Text x"}},
        {"an attribute value over lines with a blank line",
         {"<img alt=\"To J. C.", "", "Hugh\">End"},
         {"End"}},
        {"a lone < is text when a tag comes before any >",
         {"a <b c", "d", "<i>e</i> f > g"},
         {"a <b c", "d", "e f > g"}},
        {"a lone < is text when nothing closes it", {"x <y", "z"}, {"x <y", "z"}},
        {"entities are decoded line by line",
         {"&ldquo;A", "B&rdquo;", "&amp;lt;"},
         {"\u201cA", "B\u201d", "&lt;"}},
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
        // The streamed part is evaluated on a failure alone, so the second conversion costs
        // nothing while the case passes.
        EXPECT_EQ(markupToTextLines(c.markup), c.text) << c.what << ": " << show(markupToTextLines(c.markup));
    }
}

// Gives each test a fresh temporary directory with an empty "books" folder in it. The markup is
// written beside that folder, not into it, so a listing of the folder shows what the conversion
// itself left there.
class ConvertMarkupFile : public ::testing::Test {
protected:
    QString path(const char* name) const { return m_dir.path() + "/" + name; }
    // Ends in a slash, as the tests append a file name to it directly.
    QString bookDir() const { return m_dir.path() + "/books/"; }
    // A fatal failure in SetUp keeps the test body from running without its folder.
    void SetUp() override { ASSERT_TRUE(QDir(m_dir.path()).mkdir("books")); }

    // Removes the directory and all it holds when the fixture object goes, which GoogleTest makes
    // anew for each test.
    QTemporaryDir m_dir;
};

// Whatever the line ends and the encoding of the markup, the text comes out as UTF-8 with CR LF
// after each line, the last one included. In the CP1252 case the bytes e9 and 80 become é and the
// euro sign. The UTF-16 case passes its length of 10 because its zero bytes would otherwise end
// the array early; it reads as "<b>é", and the tag goes.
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
        // Markup that leaves no text still counts as converted here and gives an empty file,
        // unlike a Markdown book without text.
        EXPECT_EQ(result.outcome, MarkupConversionOutcome::Converted) << c.what;
        EXPECT_EQ(result.textPath, bookDir() + "page.txt") << c.what;
        EXPECT_EQ(readBytes(bookDir() + "page.txt"), c.text) << c.what;
        // The listing must hold the text file and nothing more, so a temporary file left beside it
        // would fail here.
        EXPECT_EQ(entriesOf(bookDir()), QStringList{"page.txt"}) << c.what;
    }
}

// Another book at the text file's name is never replaced: the text takes the next free numbered name.
// Converting the same markup again finds its own text there and keeps it.
TEST_F(ConvertMarkupFile, ConvertingAgainNeverReplacesAnotherBook) {
    // Longer than either converted text, so replacing the file or writing over its start would
    // both show in the byte comparison at the end.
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
    // The steps share one folder and must run in this order. The first finds page.txt taken and
    // writes page-2.txt, the second finds its own text in page-2.txt and keeps it, and the third
    // matches neither file and moves on to page-3.txt.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.markup);
        writeBytes(path("page.htm"), step.markup);
        const MarkupConversion result = convertMarkupFile(path("page.htm"), bookDir() + "page.txt");
        // Holds for the second step too, where the text was already on disk: to the caller,
        // finding the same text is as good as writing it.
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

// The counts of lines read and written must both be exact for long files, and the file on disk
// must agree with them.
TEST_F(ConvertMarkupFile, EveryLineIsConvertedHoweverMany) {
    for (const qsizetype lines : {32768, 32769, 100000}) {
        QByteArray markup = "<!DOCTYPE html>\n<html>\n";
        // Two lines stand before the loop and one after it, so 32768 lines in all hold 32765
        // paragraphs. The closing line has no line break and still counts as a line.
        for (qsizetype i = 1; i <= lines - 3; ++i) markup += "<p>" + QByteArray::number(i) + "</p>\n";
        markup += "</html>";
        // A text of another length there would send the conversion to a numbered name.
        QFile::remove(bookDir() + "long.txt");
        writeBytes(path("long.html"), markup);
        const MarkupConversion result = convertMarkupFile(path("long.html"), bookDir() + "long.txt");
        EXPECT_EQ(result.outcome, MarkupConversionOutcome::Converted) << lines;
        EXPECT_EQ(result.markupLines, lines);
        EXPECT_EQ(result.textLines, lines - 3);
        const auto text = readTextLines(bookDir() + "long.txt");
        ASSERT_TRUE(text.has_value());
        // Fatal, because first() and last() below must not be called on an empty list.
        ASSERT_EQ(text->size(), lines - 3);
        EXPECT_EQ(text->first(), "1");
        EXPECT_EQ(text->last(), QString::number(lines - 3));
    }
}

// A missing file and a directory with a markup file's name both fail at the reading step. The
// result then carries the message in its own error field and no text path, and the books folder
// stays empty.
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

// When the writing fails, the message is found in textWrite.error instead, and textPath still
// names the target that was asked for, so a caller can say which file could not be written.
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
    // Neither target has a usable parent directory, so no numbered name could help and the
    // conversion has to give up.
    for (const Case& c : cases) {
        const MarkupConversion result = convertMarkupFile(path("page.htm"), c.target);
        EXPECT_EQ(result.outcome, MarkupConversionOutcome::TextUnwritable) << c.what;
        EXPECT_FALSE(result.textWrite.error.isEmpty()) << c.what;
        EXPECT_EQ(result.textPath, c.target) << c.what;
    }
    // A directory at the text file's name is left alone: the text takes the next free name.
    const MarkupConversion beside = convertMarkupFile(path("page.htm"), bookDir() + "page.txt");
    EXPECT_EQ(beside.outcome, MarkupConversionOutcome::Converted);
    // A directory takes up the name just as another book would, so the numbering starts at 2 here
    // as well.
    EXPECT_EQ(beside.textPath, bookDir() + "page-2.txt");
    EXPECT_EQ(readBytes(bookDir() + "page-2.txt"), "text\r\n");
    EXPECT_EQ(entriesOf(bookDir()), (QStringList{"page-2.txt", "page.txt"}));
    // The directory in the way must keep its contents.
    EXPECT_EQ(entriesOf(bookDir() + "page.txt"), QStringList{"inside"});
    EXPECT_EQ(readBytes(path("plain-file")), "not a directory");
    // The conversion must not create a missing books directory on its own.
    EXPECT_FALSE(QFile::exists(path("absent")));
}

// A full disk is told as every other write tells it, and no part of the text stays.
TEST_F(ConvertMarkupFile, AFullDiskIsToldAsSuch) {
    // Makes 48000 bytes of markup, which come to 36000 bytes of text with the CR LF ends.
    writeBytes(path("page.htm"), QByteArray("<p>Call me Ishmael.</p>\n").repeated(2000));
    // Stands in for the write call in the table the file code goes through: each write fails with
    // the error number the system gives for a full disk.
    fileSystemCalls().write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    const MarkupConversion result = convertMarkupFile(path("page.htm"), bookDir() + "page.txt");
    // Put back before the checks, since the table is shared and later tests in the same process
    // would otherwise fail at their first write.
    useRealFileSystemCalls();
    EXPECT_EQ(result.outcome, MarkupConversionOutcome::TextUnwritable);
    EXPECT_EQ(result.textWrite.error, "The disk is full.");
    EXPECT_EQ(result.textPath, bookDir() + "page.txt");
    // Neither the text file nor a temporary one may remain.
    EXPECT_TRUE(entriesOf(bookDir()).isEmpty());
}

// The directory of the markup is dropped and the last suffix alone is replaced, whatever its
// letter case: "My.Story.HTML" keeps its inner dot and becomes "My.Story.txt". A dot in a
// directory's name, as in "cgi.d", plays no part.
TEST(ConvertedTextPath, ShortNameAndTxtInTheBookDirectory) {
    EXPECT_EQ(convertedTextPath("/texts/page.htm", "/prog/books/"), "/prog/books/page.txt");
    EXPECT_EQ(convertedTextPath("/texts/My.Story.HTML", "/prog/books/"), "/prog/books/My.Story.txt");
    EXPECT_EQ(convertedTextPath("/texts/cgi.d/show.pcgi", "/prog/books/"), "/prog/books/show.txt");
}

// The text lines of a markup file as a plain reading of the whole markup at once finds them: each
// piece of markup (a comment, a declaration, a style or script element, a tag with a letter or "/"
// after its "<") taken out up to its end but for the line breaks inside it, every line then decoded
// and dropped when it is blank. Right for well-formed markup, where no "<" is text.
QStringList plainReading(const QString& markup) {
    // The order of the alternatives matters, as the first that fits wins. Comments and CDATA come
    // before the plain declaration, which would end at the first ">" inside them, and style and
    // script come before the general tag, which would take the start tag alone and leave the
    // contents as text. The look-behind keeps a start tag ending in "/>" from opening an element,
    // so "<script src=\"a.js\" />" hides nothing after it.
    static const QRegularExpression piece(
        "<!--.*?-->|<!\\[CDATA\\[.*?\\]\\]>|<![^>]*>|<(style|script)\\b[^>]*(?<!/)>.*?</\\1\\s*>|"
        "<[a-z/?][^<>]*>",
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    QString text;
    qsizetype from = 0;
    for (const auto& match : piece.globalMatch(markup)) {
        text += QStringView(markup).sliced(from, match.capturedStart() - from);
        // Keeps the line count right: a comment over two lines leaves one break, so the text
        // before and after it is not joined into a single line.
        text += QString(match.capturedView().count(u'\n'), u'\n');
        from = match.capturedEnd();
    }
    // The text after the last piece, or the whole markup when no piece was found.
    text += QStringView(markup).sliced(from);
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        // Decoded after the tags are gone and the lines are split, so a decoded "<" is not taken
        // for markup, and a line holding just "&nbsp;" turns blank and is dropped below.
        const QString decoded = decodeCharacterReferences(line);
        if (!decoded.trimmed().isEmpty()) lines.append(decoded);
    }
    return lines;
}

// Runs each book through the file conversion and checks the result twice: first line by line for
// leftovers of markup, then against plainReading, which finds text that was lost, added or split
// differently.
TEST(ConvertMarkupCorpus, TheHtmlBooksBecomeTheirTextWhole) {
    SKIP_WITHOUT_CORPUS();
    const QDir corpus(QStringLiteral(TOMELET_CORPUS_DIR "/html"));
    const QStringList books = corpus.entryList({"*.htm", "*.html"}, QDir::Files, QDir::Name);
    // A wrong or empty directory would otherwise let the loop pass without checking a single book.
    ASSERT_GE(books.size(), 4);
    QTemporaryDir dir;
    static const QRegularExpression reference("&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z0-9]+);");
    static const QRegularExpression attribute("\\b(src|alt|height|width|class|id|href|style|lang)=\"");
    for (const QString& book : books) {
        SCOPED_TRACE(book.toStdString());
        // Keeps the book's own suffix in the name, so "a.htm" and "a.html" would not meet at one
        // target.
        const QString target = dir.path() + "/" + book + ".txt";
        const MarkupConversion result = convertMarkupFile(corpus.filePath(book), target);
        ASSERT_EQ(result.outcome, MarkupConversionOutcome::Converted);
        ASSERT_TRUE(FileIsReadable(target));

        QFile file(corpus.filePath(book));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString markup = decodeText(file.readAll());
        // The markup is read and decoded again here, so the count is checked against the file and
        // not against the conversion's own figures.
        EXPECT_EQ(result.markupLines, splitTextLines(markup).size());
        if (book.startsWith("pg2600")) {
            EXPECT_EQ(result.markupLines, 77783);  // War and Peace, every line
        }
        // No book here writes "<" or ">" as a reference: no text line may hold one.
        ASSERT_FALSE(markup.contains(
            QRegularExpression("&(lt|gt|#60|#62|#x3[ce]);", QRegularExpression::CaseInsensitiveOption)));

        const QByteArray bytes = readBytes(target);
        ASSERT_TRUE(bytes.endsWith("\r\n"));
        EXPECT_TRUE(isValidUtf8(bytes.constData(), bytes.size()));
        // The final CR LF is cut off first, as splitting would otherwise add an empty line at the
        // end. The check above makes sure that these two characters are a line end and not text.
        const QStringList text = QString::fromUtf8(bytes).chopped(2).split(QStringLiteral("\r\n"));
        EXPECT_EQ(text.size(), result.textLines);
        qsizetype faults = 0;
        // Stops after ten faulty lines, so that one broken rule does not fill the log with
        // thousands of messages for a book.
        for (qsizetype k = 0; k < text.size() && faults < 10; ++k) {
            const QString& line = text[k];
            std::string fault;
            // The lines were split at CR LF, so a CR or LF found here stands alone within a line.
            if (line.contains(u'\r') || line.contains(u'\n'))
                fault = "a line break";
            else if (std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace(); }))
                fault = "nothing but blanks";
            else if (line.contains(u'<') || line.contains(u'>'))
                fault = "a piece of a tag";
            else if (line.contains(attribute))
                fault = "an attribute of a tag";
            else if (line.contains(QStringLiteral("//DTD ")))
                fault = "a line of the document type";
            for (const auto& match : reference.globalMatch(line)) {
                const QString name = match.captured(1);
                // A numeric reference counts as a fault whatever its number. A named one counts if
                // the entity table knows it, because an unknown name such as "&foo;" is rightly
                // left as text.
                if (name.startsWith(u'#') || findHtmlEntity(name.toStdString()))
                    fault = "the entity " + match.captured().toStdString();
            }
            if (!fault.empty()) {
                ++faults;
                ADD_FAILURE() << "text line " << k + 1 << " holds " << fault << ": " << line.toStdString();
            }
        }

        // One text line for each line of the markup that holds text, as a plain reading finds them.
        markup.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // plainReading splits at LF alone, which is why CR LF was replaced first: a CR left at the
        // end of a line would stay in the expected text and differ from the converted one.
        const QStringList expected = plainReading(markup);
        // Not fatal, so that the loop below can still show the first line where the two readings
        // part.
        EXPECT_EQ(text.size(), expected.size());
        for (qsizetype k = 0; k < std::min(text.size(), expected.size()); ++k) {
            // Fatal, since one missing or extra line shifts all lines after it and each would then
            // be reported.
            ASSERT_EQ(text[k], expected[k]) << "text line " << k + 1;
        }
        EXPECT_GT(text.size(), 10000);
    }
}

}  // namespace
}  // namespace tomelet
