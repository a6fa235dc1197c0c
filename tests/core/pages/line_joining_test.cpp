#include "core/pages/line_joining.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <random>

#include "core/corpus.h"
#include "core/shell/text_decoding.h"

namespace tomelet {
namespace {

const QString kProse = QStringLiteral(
    "It was a bright cold day in April and the clocks were striking thirteen while the wind swept "
    "little eddies of dust and torn paper into spirals along the pavement of the wide avenue that led "
    "past the old market hall towards the river where the barges lay at anchor in the brown water and "
    "the gulls cried above the masts of the fishing boats that had come in with the morning tide");

// `text` wrapped greedily at `width` characters, as a hard-wrapped book is.
QStringList wrap(const QString& text, int width) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

// A paragraph of prose wrapped at 40 columns: its lines are 33 to 40 wide; of all its 73 words, the
// last line is 38 wide, of 60 words 9.
QStringList paragraph(int words = 73) { return wrap(kProse.split(u' ').mid(0, words).join(u' '), 40); }

QString crlfText(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")); }

// The joined text of `lines` (joined by CR LF).
QString joined(const QStringList& lines) { return joinWrappedLines(crlfText(lines)).text; }

TEST(LineWrapping, HardWrappedTextIsRecognised) {
    const LineWrapping w = lineWrappingOf(crlfText(paragraph() + QStringList{""} + paragraph()));
    EXPECT_TRUE(w.hardWrapped);
    EXPECT_EQ(w.usualWidth, 40);
    EXPECT_EQ(w.usualIndent, 0);
    EXPECT_TRUE(w.paragraphsMarked);
}

TEST(LineWrapping, TextsThatAreNotHardWrappedAreLeftAsTheyAre) {
    QStringList onePerLine;  // a paragraph to a line, as a book from an EPUB is
    for (int i = 1; i <= 12; ++i) onePerLine << kProse.left(i * 30) << "";
    QStringList shortLines;  // a list of words: no line near a wrap of 30 columns or more
    for (int i = 0; i < 20; ++i) shortLines << QStringLiteral("item %1").arg(i);
    const QStringList fewLines = paragraph(20);  // 3 lines
    ASSERT_LT(fewLines.size(), 8);
    for (const QStringList& lines : {onePerLine, shortLines, fewLines}) {
        const QString text = crlfText(lines);
        const JoinedText j = joinWrappedLines(text);
        EXPECT_FALSE(j.wrapping.hardWrapped) << lines.first().toStdString();
        EXPECT_EQ(j.text, text);
        EXPECT_TRUE(j.map.isIdentity());
    }
    EXPECT_EQ(joinWrappedLines(QString()).text, QString());
}

TEST(LineJoining, LinesOfAParagraphBecomeOneWithABlankBetween) {
    const QStringList p = paragraph();
    EXPECT_EQ(joined(p), p.join(u' '));
}

TEST(LineJoining, EachRuleKeepsItsLineBreaks) {
    const QStringList p = paragraph();
    const QString one = p.join(u' ');
    struct Case {
        const char* name;
        QStringList lines;
        QStringList expected;  // the joined lines
        int rule;              // the rule that keeps the break
    } cases[] = {
        {"an empty line between paragraphs", p + QStringList{""} + p, {one, "", one}, 1},
        {"a line of blanks between paragraphs", p + QStringList{"   "} + p, {one, "   ", one}, 1},
        {"an indented first line", p + QStringList{"    " + p[0]} + p.mid(1), {one, "    " + one}, 2},
        {"a tab before the first line", p + QStringList{"\t" + p[0]} + p.mid(1), {one, "\t" + one}, 2},
        {"a rule between parts", p + QStringList{"* * *"} + p, {one, "* * *", one}, 3},
        {"a rule of dashes", p + QStringList{QString(40, u'-')} + p, {one, QString(40, u'-'), one}, 3},
        {"a short line ends its paragraph", paragraph(60) + p, {paragraph(60).join(u' '), one}, 5},
    };
    for (const Case& c : cases) {
        const JoinedText j = joinWrappedLines(crlfText(c.lines));
        EXPECT_EQ(j.text, crlfText(c.expected)) << c.name;
        EXPECT_GT(j.breaks[static_cast<size_t>(c.rule)], 0) << c.name;
    }
}

TEST(LineJoining, AShortLineIsUnderThreeFifthsOfTheUsualWidth) {
    // The usual width is 40: a line of 24 columns or more is a wrapped line, one of 23 ends its
    // paragraph.
    const QStringList p = paragraph();
    const QString wide(24, u'x'), narrow(23, u'x');
    EXPECT_EQ(joined(p + QStringList{wide} + p), QStringList({p.join(u' '), wide, p.join(u' ')}).join(u' '))
        << "a line of 24 columns is joined on both sides";
    EXPECT_EQ(joined(p + QStringList{narrow} + p), p.join(u' ') + " " + narrow + "\r\n" + p.join(u' '));
}

TEST(LineJoining, TheUsualIndentIsNoParagraphMark) {
    // A converted markup book whose every line was indented by six blanks: the indent goes at each
    // join, and only a deeper indent marks a paragraph.
    QStringList lines;
    const QStringList p = paragraph();
    for (const QString& l : p) lines << "      " + l;
    // Two short lines of verse, set deeper.
    lines << "          A verse of its own"
          << "          And its second";
    for (const QString& l : p) lines << "      " + l;
    const JoinedText j = joinWrappedLines(crlfText(lines));
    EXPECT_EQ(j.wrapping.usualIndent, 6);
    EXPECT_EQ(j.text, crlfText({"      " + p.join(u' '), "          A verse of its own",
                                "          And its second", "      " + p.join(u' ')}));
}

TEST(LineJoining, InTextWithoutParagraphMarksASentenceEndThatLeftRoomEndsAParagraph) {
    // No empty or indented line marks a paragraph (as in a converted markup book): a line that ends a
    // sentence and would have held the next line's first word ends its paragraph; one that could not
    // have held it is a wrapped line like any other.
    const QStringList first = wrap(
        "one two three four five six seven eight nine ten eleven twelve "
        "thirteen fourteen fifteen sixteen seventeen eighteen nineteen twenty "
        "and all that came after them in a long line of them.",
        40);
    const QStringList second = wrap(kProse.left(300), 40);
    ASSERT_LT(first.last().size() + 1 + 2, 40);  // "It" would have fitted
    ASSERT_GE(first.last().size() * 5, 40 * 3);  // not a short line
    const QStringList lines = first + second;
    const JoinedText j = joinWrappedLines(crlfText(lines));
    EXPECT_FALSE(j.wrapping.paragraphsMarked);
    EXPECT_EQ(j.text, first.join(u' ') + "\r\n" + second.join(u' '));
    EXPECT_EQ(j.breaks[6], 1);

    // With paragraphs marked by empty lines the same lines are one paragraph.
    QStringList marked = lines;
    for (int i = 0; i < 3; ++i) marked << "" << paragraph();
    const JoinedText m = joinWrappedLines(crlfText(marked));
    EXPECT_TRUE(m.wrapping.paragraphsMarked);
    EXPECT_TRUE(m.text.startsWith(lines.join(u' ') + "\r\n\r\n"));
}

// Lines of `lines` wrapped at 40 and as wide as the wrap allows, around `between` (which stands
// right after a full line), with no empty or indented line anywhere: the joined text as lines.
QStringList joinedAround(const QString& before, const QString& between, const QString& after) {
    QString last = before;  // a full line: 37 to 39 columns, no word of 2 letters or more fits after it
    while (last.size() < 37) last.prepend(QStringLiteral("so "));
    const QStringList lines = wrap(kProse, 40) + QStringList{last, between} + wrap(after + " " + kProse, 40);
    return joinWrappedLines(crlfText(lines)).text.split(QStringLiteral("\r\n"));
}

TEST(LineJoining, HeadingsAndListItemsAfterAFullLineKeepTheirBreak) {
    const QString full = QStringLiteral("and so they went on.");  // ends a full line of the wrap
    struct Case {
        const char* name;
        QString before;   // the end of the paragraph before
        QString between;  // the line after its full last line
        bool ownLine;     // whether it stays a line of its own
    } cases[] = {
        {"a chapter's heading in capitals", full, "CHAPTER XXII", true},
        {"a book's heading with a colon", full, "BOOK ONE: 1805", true},
        {"a Roman numeral", full, "XIV.", true},
        {"a number", full, "12", true},
        {"a Chinese chapter's number", QStringLiteral("\u770B\u6642-"), QStringLiteral("\u7B2C\u4E09\u56DE"),
         true},
        {"a numbered item", full, "2. Andersen, Tales.", true},
        {"a name in capitals after a comma", "Sir T. Browne,", "V.E.", false},
        {"a year within a sentence", "in the year", "1772.", false},
        {"capitals after a comma", "as he said,", "NOT HERE", false},
        {"a short last line", full, "The end of it.", false},
    };
    for (const Case& c : cases) {
        const QStringList out = joinedAround(c.before, c.between, "It was");
        const bool own = out.contains(c.between);
        EXPECT_EQ(own, c.ownLine) << c.name << ": " << out.join(u'|').toStdString();
        if (c.ownLine) {
            EXPECT_TRUE(out.first().endsWith(c.before)) << c.name;
        }
    }
}

TEST(LineJoining, ListItemsWiderThanShortLinesStaySeparate) {
    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines << QStringLiteral("%1. Author number %1, A Title of Some Length and Its Subtitle.").arg(i);
    lines += QStringList{""} + wrap(kProse, 60);
    const JoinedText j = joinWrappedLines(crlfText(lines));
    ASSERT_TRUE(j.wrapping.hardWrapped);
    EXPECT_EQ(j.text.split(QStringLiteral("\r\n")), lines.mid(0, 13) + QStringList{kProse});
    EXPECT_EQ(j.breaks[7], 11);
}

TEST(LineJoining, InTextWithoutParagraphMarksSemicolonsAndColonsEndNoParagraph) {
    // Each line of the first paragraph ends in ; or : with room for the next word: they are joined.
    // A speech closed at a full line's end and another opened on the next line start a paragraph.
    QStringList lines;
    for (int i = 0; i < 6; ++i)
        lines << "the longer words of the first clause;"
              << "a second and longer clause of it:";
    const QStringList speech{QStringLiteral("\u201CSo it is, and it was, and so it will be"),
                             QStringLiteral("for as long as the world shall last.\u201D")};
    ASSERT_GT(speech.last().size() + 1 + 8, 40);  // "\u201CWell," does not fit after it
    ASSERT_GE(speech.last().size() * 5, 40 * 3);
    const QString reply =
        QStringLiteral("\u201CWell, then,\u201D said he, and went on with the rest of it all.");
    lines += speech;
    lines += wrap(reply, 40);
    const JoinedText j = joinWrappedLines(crlfText(lines));
    ASSERT_FALSE(j.wrapping.paragraphsMarked);
    const QStringList out = j.text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(out.size(), 2) << j.text.toStdString();
    EXPECT_TRUE(out[0].endsWith(speech.join(u' ')));
    EXPECT_EQ(out[1], wrap(reply, 40).join(u' '));
}

// `text` wrapped greedily at `width` bytes of UTF-8, as a program that counts bytes wraps it.
QStringList wrapInBytes(const QString& text, int width) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && (line + " " + word).toUtf8().size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

// Prose with quotes beyond ASCII in some lines, wrapped at 40 columns or at 40 bytes, three
// paragraphs with no empty line between them.
QStringList accentedProse(bool inBytes) {
    QString prose = kProse;
    for (const char* word : {"cold", "dust", "market", "river", "gulls"})
        prose.replace(QStringLiteral(" %1 ").arg(QLatin1String(word)),
                      QStringLiteral(" \u201C%1\u201D ").arg(QLatin1String(word)));
    QStringList lines;
    for (int k = 0; k < 3; ++k) lines += inBytes ? wrapInBytes(prose, 40) : wrap(prose, 40);
    return lines;
}

TEST(LineWrapping, AWrapCountedInBytesIsMeasuredInBytes) {
    const LineWrapping columns = lineWrappingOf(crlfText(accentedProse(false)));
    EXPECT_TRUE(columns.hardWrapped);
    EXPECT_FALSE(columns.widthsInBytes);
    EXPECT_EQ(columns.usualWidth, 40);
    const LineWrapping bytes = lineWrappingOf(crlfText(accentedProse(true)));
    EXPECT_TRUE(bytes.hardWrapped);
    EXPECT_TRUE(bytes.widthsInBytes);
    EXPECT_EQ(bytes.usualWidth, 40);
    // Plain ASCII is the same in both: it is measured in columns.
    EXPECT_FALSE(lineWrappingOf(crlfText(wrap(kProse, 40) + wrap(kProse, 40))).widthsInBytes);
}

TEST(LineJoining, InTextWithoutParagraphMarksTheSentenceEndsAreMeasuredAsTheTextWasWrapped) {
    struct Case {
        const char* name;
        bool inBytes;  // the text around was wrapped counting bytes
        QString line;  // a line of the wrap, at a sentence's end
        QString next;  // the next line
        bool kept;
    } cases[] = {
        // 36 columns but 40 bytes: "She" would have fitted in columns, not in bytes.
        {"a closed speech full in bytes", true,
         QStringLiteral("\u201CIs th\u00E9 caf\u00E9 so horrible? It is!\u201D"),
         "She laughed and went out of the room.", false},
        {"the same in a wrap in columns", false,
         QStringLiteral("\u201CIs th\u00E9 caf\u00E9 so horrible? It is!\u201D"),
         "She laughed and went out of the room.", true},
        // A wrap in bytes breaks at no full stop inside a paragraph.
        {"a sentence's end at a full line in bytes", true, "and so they went on until it was late.",
         "There was no one left in the house.", true},
        {"the same in a wrap in columns", false, "and so they went on until it was late.",
         "There was no one left in the house.", false},
        {"a closed sentence's end at a full line in bytes", true,
         QStringLiteral("and so they went on, as it was \u201Cso.\u201D"),
         "There was no one left in the house.", false},
        // No paragraph opens with a lowercase letter.
        {"a speech that left room, then lowercase", false,
         QStringLiteral("\u201CIs it so, my friend, is it so?\u201D"), "said he, and went on with the rest.",
         false},
        {"the same in a wrap in bytes", true, QStringLiteral("\u201CIs it so, my friend, is it so?\u201D"),
         "said he, and went on with the rest.", false},
        {"a speech that left room, then a capital", false,
         QStringLiteral("\u201CIs it so, my friend, is it so?\u201D"), "She said it was, and went on.", true},
    };
    for (const Case& c : cases) {
        const QStringList around = accentedProse(c.inBytes);
        const QStringList lines = around + QStringList{c.line, c.next} + around;
        const JoinedText j = joinWrappedLines(crlfText(lines));
        ASSERT_FALSE(j.wrapping.paragraphsMarked) << c.name;
        ASSERT_EQ(j.wrapping.widthsInBytes, c.inBytes) << c.name;
        const bool kept = j.text.contains(c.line + "\r\n" + c.next);
        EXPECT_EQ(kept, c.kept) << c.name;
        if (!kept) {
            EXPECT_TRUE(j.text.contains(c.line + " " + c.next)) << c.name;
        }
    }
}

TEST(LineJoining, WhatStandsBetweenTheJoinedWords) {
    const QStringList p = paragraph();
    struct Case {
        const char* name;
        QString end;    // the end of a wrapped line
        QString start;  // the start of the next one
        QString joint;  // what they become
    } cases[] = {
        {"a blank between words", "words", "more", "words more"},
        {"the blanks at the line's end go", "words   ", "more", "words more"},
        {"a hyphen after a word", "well-", "known", "well-known"},
        {"a dash after a word", "Nicholas\u2014", "don't", "Nicholas\u2014don't"},
        {"a dash after a blank", "words \u2014", "more", "words \u2014 more"},
        {"a free-standing double dash", "in \u2014\u2014", "Street", "in \u2014\u2014 Street"},
        {"a double dash after a word", "Nicholas\u2014\u2014", "don't", "Nicholas\u2014\u2014don't"},
        {"two ideographs", "\u6B64\u958B", "\u5377\u7B2C", "\u6B64\u958B\u5377\u7B2C"},
        {"an ideograph and CJK punctuation", "\u4E00\u53E5", "\uFF0C\u4E8C", "\u4E00\u53E5\uFF0C\u4E8C"},
        {"kana", "\u3072\u3089", "\u304C\u306A", "\u3072\u3089\u304C\u306A"},
        {"an ideograph of plane 2", "\u4E00\U00020000", "\u4E8C", "\u4E00\U00020000\u4E8C"},
        {"an ASCII quote and an ideograph", "\u8036\uFF01\"", "\u96E8\u6751", "\u8036\uFF01\"\u96E8\u6751"},
        {"Hangul words have blanks", "\uD55C\uAD6D", "\uC0AC\uB78C", "\uD55C\uAD6D \uC0AC\uB78C"},
    };
    for (const Case& c : cases) {
        // The joint sits in the middle of a paragraph, on lines as wide as the others.
        QStringList lines = p;
        lines[2] = lines[2] + " " + c.end;
        lines[3] = c.start + " " + lines[3];
        const QString text = joined(lines);
        EXPECT_TRUE(text.contains(c.joint)) << c.name << ": " << text.toStdString();
        EXPECT_FALSE(text.contains(u'\r')) << c.name;
    }
}

TEST(LineJoining, ChineseParagraphsAreJoinedWithoutBlanksAndHeadingsStay) {
    // Lines of 17 ideographs (34 columns), paragraphs indented by two ideographic spaces, a heading
    // with an ideographic space between its number and its title, as in a Chinese book.
    const QString line = QString(17, QChar(0x5B57));
    const QString indent = QString(2, QChar(0x3000));
    const QString heading = QStringLiteral("\u7B2C\u4E00\u56DE\u3000") + QString(12, QChar(0x9898));
    QStringList lines{heading};
    for (int k = 0; k < 3; ++k) lines << indent + line << line << line << QString(10, QChar(0x5B57));
    lines << QStringLiteral("\u7B2C\u4E8C\u56DE\u3000") + QString(12, QChar(0x9898)) << line << line;
    const JoinedText j = joinWrappedLines(crlfText(lines));
    ASSERT_TRUE(j.wrapping.hardWrapped);
    const QString para = indent + line + line + line + QString(10, QChar(0x5B57));
    EXPECT_EQ(j.text, crlfText({heading, para, para, para,
                                QStringLiteral("\u7B2C\u4E8C\u56DE\u3000") + QString(12, QChar(0x9898)),
                                line + line}));
    EXPECT_GT(j.breaks[4], 0);
}

TEST(LineJoining, EveryKindOfLineBreakIsOneAndKeptBreaksStayAsTheyWere) {
    const QStringList p = paragraph();
    for (const QString& br : {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")}) {
        const QString text = p.join(br) + br + br + p.join(br);
        EXPECT_EQ(joinWrappedLines(text).text, p.join(u' ') + br + br + p.join(u' '))
            << br.toLatin1().toHex().toStdString();
    }
}

// Every offset maps into the other text and back, in order; every character not removed by a join
// maps onto itself; a join removes a line break and the blanks around it, and puts a blank or nothing.
void expectMapHolds(const QString& original, const JoinedText& j) {
    std::vector<bool> removed(static_cast<size_t>(original.size()), false);
    qsizetype removedCount = 0, insertedCount = 0;
    for (const LineJoinMap::Join& join : j.map.joins()) {
        const QString gone = original.mid(join.original, join.removed);
        ASSERT_EQ(gone.count(u'\n') + gone.count(u'\r') - gone.count(QStringLiteral("\r\n")), 1);
        for (QChar c : gone) ASSERT_TRUE(c.isSpace()) << "a join removed " << gone.toStdString();
        ASSERT_LE(join.inserted, 1);
        if (join.inserted == 1) {
            ASSERT_EQ(j.text[join.joined], u' ');
        }
        for (qsizetype k = 0; k < join.removed; ++k) removed[static_cast<size_t>(join.original + k)] = true;
        removedCount += join.removed;
        insertedCount += join.inserted;
    }
    ASSERT_EQ(j.text.size(), original.size() - removedCount + insertedCount);
    qsizetype previous = -1;
    for (qsizetype x = 0; x <= original.size(); ++x) {
        const qsizetype y = j.map.joinedOffset(x);
        ASSERT_GE(y, previous) << "joinedOffset goes back at " << x;
        ASSERT_LE(y, j.text.size());
        previous = y;
        if (x == original.size() || removed[static_cast<size_t>(x)]) continue;
        ASSERT_EQ(j.text[y], original[x]) << "at " << x;
        ASSERT_EQ(j.map.originalOffset(y), x);
    }
    previous = -1;
    for (qsizetype y = 0; y <= j.text.size(); ++y) {
        const qsizetype x = j.map.originalOffset(y);
        ASSERT_GE(x, previous) << "originalOffset goes back at " << y;
        ASSERT_LE(x, original.size());
        previous = x;
    }
}

TEST(LineJoinMap, OffsetsMapBothWaysInOrder) {
    const QStringList p = paragraph();
    QStringList lines = p + QStringList{""} + p;
    lines[1] += "   ";
    lines << "* * *" << QStringLiteral("\u4E00\u4E8C\u4E09") + QString(16, QChar(0x5B57))
          << QString(18, QChar(0x5B57)) << p;
    const QString text = crlfText(lines);
    const JoinedText j = joinWrappedLines(text);
    ASSERT_FALSE(j.map.isIdentity());
    expectMapHolds(text, j);
    // A removed line break maps to the blank that took its place, and the blank back to where the
    // removed characters began.
    const qsizetype lineEnd = text.indexOf(u'\r');
    const qsizetype blank = j.map.joinedOffset(lineEnd);
    EXPECT_EQ(j.text[blank], u' ');
    EXPECT_EQ(j.map.joinedOffset(lineEnd + 1), blank);
    EXPECT_EQ(j.map.originalOffset(blank), lineEnd);
}

// Texts of any characters (line breaks of each kind, blanks, CJK, Hangul, dashes, surrogates alone
// and in pairs) in lines about as wide as a wrap: whatever the rule makes of them, the joined text
// and its map hold.
TEST(LineJoinMap, AnyTextJoinsAndMapsBothWays) {
    const QString alphabet =
        QStringLiteral("aaaaaaaaaaaaaaaabc  .-\u2014\"\u3000\u00A0\t\u4E00\u3002\uD55C\uFF01");
    std::mt19937 random(20261220);
    int hardWrapped = 0;
    for (int round = 0; round < 300; ++round) {
        QString text;
        const int lines = 5 + static_cast<int>(random() % 60);
        for (int l = 0; l < lines; ++l) {
            const int width = static_cast<int>(random() % 8 == 0 ? random() % 10 : 30 + random() % 15);
            for (int k = 0; k < width; ++k) {
                const unsigned pick = random() % 100;
                if (pick == 0)
                    text += QChar(0xD840);  // a high surrogate alone
                else if (pick == 1)
                    text += QChar(0xDC00);  // a low one alone
                else if (pick == 2)
                    text += QString::fromUcs4(U"\U00020001", 1);  // a pair
                else
                    text += alphabet[static_cast<qsizetype>(random() % alphabet.size())];
            }
            static const char* breaks[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
            if (l + 1 < lines || random() % 2) text += QString::fromLatin1(breaks[random() % 5]);
        }
        const JoinedText j = joinWrappedLines(text);
        if (j.wrapping.hardWrapped) ++hardWrapped;
        SCOPED_TRACE(round);
        expectMapHolds(text, j);
        if (!j.wrapping.hardWrapped) {
            EXPECT_EQ(j.text, text);
        }
    }
    EXPECT_GT(hardWrapped, 100);
}

struct CorpusBook {
    const char* file;
    bool hardWrapped;
    // A paragraph of the book as one line of the joined text (empty: none checked).
    const char* paragraphStart;
    const char* paragraphEnd;
};

QString corpusText(const char* file) {
    QFile f(corpusDir() + "/" + QString::fromLatin1(file));
    return f.open(QIODevice::ReadOnly) ? decodeText(f.readAll()) : QString();
}

TEST(LineJoiningCorpus, BooksAreJoinedIntoTheirParagraphsAndMapBothWays) {
    SKIP_WITHOUT_CORPUS();
    const CorpusBook books[] = {
        {"books/pg2600-war-and-peace.txt", true, "\u201CWell, Prince, so Genoa and Lucca",
         "I have frightened you\u2014sit down and tell me all the news.\u201D"},
        {"books/pg2701-moby-dick.txt", true, "Call me Ishmael. Some years ago",
         "almost all men in their degree, some time or other, cherish very nearly the same feelings "
         "towards the ocean with me."},
        {"books/pg17989-monte-cristo-tome1.fr.txt", true, "Le 24 f\u00E9vrier 1815, la vigie de",
         "venant de Smyrne, Trieste et Naples."},
        {"books/pg2000-don-quijote.iso-8859-1.txt", true, "En un lugar de la Mancha, de cuyo nombre",
         "no se salga un punto de la verdad."},
        {"books/pg24264-hong-lou-meng.zh.txt", true,
         "\u6B64\u958B\u5377\u7B2C\u4E00\u56DE\u4E5F\uFF0E\u4F5C\u8005\u81EA\u4E91",
         "\u6545\u66F0\"\u8CC8\u96E8\u6751\"\u4E91\u4E91\uFF0E"},
        {"epub/pg2600-war-and-peace.pandoc-epub2.expected.txt", false, "", ""},
        {"epub/moby-dick.expected.txt", false, "", ""},
    };
    for (const CorpusBook& book : books) {
        SCOPED_TRACE(book.file);
        const QString text = corpusText(book.file);
        ASSERT_FALSE(text.isEmpty());
        const JoinedText j = joinWrappedLines(text);
        EXPECT_EQ(j.wrapping.hardWrapped, book.hardWrapped);
        if (!book.hardWrapped) {
            EXPECT_EQ(j.text, text);
            continue;
        }
        // The joined text holds far fewer line breaks, and no run of line feeds the book had not.
        EXPECT_LT(j.text.count(u'\n') * 4, text.count(u'\n') * 3);
        EXPECT_FALSE(j.text.contains(QStringLiteral("\n\n")));
        const QString start = QString::fromUtf8(book.paragraphStart);
        const qsizetype at = j.text.indexOf(start);
        ASSERT_GE(at, 0);
        const qsizetype lineEnd = j.text.indexOf(u'\r', at);
        const QString line = j.text.mid(at, lineEnd - at);
        EXPECT_TRUE(line.endsWith(QString::fromUtf8(book.paragraphEnd))) << line.toStdString();
        expectMapHolds(text, j);
    }
}

}  // namespace
}  // namespace tomelet
