#include "core/pages/hyphenation.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <thread>

#include "core/corpus.h"
#include "core/pages/grid_line_breaker.h"
#include "core/pages/grid_pages.h"
#include "core/pages/laid_out_text.h"
#include "core/pages/line_joining.h"
#include "core/pages/page_layout.h"
#include "core/pages/page_places.h"
#include "core/shell/text_decoding.h"

namespace tomelet {
namespace {

const QString kShy = QString(QChar(kSoftHyphen));

// `word` with a hyphen at each of `breaks`.
QString shown(const QString& word, const std::vector<qsizetype>& breaks) {
    QString out = word;
    for (auto it = breaks.rbegin(); it != breaks.rend(); ++it) out.insert(*it, u'-');
    return out;
}

// ---- the offset map ----

TEST(SoftHyphenMap, OffsetsGoBothWaysAndASoftHyphenGoesToTheCharacterAfterIt) {
    // "abcdefgh" with soft hyphens before c and f: "ab|cde|fgh".
    const SoftHyphenMap map({2, 5});
    struct Case {
        qsizetype original;
        qsizetype hyphenated;
    } cases[] = {{0, 0}, {1, 1}, {2, 3}, {4, 5}, {5, 7}, {7, 9}, {8, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(map.hyphenatedOffset(c.original), c.hyphenated) << c.original;
        EXPECT_EQ(map.originalOffset(c.hyphenated), c.original) << c.hyphenated;
    }
    // The soft hyphens themselves.
    EXPECT_EQ(map.originalOffset(2), 2);
    EXPECT_EQ(map.originalOffset(6), 5);
    EXPECT_TRUE(SoftHyphenMap().isIdentity());
    EXPECT_EQ(SoftHyphenMap().originalOffset(17), 17);
}

// ---- the dictionaries ----

TEST(Hyphenator, BreaksWordsByTheirLanguagesPatterns) {
    struct Case {
        const char* language;
        const char* word;
        const char* hyphenated;
    } cases[] = {
        {"en", "hyphenation", "hy-phen-ation"},
        {"en-US", "together", "to-gether"},
        {"en_GB", "remarkable", "re-mark-able"},  // no British patterns: the language's own
        {"fr", "connaissance", "connais-sance"},
        // At least three letters after a break: "ca-ba-lle-ro" keeps its "llero".
        {"es", "caballero", "ca-ba-llero"},
        // German patterns are in ISO 8859-1: the word is written in it, its umlaut too.
        {"de-DE", "Fahrkarte", "Fahr-karte"},
        {"de", "Übergrößen", "Über-grö-ßen"},
        // Capitals break as their lower case.
        {"en", "Hyphenation", "Hy-phen-ation"},
    };
    for (const Case& c : cases) {
        const Hyphenator hyphenator(QString::fromUtf8(c.language));
        ASSERT_TRUE(hyphenator.isValid()) << c.language;
        const QString word = QString::fromUtf8(c.word);
        EXPECT_EQ(shown(word, hyphenator.breaksOf(word)), QString::fromUtf8(c.hyphenated)) << c.language;
    }
    // A character the German dictionary's encoding lacks: the word is left whole.
    EXPECT_TRUE(Hyphenator("de").breaksOf(u"Fahrkarteč").empty());
}

TEST(Hyphenator, NoneForLanguagesWithoutPatternsOrHyphens) {
    for (const char* language :
         {"zh", "zh-Hant-TW", "ja", "ko", "xx", "", "C", "../../etc/passwd", "en/../fr"}) {
        EXPECT_FALSE(Hyphenator(QString::fromUtf8(language)).isValid()) << language;
        EXPECT_TRUE(Hyphenator::dictionaryPath(QString::fromUtf8(language)).isEmpty()) << language;
    }
    EXPECT_TRUE(Hyphenator::dictionaryPath("fr-CA").endsWith("hyph_fr_CA.dic"));
    EXPECT_TRUE(Hyphenator::dictionaryPath("es").contains("hyph_es_"));
}

// ---- the text ----

TEST(HyphenateText, SoftHyphensGoInsideLongWordsOnly) {
    const Hyphenator english("en");
    struct Case {
        const char* text;
        const char* hyphenated;  // '|' for a soft hyphen
    } cases[] = {
        {"hyphenation together", "hy|phen|ation to|gether"},
        // Short words, capitals, words next to digits or hyphens, and words with the text's own soft
        // hyphens are left as they are.
        {"the cat sat", "the cat sat"},
        {"HYPHENATION CHAPTER", "HYPHENATION CHAPTER"},
        {"hyphenation2 3hyphenation", "hyphenation2 3hyphenation"},
        {"well-together hyphenation-", "well-together hyphenation-"},
        {"to\u00ADgether", "to|gether"},
        // Punctuation and line breaks around words.
        {"(hyphenation),\r\n\"together.\"", "(hy|phen|ation),\r\n\"to|gether.\""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const HyphenatedText h = hyphenateText(text, english);
        EXPECT_EQ(QString(h.text).replace(kShy, "|"), QString::fromUtf8(c.hyphenated)) << c.text;
    }
    // Without a dictionary the text is its own hyphenated text.
    EXPECT_EQ(hyphenateText("hyphenation", Hyphenator("zh")).text, "hyphenation");
}

// The hyphenated text is the text with soft hyphens put in, at the map's insertions, and nothing
// else: on one thread and cut into slices alike.
void expectHyphenatedTextOf(const QString& text, const HyphenatedText& h) {
    ASSERT_EQ(h.text.size(), text.size() + qsizetype(h.map.insertions().size()));
    EXPECT_EQ(h.text.count(kShy), text.count(kShy) + qsizetype(h.map.insertions().size()));
    for (qsizetype o = 0; o < text.size(); o += 1 + o % 7) {
        ASSERT_EQ(h.text[h.map.hyphenatedOffset(o)], text[o]) << o;
        ASSERT_EQ(h.map.originalOffset(h.map.hyphenatedOffset(o)), o) << o;
    }
    for (const qsizetype at : h.map.insertions())
        ASSERT_EQ(h.text[h.map.hyphenatedOffset(at) - 1], QChar(kSoftHyphen));
}

TEST(HyphenateText, ALongTextIsHyphenatedOnThreadsAsAShortOneIs) {
    const Hyphenator english("en");
    QString paragraph = "Remarkable hyphenation of the wandering travellers together, considerably. ";
    QString text;
    for (int i = 0; i < 5000; ++i) text += paragraph + (i % 9 == 0 ? "\r\n\r\n" : "");
    const HyphenatedText whole = hyphenateText(text, english);
    expectHyphenatedTextOf(text, whole);
    // Each paragraph alone comes out as it does inside the long text.
    const HyphenatedText one = hyphenateText(paragraph, english);
    EXPECT_EQ(whole.map.insertions().size(), one.map.insertions().size() * 5000);
    EXPECT_TRUE(whole.text.startsWith(one.text));
    EXPECT_EQ(withoutSoftHyphens(whole.text), text);
}

TEST(HyphenateText, EachWordOfALongTextBreaksAsItDoesAlone) {
    // Thousands of distinct words, each many times, all over a text long enough to be cut into
    // many slices: every one comes out as the dictionary breaks it alone, wherever it stands.
    const Hyphenator english("en");
    const char* parts[] = {"re",  "mark",   "able", "con",      "sider", "ation", "hyphen", "wander",
                           "ing", "travel", "ler",  "together", "ness",  "ful",   "under",  "stand"};
    std::vector<QString> words;
    for (const char* a : parts)
        for (const char* b : parts)
            for (const char* c : parts) words.push_back(QString::fromLatin1(a) + b + c);
    QString text;
    for (size_t i = 0; text.size() < 600000; ++i)
        text += words[(i * 7919) % words.size()] + (i % 13 == 0 ? ".\n\n" : " ");
    const HyphenatedText h = hyphenateText(text, english);
    expectHyphenatedTextOf(text, h);
    qsizetype checked = 0;
    for (const QString& word : h.text.split(QRegularExpression("[ .\n]+"), Qt::SkipEmptyParts)) {
        const QString own = withoutSoftHyphens(word);
        QString alone = own;
        const std::vector<qsizetype> breaks = english.breaksOf(own);
        for (auto it = breaks.rbegin(); it != breaks.rend(); ++it) alone.insert(*it, kShy);
        ASSERT_EQ(word, alone) << own.toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 40000);
}

TEST(HyphenateText, TextsHyphenatedOnSeveralThreadsAtOnceComeOutAsEachAlone) {
    // The threads that help hyphenate a text are kept between texts, and a text hyphenated while
    // they help with another gets threads of its own: neither may mix up the two.
    const Hyphenator english("en");
    const QString paragraphs[] = {
        "Remarkable hyphenation of the wandering travellers together, considerably. ",
        "Understanding the extraordinary circumstances, the ambassador hesitated. ",
        "Nevertheless the regiment marched unwillingly through the countryside. ",
        "Magnificent reflections glittered beautifully upon the Mediterranean. "};
    std::vector<QString> texts;
    std::vector<HyphenatedText> alone;
    for (const QString& paragraph : paragraphs) {
        texts.push_back(paragraph.repeated(4000));
        alone.push_back(hyphenateText(texts.back(), english));
        ASSERT_FALSE(alone.back().map.isIdentity());
    }
    std::vector<std::vector<HyphenatedText>> made(texts.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < texts.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) made[t].push_back(hyphenateText(texts[t], english));
        });
    for (std::thread& thread : threads) thread.join();
    for (size_t t = 0; t < texts.size(); ++t)
        for (const HyphenatedText& h : made[t]) {
            EXPECT_EQ(h.text, alone[t].text) << t;
            EXPECT_EQ(h.map.insertions(), alone[t].map.insertions()) << t;
        }
}

// ---- the language ----

TEST(HyphenationLanguage, DeclaredElseGuessedElseTheLocales) {
    const QString english = QString(
                                "It was the best of times, and he had his hat with him for the day that "
                                "was to come. ")
                                .repeated(20);
    const QString french =
        QString("Il est dans la maison et elle est au jardin, qui les attend pas du tout. ").repeated(20);
    const QString spanish =
        QString("El hombre y los niños se fueron por el camino con su perro, como lo hacían al alba. ")
            .repeated(20);
    const QString german =
        QString("Der Mann und die Frau sind nicht zu Hause, sie ist mit den Kindern von der Stadt. ")
            .repeated(20);
    const QString chinese =
        QString::fromUtf8("第一回　甄士隱夢幻識通靈　賈雨村風塵懷閨秀。此開卷第一回也。").repeated(20);
    const QString numbers = QString("1 2 3 4 5 6 7 8 9 10 ").repeated(20);
    const QLocale german_de(QLocale::German, QLocale::Germany);
    struct Case {
        const QString& text;
        const char* declared;
        QLocale locale;
        const char* language;
    } cases[] = {
        {english, "", QLocale::c(), "en"},
        {french, "", QLocale::c(), "fr"},
        {spanish, "", QLocale::c(), "es"},
        {german, "", QLocale::c(), "de"},
        {chinese, "", german_de, ""},  // never the locale's for a Chinese text
        {english, "fr-CA", QLocale::c(), "fr-CA"},
        {english, "zh", QLocale::c(), ""},
        {english, "und", QLocale::c(), "en"},  // "undetermined" says nothing
        {numbers, "", german_de, "de_DE"},
        {numbers, "", QLocale::c(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hyphenationLanguage(c.text, QString::fromUtf8(c.declared), c.locale),
                  QString::fromUtf8(c.language))
            << c.text.left(30).toStdString() << " declared " << c.declared;
}

TEST(HyphenationLanguageCorpus, EachBookIsGuessedInItsLanguage) {
    SKIP_WITHOUT_CORPUS();
    struct Case {
        const char* file;
        const char* language;
    } cases[] = {
        {"pg2600-war-and-peace.txt", "en"},          {"pg2701-moby-dick.txt", "en"},
        {"pg17989-monte-cristo-tome1.fr.txt", "fr"}, {"pg2000-don-quijote.iso-8859-1.txt", "es"},
        {"pg24264-hong-lou-meng.zh.txt", "zh"},
    };
    for (const Case& c : cases) {
        QFile f(corpusDir() + "/books/" + c.file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.file;
        const QString text = decodeText(f.readAll());
        EXPECT_EQ(guessedLanguage(text), QString::fromLatin1(c.language)) << c.file;
        // The Chinese book is not hyphenated whatever the user's locale.
        if (QString::fromLatin1(c.language) == u"zh") {
            EXPECT_EQ(hyphenationLanguage(text, {}, QLocale(QLocale::English, QLocale::UnitedStates)),
                      QString());
        }
    }
}

// ---- places in hyphenated pages ----

const QString kSpaces = QStringLiteral("    ");

using Pages = testing::GridPages;

// `text` laid out on pages of `width` cells and `linesPerPage` lines, turning to `target`.
Pages layOut(QString text, int width, int linesPerPage, const PageTarget& target = PageTarget()) {
    return testing::layOutOnGrid(std::move(text), width, linesPerPage, kSpaces, target);
}

// A hard-wrapped book of long words that hyphenate: lines of up to 64 characters.
QString wrappedBook(int paragraphs) {
    const QStringList words = {"remarkable",    "hyphenation", "together",    "the",
                               "considerably",  "wandering",   "of",          "travellers",
                               "extraordinary", "and",         "particularly"};
    QStringList lines;
    for (int p = 0; p < paragraphs; ++p) {
        QString line;
        for (int w = 0; w < 30 + (p * 7) % 40; ++w) {
            const QString word = words[(w * 5 + p) % words.size()] + (w % 13 == 12 ? QString::number(p) : "");
            if (line.size() + 1 + word.size() > 64) {
                lines << line;
                line.clear();
            }
            line += (line.isEmpty() ? "" : " ") + word;
        }
        lines << line << "";
    }
    return lines.join("\r\n");
}

// A bookmark placed on spreads of each mode (joined or not, hyphenated or not) is its count as it
// stands when read in the same mode, and lands on a spread that shows the words its left-hand page
// began with when read in any other: the place's text position is an offset of the book's own text.
TEST(HyphenatedPlaces, ABookmarkIsItsCountInItsModeAndItsTextInTheOthers) {
    const QString own = wrappedBook(80);
    const Hyphenator english("en");
    const auto joined = std::make_shared<const JoinedText>(joinWrappedLines(own));
    ASSERT_FALSE(joined->map.isIdentity());
    const auto ownHyphens = std::make_shared<const HyphenatedText>(hyphenateText(own, english));
    const auto joinedHyphens = std::make_shared<const HyphenatedText>(hyphenateText(joined->text, english));
    ASSERT_FALSE(ownHyphens->map.isIdentity());
    struct Mode {
        const char* name;
        QString text;
        LaidOutText laidOut;
    };
    const std::shared_ptr<const LineJoinMap> joinMap(joined, &joined->map);
    const std::vector<Mode> modes = {
        {"own", own, LaidOutText{false, own.size(), nullptr, own}},
        {"hyphenated", ownHyphens->text,
         LaidOutText{false, ownHyphens->text.size(), nullptr, own, true,
                     std::shared_ptr<const SoftHyphenMap>(ownHyphens, &ownHyphens->map), "en"}},
        {"joined", joined->text, LaidOutText{true, joined->text.size(), joinMap, own}},
        {"joined and hyphenated", joinedHyphens->text,
         LaidOutText{true, joinedHyphens->text.size(), joinMap, own, true,
                     std::shared_ptr<const SoftHyphenMap>(joinedHyphens, &joinedHyphens->map), "en"}},
    };
    const int width = 30;
    const int lines = 12;
    for (const Mode& placed : modes) {
        const Pages pages = layOut(placed.text, width, lines);
        const int count = static_cast<int>(pages.pages.size());
        ASSERT_GT(count, 20);
        for (int left = 1; left < count; left += 2 * (count / 14) + 1) {
            const qint64 bookmark = bookmarkTotal(pages.pages, left);
            const PagePlace place = withTextOf(pagePlaceOf(bookmark, pages.pages, placed.laidOut), own);
            EXPECT_EQ(place.hyphenated, placed.laidOut.hyphenated);
            // Its first words are the book's own: no soft hyphen in them.
            EXPECT_FALSE(place.words.contains(kShy));
            for (const Mode& read : modes) {
                const std::string what =
                    std::string(placed.name) + " read " + read.name + ", spread " + std::to_string(left);
                const std::optional<PageTarget> target = pageTargetFor(place, read.laidOut);
                ASSERT_TRUE(target.has_value()) << what;
                if (&read == &placed) {
                    EXPECT_EQ(*target, PageTarget::ofCount(bookmark)) << what;
                    continue;
                }
                const Pages turned = layOut(read.text, width, lines, *target);
                ASSERT_GT(turned.target, 0) << what;
                QString spread = turned.pages[size_t(turned.target - 1)];
                if (size_t(turned.target) < turned.pages.size())
                    spread += turned.pages[size_t(turned.target)];
                spread = withoutSoftHyphens(spread).simplified();
                // Its first word at least: the words after it may run over to the next spread.
                const QString first = place.words.section(u' ', 0, 0);
                EXPECT_TRUE(spread.contains(first)) << what << ": \"" << first.toStdString() << "\"";
            }
        }
    }
    // A bookmark's count with nothing more (as the book's preference file keeps it) is of pages
    // neither joined nor hyphenated: read in hyphenated pages it must go through the text first.
    EXPECT_FALSE(pageTargetFor(PagePlace{1234, false, -1}, modes[1].laidOut).has_value());
    EXPECT_EQ(pageTargetFor(PagePlace{1234, false, -1}, modes[0].laidOut), PageTarget::ofCount(1234));
}

TEST(HyphenatedPlaces, FoundByLayingOutHyphenatedPagesUpToIt) {
    const QString own = wrappedBook(40);
    const HyphenatedText h = hyphenateText(own, Hyphenator("en"));
    const Pages whole = layOut(h.text, 30, 12);
    class Quiet : public PageLayoutHooks {
        void pageMade(int, int) override {}
        bool letEventsRun() override { return true; }
    } hooks;
    for (const int page : {1, 5, 12}) {
        const qint64 count = bookmarkTotal(whole.pages, page) + 3;
        LineBox box(std::make_unique<testing::GridLineBreaker>(30));
        const qsizetype position = textPositionByLayout(box, h.text, 12, kSpaces, count, hooks);
        ASSERT_GE(position, 0);
        // Back in the book's own text, the first word of page `page` + 1.
        const QString page1 = withoutSoftHyphens(whole.pages[size_t(page)]).simplified();
        EXPECT_TRUE(page1.startsWith(wordsAt(own, h.map.originalOffset(position)).section(u' ', 0, 0)))
            << page;
    }
}

}  // namespace
}  // namespace tomelet
