// FB2 books made in the test: their structure, their encodings, and damaged or hostile documents.
#include "core/opening/fb2_book.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "core/contents/book_chapters.h"
#include "core/shell/code_pages.h"
#include "support/zip_writer.h"

namespace tomelet {
namespace {

// Runs made-up FB2 books through fb2ToTextLines and checks the outcome, the lines, the damage and
// the language that come back. Two tables feed parameterized tests: one of books that must convert
// without damage, one of books that are refused or kept in part. The language tests loop over
// tables of their own, first on the bytes alone, then through convertFb2File and the chapter store
// on disk. That second test points XDG_DATA_HOME at a temporary folder before it converts anything
// and puts it back at the end. The last test checks the wording shown to the reader.
QByteArray fb2(const QByteArray& bodies,
               const QByteArray& declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)") {
    // The title, the annotation and the binary are in each document built here but in no expected
    // line, so every case also checks that they stay out of the text. With the default
    // declaration, 275 bytes come before `bodies`; the cases that cut a book with left() depend on
    // that length, so a change to this head moves their cuts.
    return declaration +
           "\n<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
           "xmlns:l=\"http://www.w3.org/1999/xlink\">"
           "<description><title-info><book-title>Metadata Title</book-title>"
           "<annotation><p>Annotation</p></annotation></title-info></description>" +
           bodies + "<binary id=\"c.jpg\" content-type=\"image/jpeg\">QUJDRA==</binary></FictionBook>";
}

struct Fb2Case {
    // Ends the gtest name of the case, through the lambda that closes the instantiation, so it
    // must be unique in its table and hold only letters, digits and underscores.
    const char* name;
    QByteArray bytes;
    // The whole text in reading order, not a sample: a line too many fails the case as well.
    QStringList lines;
};

class Fb2Structure : public ::testing::TestWithParam<Fb2Case> {};

TEST_P(Fb2Structure, GivesEachBlockALine) {
    // No limits are passed, so these cases run under the default ones.
    const BookText text = fb2ToTextLines(GetParam().bytes);
    // An assertion, because the damage and the lines say little once the outcome is wrong; the
    // error is printed as the reason.
    ASSERT_EQ(text.outcome, BookOutcome::Converted) << text.error.toStdString();
    EXPECT_TRUE(text.damage.isEmpty()) << text.damage.join("; ").toStdString();
    EXPECT_EQ(text.lines, GetParam().lines);
}

// Inline markup joins its neighbours and runs of blanks shrink to one, while an empty line or an
// image gives no line. The notes body comes first in its file, yet its lines follow the main text.
// In bom_over_declaration the bytes C3 A9 must read as one é: the UTF-8 mark wins over the
// declared windows-1251, which would make two characters of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, Fb2Structure,
    ::testing::Values(
        Fb2Case{"sections_titles_paragraphs",
                fb2("<body><title><p>Book</p><p>One</p></title><section><title><p>Chapter 1</p></title>"
                    "<subtitle>* * *</subtitle><p>First  <emphasis>para</emphasis>\n  graph.</p>"
                    "<empty-line/><p>Second <strong>one</strong> <a l:href=\"#n1\" type=\"note\">[1]</a>.</p>"
                    "<image l:href=\"#c.jpg\"/></section></body>"),
                {"Book", "One", "Chapter 1", "* * *", "First para graph.", "Second one [1]."}},
        Fb2Case{"poem_epigraph_cite",
                fb2("<body><section><epigraph><p>Motto.</p><text-author>Someone</text-author></epigraph>"
                    "<poem><title><p>Song</p></title><stanza><v>Line one,</v><v>line two.</v></stanza>"
                    "<stanza><v>Three</v></stanza><text-author>Poet</text-author><date>1830</date></poem>"
                    "<cite><p>Quoted</p><text-author>Author</text-author></cite></section></body>"),
                {"Motto.", "Someone", "Song", "Line one,", "line two.", "Three", "Poet", "1830", "Quoted",
                 "Author"}},
        Fb2Case{"notes_body_after_the_main_one",
                fb2("<body name=\"notes\"><section id=\"n1\"><title><p>1</p></title><p>A note.</p></section>"
                    "</body><body><p>Main text.</p></body>"),
                {"Main text.", "1", "A note."}},
        Fb2Case{"windows_1251",
                fb2("<body><p>\xcf\xf0\xe8\xe2\xe5\xf2</p></body>",
                    R"(<?xml version="1.0" encoding="windows-1251"?>)"),
                {QString::fromUtf8("Привет")}},
        Fb2Case{
            "koi8_r",
            fb2("<body><p>\xf0\xd2\xc9\xd7\xc5\xd4</p></body>", R"(<?xml version="1.0" encoding="KOI8-R"?>)"),
            {QString::fromUtf8("Привет")}},
        Fb2Case{"bom_over_declaration",
                "\xEF\xBB\xBF" + fb2("<body><p>\xc3\xa9t\xc3\xa9</p></body>",
                                     R"(<?xml version="1.0" encoding="windows-1251"?>)"),
                {QString::fromUtf8("été")}},
        Fb2Case{"no_declaration_is_utf8",
                fb2("<body><p>\xc3\xa9t\xc3\xa9 &amp; &#x44b;</p></body>", ""),
                {QString::fromUtf8("été & ы")}},
        Fb2Case{"zip_holding_one_fb2",
                zipArchiveBytes({{"book.fb2", fb2("<body><p>Zipped.</p></body>"), true}}),
                {"Zipped."}}),
    [](const ::testing::TestParamInfo<Fb2Case>& info) { return std::string(info.param.name); });

