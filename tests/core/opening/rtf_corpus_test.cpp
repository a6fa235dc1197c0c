// The RTF reader against real files written by others, and against the outputs that other RTF
// libraries' own tests expect of them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include "core/corpus.h"
#include "core/opening/rtf_reader.h"

namespace tomelet {
namespace {

// The macro must expand to a plain string literal, because it is joined to "/rtf/" at compile
// time. The closing slash lets readCorpusFile append a bare file name.
QString rtfDir() { return QStringLiteral(TOMELET_CORPUS_DIR "/rtf/"); }

// A file that cannot be opened counts as a failure of the running test but does not end it: the
// caller goes on with empty bytes. That is why the tests that compare with a reference also assert
// that the reference is not empty.
QByteArray readCorpusFile(const QString& name) {
    QFile file(rtfDir() + name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "corpus file missing: " << file.fileName().toStdString();
        return {};
    }
    return file.readAll();
}

// A refusal by the reader is recorded as a failure naming the file, and the caller still gets
// whatever the text then holds. Nothing is normalised here, so CR LF and TAB reach the tests as
// the reader wrote them.
QString plainTextOf(const QString& rtfName) {
    const QByteArray rtf = readCorpusFile(rtfName);
    QString text;
    EXPECT_TRUE(rtfToPlainText(rtf, text)) << rtfName.toStdString();
    return text;
}

// The conventions in which the reference outputs differ from each other and from us, and nothing
// else: line breaks (LF there, CR LF here); table cells ("|" after every cell, or TAB after every
// cell, or TAB between cells); blank lines (one library writes one for \page, we write a line break);
// and hyperlinks, which one library writes as text("url") where we keep the field result only.
QString normalised(QString text) {
    // Pairs go first so that CR LF turns into one LF, and the next replacement then meets only
    // lone CRs.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar(u'\r'), QChar(u'\n'));
    // Neither a quote nor a line break may stand inside the match, so two links on one line are
    // removed one by one and the text between them stays. The pattern is applied to both sides of
    // a comparison, so body text of the same shape is left out of both.
    static const QRegularExpression link(QStringLiteral(R"(\("[^"\n]*"\))"));
    text.remove(link);
    // A bar that is real text becomes a TAB as well. Both sides go through this, so a literal bar
    // and a TAB compare as equal.
    text.replace(QChar(u'|'), QChar(u'\t'));
    QStringList kept;
    for (QString line : text.split(QChar(u'\n'))) {
        // Dropping the TABs at the end of a line makes "TAB after every cell" and "TAB between
        // cells" the same: "a|b|" is "a\tb\t" by now and ends as "a\tb". A row of nothing but
        // empty cells becomes an empty line and is dropped below. TABs at the start stay, since
        // they stand for empty first cells.
        while (line.endsWith(QChar(u'\t'))) {
            line.chop(1);
        }
        if (!line.isEmpty()) {
            kept.append(line);
        }
    }
    return kept.join(QChar(u'\n'));
}

// Meant for two texts already known to differ. If all the lines they share are equal, one text
// must have more lines than the other, which is what the final message reports. Line numbers start
// at 1 and count lines of the normalised text, where blank lines are gone, so they can be lower
// than those in the file.
std::string firstDifference(const QString& ours, const QString& theirs) {
    const QStringList a = ours.split(QChar(u'\n'));
    const QStringList b = theirs.split(QChar(u'\n'));
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) {
            return "line " + std::to_string(i + 1) + "\n  ours:   " + a[i].toStdString() +
                   "\n  theirs: " + b[i].toStdString();
        }
    }
    return "line counts differ: ours " + std::to_string(a.size()) + ", theirs " + std::to_string(b.size());
}

// --- Files that ship an expected plain text -------------------------------------------------------

class ExpectedPlainText : public testing::TestWithParam<const char*> {};

TEST_P(ExpectedPlainText, MatchesCharacterForCharacterModuloConventions) {
    SKIP_WITHOUT_CORPUS();
    const QString name = QString::fromLatin1(GetParam());
    const QString ours = normalised(plainTextOf(name + ".rtf"));
    const QString theirs = normalised(QString::fromUtf8(readCorpusFile(name + ".expected.txt")));
    // Without this, an empty reference would agree with an empty result of ours.
    ASSERT_FALSE(theirs.isEmpty());
    // Comparing inside EXPECT_TRUE keeps two whole documents out of the failure message. The
    // difference is worked out only when the comparison fails.
    EXPECT_TRUE(ours == theirs) << firstDifference(ours, theirs);
}

// Each name stands for a pair of files, name.rtf and name.expected.txt. With no name generator
// given, GoogleTest numbers these tests by their position in the list, so inserting a name shifts
// the numbers after it.
INSTANTIATE_TEST_SUITE_P(Corpus, ExpectedPlainText,
                         testing::Values("rtfparserkit-testTextConversion",
                                         "striprtf-BVWGT_20241227_W258_2227269_1_00_01",
                                         "striprtf-TX_RTF32_18.0.541.501", "striprtf-ansicpg1250",
                                         "striprtf-bytes", "striprtf-french", "striprtf-hyperlinks",
                                         "striprtf-issue_11", "striprtf-issue_28", "striprtf-issue_29_good",
                                         "striprtf-issue_63", "striprtf-mac_textedit_hyperlink",
                                         "striprtf-nested_table", "striprtf-specialchars",
                                         "striprtf-test_line_breaks_google_docs", "striprtf-unicode"));

TEST(ExpectedPlainTextNormaliser, KeepsWhatTheConventionsDoNotCover) {
    // The normaliser must not hide real differences: text, spaces and line structure still count.
    EXPECT_EQ(normalised("a|b|\r\n\r\n\r\nc"), normalised("a\tb\nc"));
    // Only the bracketed and quoted part goes, so the blank after it survives and both sides read
    // "Wiki x".
    EXPECT_EQ(normalised("Wiki(\"http://w\") x"), normalised("Wiki x"));
    EXPECT_NE(normalised("a b"), normalised("ab"));
    EXPECT_NE(normalised("a\nb"), normalised("ab"));
    EXPECT_NE(normalised("a \n"), normalised("a\n"));
    // A leading TAB is an empty first cell, so losing it would move the text into another column.
    EXPECT_NE(normalised("\ta"), normalised("a"));
}

// --- Parse dumps: the decoded characters of the body appear in our text, in order ------------------

// The <chars> of a dump that are body text: not inside a group that starts with a destination.
QStringList bodyCharsOfDump(const QByteArray& xml) {
    // These words count only as the first command of their group, as the loop below checks.
    static const QSet<QString> destinations = {
        QStringLiteral("fonttbl"),    QStringLiteral("colortbl"),
        QStringLiteral("stylesheet"), QStringLiteral("info"),
        QStringLiteral("pict"),       QStringLiteral("fldinst"),
        QStringLiteral("header"),     QStringLiteral("footer"),
        QStringLiteral("listtable"),  QStringLiteral("listoverridetable")};
    // One entry for each open group element. skipped says that its characters are not body text,
    // and started that its first command has been seen, after which no later command can turn it
    // into a destination.
    struct Group {
        bool skipped;
        bool started;
    };
    std::vector<Group> groups;
    QStringList chars;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1StringView("group")) {
            // A new group takes over skipped from the group around it. In a font table, the inner
            // group of a single font starts with an ordinary command, and its name would otherwise
            // count as body text.
            groups.push_back({!groups.empty() && groups.back().skipped, false});
        } else if (reader.isEndElement() && reader.name() == QLatin1StringView("group")) {
            if (!groups.empty()) {
                groups.pop_back();
            }
        } else if (reader.isStartElement() && reader.name() == QLatin1StringView("command") &&
                   !groups.empty() && !groups.back().started) {
            groups.back().started = true;
            const QString name = reader.attributes().value(QLatin1StringView("name")).toString();
            // A first command marked optional="true" rules its group out whatever its name is, so
            // unknown optional destinations need no entry in the set.
            if (destinations.contains(name) ||
                reader.attributes().value(QLatin1StringView("optional")) == QLatin1StringView("true")) {
                groups.back().skipped = true;
            }
        } else if (reader.isStartElement() && reader.name() == QLatin1StringView("chars")) {
            const bool skipped = !groups.empty() && groups.back().skipped;
            // This moves the reader on to the closing chars tag, and it is done for skipped groups
            // too. A child element inside chars is a reader error, which ends the loop and is
            // reported after it.
            const QString text = reader.readElementText();
            if (!skipped && !text.isEmpty()) {
                chars.append(text);
            }
        }
    }
    // The loop also ends when the XML is malformed or cut short. Without this check, the pieces
    // gathered up to that point would pass for the whole dump.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return chars;
}

struct DumpCase {
    const char* name;
    const char16_t* mustContain;  // what the dump shows as commands (\u, specials) we check directly
};

// GoogleTest finds this function through the namespace of its argument, so it must stay beside the
// struct. Without it, a failure would show the raw bytes of the case instead of its name.
void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.name; }

class ExpectedParseDump : public testing::TestWithParam<DumpCase> {};

TEST_P(ExpectedParseDump, BodyCharactersAppearInOrder) {
    SKIP_WITHOUT_CORPUS();
    const QString name = QString::fromLatin1(GetParam().name);
    const QString ours = plainTextOf(name + ".rtf");
    const QStringList chars = bodyCharsOfDump(readCorpusFile(name + ".expected.xml"));
    ASSERT_FALSE(chars.isEmpty());
    qsizetype from = 0;
    // Each search starts where the last hit ended, which proves the order and keeps one stretch of
    // our text from serving two pieces. With the pieces "Tab A" and "B" and our text "Tab A\tB",
    // the first is found at 0, the search goes on from 5, and the second is found at 6. Gaps are
    // allowed, so extra text of ours is not noticed here.
    for (const QString& piece : chars) {
        const qsizetype at = ours.indexOf(piece, from);
        // The test has to stop at a miss, because the position -1 gives the next search no
        // sensible start.
        ASSERT_GE(at, 0) << "not found after offset " << from << ": " << piece.toStdString();
        from = at + piece.size();
    }
    EXPECT_TRUE(ours.contains(QString::fromUtf16(GetParam().mustContain)));
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, ExpectedParseDump,
    testing::Values(DumpCase{"rtfparserkit-testGreekEncoding", u"Unicode \u20AC\u03A9"},
                    DumpCase{"rtfparserkit-testJapaneseUtf8Encoding", u"\u4E2D\u570B"},
                    DumpCase{"rtfparserkit-testNegativeUnicode", u"F700\uF700\uF701\uF702"},
                    DumpCase{"rtfparserkit-testSpecialChars", u"Tab A\tB\r\nCR A\r\nB\r\nLF A\r\nB"},
                    DumpCase{"rtfparserkit-testUpr", u"TEST\r\nEnd User License Agreement"}),
    [](const testing::TestParamInfo<DumpCase>& info) {
        // GoogleTest allows only letters, digits and underscores in a test name, so the prefix
        // with its hyphen is cut off, leaving for example "testUpr". The cut goes by length, so
        // every case in this list must start with that prefix.
        return std::string(info.param.name).substr(std::string("rtfparserkit-").size());
    });