struct Fb2Fault {
    const char* name;
    QByteArray bytes;
    // Also decides which message `error` is looked for in.
    BookOutcome outcome;
    QStringList lines;  // what is kept of a converted book
    const char* error;  // in the refusal, or in the damage of a converted book
};

class Fb2BadInput : public ::testing::TestWithParam<Fb2Fault> {};

TEST_P(Fb2BadInput, SaysWhatIsWrongAndKeepsWhatCanBeRead) {
    const Fb2Fault& fault = GetParam();
    // Limits this small let a few thousand bytes count as too large. The 5000 filler bytes of
    // too_large pass 4096 while its whole document stays under 8192; the 9000 of zip_bomb pass
    // both.
    const BookText text = fb2ToTextLines(fault.bytes, {4096, 8192});
    ASSERT_EQ(text.outcome, fault.outcome) << text.error.toStdString();
    EXPECT_EQ(text.lines, fault.lines);
    // A converted book reports its faults in `damage`, a refused one in `error`, so the expected
    // words are sought where that outcome puts them.
    const QString told = text.outcome == BookOutcome::Converted ? text.damage.join("; ") : text.error;
    // Only a fragment is compared, which leaves the rest of the wording free to change.
    EXPECT_TRUE(told.contains(QString::fromLatin1(fault.error))) << told.toStdString();
}

// In cut_short the head takes 275 bytes and the body 39, so left(330) keeps 16 bytes more and ends
// inside the id of the binary tag; the unclosed "Lo" must still be kept. The entities would expand
// to only 2 * 4 * 10 = 80 characters, so that book is refused for declaring them, not for its
// size.
INSTANTIATE_TEST_SUITE_P(
    Cases, Fb2BadInput,
    ::testing::Values(Fb2Fault{"not_xml", "Just some words.", BookOutcome::NotThisFormat, {}, "line 1"},
                      Fb2Fault{"no_body", fb2(""), BookOutcome::NotThisFormat, {}, "it has no body"},
                      Fb2Fault{"empty_body",
                               fb2("<body><section><p> </p></section></body>"),
                               BookOutcome::NoText,
                               {},
                               "no text"},
                      Fb2Fault{"cut_short",
                               fb2("<body><p>Kept.</p><p>Also kept</p><p>Lo").left(330),
                               BookOutcome::Converted,
                               {"Kept.", "Also kept", "Lo"},
                               "breaks off"},
                      Fb2Fault{"entity_declarations",
                               "<?xml version=\"1.0\"?><!DOCTYPE FictionBook [<!ENTITY a "
                               "\"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                               "<FictionBook><body><p>&b;&b;</p></body></FictionBook>",
                               BookOutcome::NotThisFormat,
                               {},
                               "declares entities"},
                      Fb2Fault{"too_large",
                               fb2("<body><p>" + QByteArray(5000, 'x') + "</p></body>"),
                               BookOutcome::TooLarge,
                               {},
                               "book"},
                      Fb2Fault{
                          "zip_bomb",
                          zipArchiveBytes({{"book.fb2",
                                            fb2("<body><p>" + QByteArray(9000, 'x') + "</p></body>"), true}}),
                          BookOutcome::TooLarge,
                          {},
                          "book.fb2"},
                      Fb2Fault{"zip_without_fb2",
                               zipArchiveBytes({{"a.txt", "a", true}, {"b.txt", "b", true}}),
                               BookOutcome::NotThisFormat,
                               {},
                               "holds no FB2 book"}),
    [](const ::testing::TestParamInfo<Fb2Fault>& info) { return std::string(info.param.name); });

// An FB2 book with `description` and one paragraph.
QByteArray fb2Described(const QByteArray& description) {
    // The paragraph must stay exactly as written: the store test swaps it for its own body by
    // searching for this string, and would otherwise convert the same text in each case.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FictionBook "
           "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><description>" +
           description + "</description><body><p>The text.</p></body></FictionBook>";
}