// --- Renderings: the HTML's text content is our text, modulo whitespace -----------------------------

QString withoutWhitespace(const QString& text) {
    QString result;
    result.reserve(text.size());
    // QChar::isSpace is also true for line breaks, TABs and the no-break space, so a difference in
    // any of these is not seen by the rendering tests.
    for (const QChar c : text) {
        if (!c.isSpace()) {
            result.append(c);
        }
    }
    return result;
}

// Text content of a rendering's body: markup, the head and the page headers and footers (which the
// renderer puts beside the body) left out, character references decoded.
QString htmlBodyText(const QString& html) {
    QString text = html;
    // The head, headers and footers must go together with their content before the general tag
    // pattern runs. Once their tags were stripped, their text could no longer be told from the
    // body.
    text.remove(QRegularExpression(
        QStringLiteral("<head>.*</head>"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption));
    // The lazy match ends at the first closing tag of the same name, which \1 ensures. A greedy
    // one would run from the first header to the last and take the body text between them along.
    text.remove(QRegularExpression(
        QStringLiteral("<(header|footer)\\b.*?</\\1>"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption));
    // Tags go before references are decoded. In the other order, "&lt;b&gt;" would first become
    // "<b>" and then be removed as markup although it is text.
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    static const QRegularExpression reference(QStringLiteral("&(#x?[0-9a-fA-F]+|[a-z]+);"));
    QString decoded;
    qsizetype last = 0;
    auto it = reference.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        // The text between the previous reference and this one is copied unchanged. Decoding in a
        // single pass means that "&amp;lt;" yields "&lt;" and is not decoded a second time.
        decoded += text.mid(last, match.capturedStart() - last);
        const QString ref = match.captured(1);
        if (ref == QLatin1StringView("amp")) {
            decoded += QChar(u'&');
        } else if (ref == QLatin1StringView("lt")) {
            decoded += QChar(u'<');
        } else if (ref == QLatin1StringView("gt")) {
            decoded += QChar(u'>');
        } else if (ref == QLatin1StringView("quot")) {
            decoded += QChar(u'"');
        } else if (ref == QLatin1StringView("nbsp")) {
            // This becomes a real no-break space, which withoutWhitespace then drops.
            decoded += QChar(0xA0);
        } else if (ref.startsWith(QLatin1StringView("#x"))) {
            // The hexadecimal form must be tested before the plain "#", which it also starts with.
            // "&#x41;" gives the digits "41" in base 16 and "&#65;" gives "65" in base 10, and
            // both are "A".
            decoded += QChar(static_cast<char16_t>(ref.mid(2).toUInt(nullptr, 16)));
        } else if (ref.startsWith(QChar(u'#'))) {
            decoded += QChar(static_cast<char16_t>(ref.mid(1).toUInt()));
        } else {
            // A name not handled above stays as written, so it shows up in the comparison instead
            // of vanishing.
            decoded += match.captured(0);
        }
        last = match.capturedEnd();
    }
    // The rest after the last reference, or the whole text when there was none.
    decoded += text.mid(last);
    return decoded;
}

struct HtmlCase {
    const char* name;
    // The renderer lets some bytes of \uN fallbacks through (a Shift-JIS trail byte written as a
    // letter, as in \u12458\'83I, shows as "I"): our text must then be the rendering with at most
    // this many characters fewer, all others in the same order.
    int strayCharactersAllowed;
};

void PrintTo(const HtmlCase& c, std::ostream* os) { *os << c.name; }

class ExpectedRendering : public testing::TestWithParam<HtmlCase> {};

TEST_P(ExpectedRendering, TextContentMatchesModuloWhitespace) {
    SKIP_WITHOUT_CORPUS();
    const QString name = QString::fromLatin1(GetParam().name);
    const QString ours = withoutWhitespace(plainTextOf(name + ".rtf"));
    const QString theirs =
        withoutWhitespace(htmlBodyText(QString::fromUtf8(readCorpusFile(name + ".expected.html"))));
    ASSERT_FALSE(theirs.isEmpty());
    if (GetParam().strayCharactersAllowed == 0) {
        EXPECT_EQ(ours.toStdString(), theirs.toStdString());
        return;
    }
    // Ours must be a subsequence of theirs, missing only their stray characters.
    qsizetype matched = 0;
    QString stray;
    // Taking the earliest possible match for each character is enough to decide whether ours is a
    // subsequence. With ours "AB" and theirs "AIB", "A" matches, "I" is stray and "B" matches, so
    // matched is 2 and stray holds one character.
    for (const QChar c : theirs) {
        if (matched < ours.size() && ours.at(matched) == c) {
            ++matched;
        } else {
            stray.append(c);
        }
    }
    // At the first character of ours that theirs lacks, matched stays put until the end, so the 40
    // characters before it show where the texts part.
    EXPECT_EQ(matched, ours.size()) << "ours is not within theirs after: "
                                    << ours.left(matched).right(40).toStdString();
    // The first check alone would let a text cut short pass, since even an empty one is a
    // subsequence. What is missing from ours ends up in stray, and the limit catches it.
    EXPECT_LE(stray.size(), GetParam().strayCharactersAllowed) << "stray: " << stray.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Corpus, ExpectedRendering,
                         testing::Values(HtmlCase{"rtfpipe-escaped_text", 0},
                                         HtmlCase{"rtfpipe-headers_footers", 0},
                                         HtmlCase{"rtfpipe-Issue52", 0}, HtmlCase{"rtfpipe-japanese", 20}),
                         [](const testing::TestParamInfo<HtmlCase>& info) {
                             // The first 8 characters are "rtfpipe-", so "rtfpipe-headers_footers"
                             // becomes "headersfooters".
                             QString n = QString::fromLatin1(info.param.name).mid(8);
                             n.remove(QChar(u'_'));
                             return n.toStdString();
                         });

// --- Every RTF file of the corpus: it reads, and its text is sensible ------------------------------

struct FileCase {
    const char* name;
    const char16_t* present;  // a phrase of the body text ("" for a file with no text at all)
    const char16_t* absent;   // text of a table, header, note or picture that must not leak ("" for none)
};

// Both phrases are looked up exactly, with case, TABs and CR LF counting. A new corpus file needs
// a row here, with a present phrase unless its text is nothing but whitespace.
const FileCase kEveryFile[] = {
    {"rtfparserkit-testGreekEncoding", u"Unicode \u20AC\u03A9", u"Tahoma"},
    {"rtfparserkit-testJapaneseUtf8Encoding", u"\u4E2D\u570B", u"Arial"},
    {"rtfparserkit-testNegativeUnicode", u"F710\uF710", u"HYPERLINK"},
    {"rtfparserkit-testSpecialChars", u"Rdblquote: \u201D", u"Msftedit"},
    {"rtfparserkit-testTextConversion", u"Here is a table:\r\nHeading 1\tHeading 2\tHeading 3\r\n",
     u"Normal"},
    {"rtfparserkit-testUpr", u"End User License Agreement", u"Lucida Grande"},
    {"rtfpipe-Issue52", u"\u9023\u90A6\u570B\u969B\u5C08\u5229\u5546\u6A19\u4E8B\u52D9\u6240", u"<SPAN"},
    {"rtfpipe-PictureObjectEmbed2", u"", u"ffffff"},
    {"rtfpipe-RtfParserTest_5", u"\u30D0\u30FC\u30B8\u30E7\u30F3 8.5", u"Geneva"},
    {"rtfpipe-escaped_text", u":{\\this text emulates a rtf grouping.", u"Cynthia Johnson"},
    {"rtfpipe-footnotes", u"Nulla a ante nec diam egestas tempus.\tNulla", u"This is a footnote"},
    {"rtfpipe-headers_footers", u"Body Text page 2", u"Odd Page Header"},
    {"rtfpipe-japanese", u"\u30AA\u30FC\u30D7\u30F3\u30BD\u30FC\u30B9", u"HYPERLINK"},
    {"rtfpipe-symbol", u"\u0391:A:GREEK CAPITAL LETTER ALPHA", u"Symbol;"},
    {"rtfpipe-tables_from_web1", u"CARRYING CAPACITY", u"HTML Top of Form"},
    {"striprtf-BVWGT_20241227_W258_2227269_1_00_01", u"Bundesverwaltungsgericht", u"JFIF"},
    {"striprtf-TX_RTF32_18.0.541.501", u"Up\t\t\u2191\t8593", u"shapeType"},
    {"striprtf-ansicpg1250", u"klauzul\u0105 informacyjn\u0105", u"Times New Roman"},
    {"striprtf-bytes", u"\u0412\u0435\u0440\u0445\u043E\u0432\u043D\u0438\u0439", u"Times New Roman"},
    {"striprtf-french", u"10\u2018000", u"Liberation Sans"},
    {"striprtf-hyperlinks", u"Wikipedia", u"wikipedia.org"},
    {"striprtf-issue_11", u"\u6D4B\u8BD5", u"\u5B8B\u4F53"},
    {"striprtf-issue_28", u"\u5E02\u653F\u5E9C", u"STSongti"},
    {"striprtf-issue_29_good", u"\u041A\u0456\u0440\u043E\u0432\u043E\u0433\u0440\u0430\u0434", u"PAGE"},
    {"striprtf-issue_63", u"10.\tTrade and other receivables", u""},
    {"striprtf-mac_textedit_hyperlink", u"Second one is: github (real)", u"HYPERLINK"},
    {"striprtf-nested_table", u"RCA\tkeine Stenose", u"Normal"},
    {"striprtf-specialchars", u"non\u00A0breaking", u""},
    {"striprtf-test_line_breaks_google_docs", u"Asdf\r\nAsdf", u"Aspose"},
    {"striprtf-unicode", u"\u67D4\u9053", u"Liberation"},
};

// This finds files without a row. The opposite, a row without a file, fails in ReadsAsSensibleText
// when the file cannot be opened.
TEST(EveryCorpusRtfFile, IsInTheTable) {
    SKIP_WITHOUT_CORPUS();
    const QStringList files = QDir(rtfDir()).entryList({QStringLiteral("*.rtf")}, QDir::Files);
    // With no files at all, the loop below would check nothing and the test would pass.
    ASSERT_FALSE(files.isEmpty()) << "no RTF files in " << rtfDir().toStdString();
    QSet<QString> listed;
    for (const FileCase& c : kEveryFile) {
        listed.insert(QString::fromLatin1(c.name) + ".rtf");
    }
    for (const QString& file : files) {
        EXPECT_TRUE(listed.contains(file)) << file.toStdString();
    }
}

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class EveryCorpusRtf : public testing::TestWithParam<FileCase> {};

TEST_P(EveryCorpusRtf, ReadsAsSensibleText) {
    SKIP_WITHOUT_CORPUS();
    const FileCase& c = GetParam();
    const QString text = plainTextOf(QString::fromLatin1(c.name) + ".rtf");
    const QString present = QString::fromUtf16(c.present);
    const QString absent = QString::fromUtf16(c.absent);
    if (present.isEmpty()) {
        // A document with nothing but an embedded object: only its paragraph breaks.
        EXPECT_FALSE(text.isEmpty());
        EXPECT_TRUE(text.trimmed().isEmpty()) << text.left(200).toStdString();
    } else {
        EXPECT_TRUE(text.contains(present)) << text.left(300).toStdString();
    }
    // Every string contains the empty string, so without this condition a row with no absent
    // phrase would always fail.
    if (!absent.isEmpty()) {
        EXPECT_FALSE(text.contains(absent)) << absent.toStdString();
    }
    // U+FFFD is what undecodable bytes turn into, so one in the text points to a wrong code page
    // or a split double-byte character.
    EXPECT_FALSE(text.contains(QChar(0xFFFD)));
    EXPECT_FALSE(text.contains(QChar(0)));
    // Matches a CR with no LF after it or an LF with no CR before it: "a\r\nb" passes, "a\nb" does
    // not.
    static const QRegularExpression loneBreak(QStringLiteral("\r(?!\n)|(?<!\r)\n"));
    EXPECT_FALSE(text.contains(loneBreak));
    // Forty hex digits in a row are 20 bytes of data, far longer than the words and numbers of
    // ordinary text.
    static const QRegularExpression hexRun(QStringLiteral("[0-9a-fA-F]{40}"));
    EXPECT_FALSE(text.contains(hexRun)) << "picture or object data leaked";
    static const QRegularExpression controlWord(QStringLiteral("\\\\(par|fs|f|cf|rtlch|insrsid)\\d*\\b"));
    // The body of this one file is about RTF syntax and spells out backslashes and braces as text,
    // so the pattern says nothing about leaks there. The closing \b in the pattern keeps "\part"
    // from being taken for "\par".
    if (QLatin1StringView(c.name) != QLatin1StringView("rtfpipe-escaped_text")) {
        EXPECT_FALSE(text.contains(controlWord)) << "control words leaked";
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, EveryCorpusRtf, testing::ValuesIn(kEveryFile),
                         [](const testing::TestParamInfo<FileCase>& info) {
                             // Only letters and digits remain, as in "striprtfissue11". The
                             // results must differ from each other, because GoogleTest rejects
                             // duplicate test names within a suite.
                             QString n = QString::fromLatin1(info.param.name);
                             n.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
                             return n.toStdString();
                         });

}  // namespace
}  // namespace tomelet