TEST(Fb2Language, IsTheLangOfTheTitleInfo) {
    // Only a lang directly inside title-info counts, and the first one wins; one in the document
    // info, the source's title info or an annotation does not.
    const struct {
        const char* name;
        QByteArray description;
        const char* language;
    } cases[] = {
        {"title_info", "<title-info><genre>prose</genre><lang>fr</lang></title-info>", "fr"},
        {"blanks_around", "<title-info><lang>\n  de-AT </lang></title-info>", "de-AT"},
        {"after_the_document_info",
         "<document-info><lang>en</lang></document-info><title-info><book-title>T</book-title>"
         "<lang>ru</lang></title-info>",
         "ru"},
        {"the_first_of_two", "<title-info><lang>es</lang><lang>en</lang></title-info>", "es"},
        // The original's language is not the one the book is written in.
        {"only_the_source",
         "<title-info><src-lang>en</src-lang></title-info><src-title-info><lang>en</lang>"
         "</src-title-info>",
         ""},
        {"none", "<title-info><book-title>T</book-title></title-info>", ""},
        {"nested_deeper", "<title-info><annotation><lang>it</lang></annotation></title-info>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BookText text = fb2ToTextLines(fb2Described(c.description));
        ASSERT_EQ(text.outcome, BookOutcome::Converted) << text.error.toStdString();
        // A null QString equals an empty one, so "" matches a book without a language in either
        // form.
        EXPECT_EQ(text.language, QString::fromUtf8(c.language));
        // The description is still no text of the book.
        EXPECT_EQ(text.lines, QStringList{"The text."});
        EXPECT_TRUE(text.damage.isEmpty()) << text.damage.join("; ").toStdString();
    }
}

// The language is kept beside the converted text, where the pages look it up (storedLanguageOf),
// as an EPUB book's is; a book that declares none keeps nothing, and neither does one whose words
// clearly belong to another language than it declares.
TEST(Fb2Language, IsKeptBesideTheConvertedText) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Kept so that the end of the test can restore it; a null array means the variable was not
    // set.
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // Must come before the first conversion, since the store is looked for under this folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
    QByteArray english;
    QByteArray french;
    // Thirty sentences give the language guess enough words to go by, unlike the single word of
    // too_short_to_guess.
    for (int p = 0; p < 30; ++p) {
        english += "<p>The house of the old man was at the end of the road, and he had a dog with him.</p>";
        french += "<p>Le chien est dans la maison, et il ne sait pas qui est au bout de la route.</p>";
    }
    // The same English words keep en-GB but not en: only the first tells more than the words
    // themselves do.
    const struct {
        const char* name;
        QByteArray description;
        QByteArray body;
        const char* language;
    } cases[] = {
        {"too_short_to_guess", "<title-info><lang>ru</lang></title-info>", "<p>Text.</p>", "ru"},
        {"agrees_with_its_words", "<title-info><lang>en-GB</lang></title-info>", english, "en-GB"},
        // The guess at opening finds it again: nothing to keep.
        {"found_again_from_its_words", "<title-info><lang>en</lang></title-info>", english, ""},
        {"french_words_declared_english", "<title-info><lang>en</lang></title-info>", french, ""},
        {"none", "<title-info><book-title>T</book-title></title-info>", english, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own book and text names, so no lookup can find the language an earlier
        // case stored.
        const QString bookPath = dir.filePath(QString::fromUtf8(c.name) + ".fb2");
        QFile book(bookPath);
        ASSERT_TRUE(book.open(QIODevice::WriteOnly));
        QByteArray bytes = fb2Described(c.description);
        bytes.replace("<p>The text.</p>", c.body);
        book.write(bytes);
        // Closing writes out what is still buffered, before the converter opens the file by its
        // path.
        book.close();
        const WholeBookConversion conversion =
            convertFb2File(bookPath, dir.filePath(QString::fromUtf8(c.name) + ".txt"));
        ASSERT_TRUE(conversion.wroteText()) << conversion.text.error.toStdString();
        // Looked up by the path the conversion reports, not by the one that was asked for.
        EXPECT_EQ(storedLanguageOf(chapterStoreDir(), conversion.textPath), QString::fromUtf8(c.language));
    }
    // Proves that the redirection took effect and the user's own data folder was not used.
    EXPECT_TRUE(chapterStoreDir().startsWith(dir.path()));
    // Setting a null value back would leave the variable present but empty, which is not the same
    // as unset.
    if (previous.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);
}

TEST(Fb2Message, NamesTheFileAndTheFault) {
    // Filled in by hand: the message needs only the converted text, the path and the format name,
    // so /b/x.fb2 need not exist.
    WholeBookConversion conversion;
    conversion.text = fb2ToTextLines(fb2(""));
    EXPECT_EQ(bookConversionMessage(conversion, "/b/x.fb2", kFb2FormatName),
              "Could not open /b/x.fb2 as an FB2 book: it has no body, the part of an FB2 book that holds "
              "its text.");
    // The head's 275 bytes and the body's 23 make 298, so the cut at 300 leaves just "<b" of the
    // binary tag.
    conversion.text = fb2ToTextLines(fb2("<body><p>Kept.</p><p>Lo").left(300));
    ASSERT_EQ(conversion.text.outcome, BookOutcome::Converted);
    // The \r parts the summary from the damage; the text after "breaks off" is left unchecked.
    EXPECT_TRUE(
        bookConversionMessage(conversion, "/b/x.fb2", kFb2FormatName)
            .startsWith(
                "Not all of /b/x.fb2 could be read; the rest has been converted.\rThe XML breaks off"));
}

}  // namespace
}  // namespace tomelet
