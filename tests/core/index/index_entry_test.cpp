#include "core/index/index_entry.h"

#include <gtest/gtest.h>

#include "default_locale.h"
#include "qt_printers.h"

namespace tomelet {
namespace {

using testing::DefaultLocale;

TEST(PageReferences, RunsOfConsecutivePagesAreWrittenFirstLast) {
    struct Case {
        std::vector<int> pages;
        const char* references;
    } cases[] = {
        {{3, 4, 5, 9}, "3-5, 9"},
        {{5, 6, 9}, "5-6, 9"},
        {{5, 6}, "5-6"},
        {{12}, "12"},
        {{3, 7, 12, 13, 14}, "3, 7, 12-14"},
        {{1, 3, 5}, "1, 3, 5"},
        {{1, 2, 3, 4}, "1-4"},
        {{9, 10, 11, 20, 21}, "9-11, 20-21"},
        {{99, 100, 101, 1000}, "99-101, 1000"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pageReferences(c.pages), c.references);
        if (!c.pages.empty()) {
            EXPECT_EQ(indexEntry("word", c.pages), QStringLiteral("word - ") + c.references);
        }
    }
}

TEST(IndexEntry, KeepsTheWordAsGivenAndIsEmptyWithoutPages) {
    EXPECT_EQ(indexEntry("Whale", {3}), "Whale - 3");
    EXPECT_EQ(indexEntry("sperm  whale", {8, 9}), "sperm  whale - 8-9");
    EXPECT_EQ(indexEntry("whale", {}), "");
    EXPECT_EQ(unnumberedEntry("squid"), "squid - ");
}

TEST(EntryWord, IsTheTextBeforeTheLastSeparatorTrimmed) {
    struct Case {
        const char* entry;
        const char* word;
    } cases[] = {
        {"whale - 3", "whale"},
        {"Ahab - 5-6", "Ahab"},
        {"well-known - 3-5, 9", "well-known"},  // a hyphen in the word stays
        {"war - peace - 12", "war - peace"},    // so does a separator
        {"-  - 4", "-"},
        {"  spaced  out   - 7", "spaced  out"},
        {"whale - ", "whale"},  // loaded, pages not known yet
        {"abc - - ", "abc -"},  // the stored word "abc -", loaded
        {" - ", ""},
        {"no separator", ""},
        {"whale -3", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(entryWord(c.entry), c.word) << c.entry;
}

TEST(EntryWord, ReadsBackTheWordOfEveryEntry) {
    const char* words[] = {"whale", "Whale", "well-known", "war - peace", "-",
                           "a-b-c", "1812",  "x - ",       " - y"};
    const std::vector<int> pageSets[] = {{1}, {3, 4, 5, 9}, {7, 8}};
    for (const char* word : words)
        for (const std::vector<int>& pages : pageSets) {
            const QString entry = indexEntry(word, pages);
            EXPECT_EQ(entryWord(entry), QString(word).trimmed()) << entry.toStdString();
            EXPECT_EQ(entryWord(unnumberedEntry(word)), QString(word).trimmed()) << word;
        }
}

TEST(EntryPageList, HoldsTheFirstPageOfEachReference) {
    struct Case {
        const char* entry;
        std::vector<int> pages;
    } cases[] = {
        {"word - 3-5, 9", {3, 9}},
        {"word - 12", {12}},
        {"word - 3, 7, 12-14", {3, 7, 12}},
        {"well-known - 5-6", {5}},
        {"war - peace - 2, 4-6", {2, 4}},
        {"1812 - 40-41", {40}},
        {"word - ", {}},
        {"word", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(entryPageList(c.entry), c.pages) << c.entry;
}

TEST(SpreadPage, IsTheOddPageOfTheSpread) {
    struct Case {
        int page;
        int shown;
    } cases[] = {
        {6, 5},  {1, 1}, {2, 1}, {7, 7}, {10, 9}, {9, 9}, {0, 0}, {-3, 0},  // below 1: nothing is shown
        {11, 0},  // beyond the last page (an index not renumbered): nothing is shown
    };
    for (const Case& c : cases) EXPECT_EQ(spreadPageFor(c.page, 10), c.shown) << c.page;
}

TEST(SortedPlace, AlphabeticalIgnoringCase) {
    const DefaultLocale english(DefaultLocale::usEnglish());
    const QStringList entries = {"Ahab - 5-6", "bildad - 2", "Whale - 3", "whaler - 1"};
    struct Case {
        const char* entry;
        qsizetype place;
    } cases[] = {
        {"aardvark - 1", 0}, {"Bildad - 9", 2},  // equal ignoring case: after the one there
        {"BIRD - 4", 2},     {"moby - 1", 2},   {"whale - 7", 3},
        {"whaler - 1", 4},   {"whales - 2", 4}, {"zebra - 1", 4},
    };
    for (const Case& c : cases) EXPECT_EQ(sortedPlace(entries, c.entry), c.place) << c.entry;
    EXPECT_EQ(sortedPlace({}, "whale - 3"), 0);

    // A list built in any order comes out the same.
    QStringList built;
    for (const char* e : {"whaler - 1", "Ahab - 5-6", "Whale - 3", "bildad - 2"}) built = withEntry(built, e);
    EXPECT_EQ(built, entries);
}

// The list sorts as the user's language does, not by the numbers of the characters: an accented
// letter goes with its letter where the language says so, and elsewhere where another language
// says otherwise.
TEST(EntryOrder, AsTheUsersLanguageSorts) {
    const QStringList given = {"the - 3",
                               "\u00C9CHKINO - 5",
                               "Zeus - 9",
                               "echo - 2",
                               "Ahab - 1",
                               "\u00E5ngstr\u00F6m - 4",
                               "\u00D6sterreich - 6",
                               "ostrich - 7"};
    {
        const DefaultLocale english(DefaultLocale::usEnglish());
        EXPECT_EQ(sortedEntries(given),
                  QStringList({"Ahab - 1", "\u00E5ngstr\u00F6m - 4", "\u00C9CHKINO - 5", "echo - 2",
                               "\u00D6sterreich - 6", "ostrich - 7", "the - 3", "Zeus - 9"}));
        EXPECT_EQ(sortedPlace({"Ahab - 1", "the - 3"}, "\u00C9CHKINO - 5"), 1);
        EXPECT_EQ(sortedPlace({"Ahab - 1", "the - 3"}, "\u00E9chkino - 5"), 1);
    }
    {
        // In Swedish, å and ö are letters of their own after z.
        const DefaultLocale swedish(QLocale(QLocale::Swedish, QLocale::Sweden));
        EXPECT_EQ(sortedEntries(given),
                  QStringList({"Ahab - 1", "\u00C9CHKINO - 5", "echo - 2", "ostrich - 7", "the - 3",
                               "Zeus - 9", "\u00E5ngstr\u00F6m - 4", "\u00D6sterreich - 6"}));
        EXPECT_EQ(sortedPlace({"Ahab - 1", "Zeus - 9"}, "\u00E5ngstr\u00F6m - 4"), 2);
    }
    {
        // The C locale names no language: the order is the language-neutral one, not that of the
        // character codes.
        const DefaultLocale c(QLocale::c());
        EXPECT_EQ(sortedEntries(given),
                  QStringList({"Ahab - 1", "\u00E5ngstr\u00F6m - 4", "\u00C9CHKINO - 5", "echo - 2",
                               "\u00D6sterreich - 6", "ostrich - 7", "the - 3", "Zeus - 9"}));
    }
}

// Entries that the order finds equal (they differ in case only) keep the order they came in, so
// that the words stored in list order read back in the same order.
TEST(EntryOrder, EqualEntriesKeepTheirOrder) {
    const DefaultLocale english(DefaultLocale::usEnglish());
    EXPECT_EQ(sortedEntries({"whale - 3", "Ahab - 1", "WHALE - 3", "Whale - 3"}),
              QStringList({"Ahab - 1", "whale - 3", "WHALE - 3", "Whale - 3"}));
    EXPECT_EQ(sortedEntries({"Whale - 3", "WHALE - 3", "Ahab - 1", "whale - 3"}),
              QStringList({"Ahab - 1", "Whale - 3", "WHALE - 3", "whale - 3"}));
    EXPECT_EQ(sortedEntries(sortedEntries({"b - 1", "B - 1", "a - 2"})),
              QStringList({"a - 2", "b - 1", "B - 1"}));
    EXPECT_TRUE(sortedEntries({}).isEmpty());
}

// Many entries put in at once land where putting them in one at a time puts them.
TEST(EntryOrder, ManyEntriesAtOnceGoWhereOneAtATimeGoes) {
    const DefaultLocale english(DefaultLocale::usEnglish());
    struct Case {
        QStringList listed;
        QStringList added;
    } cases[] = {
        {{}, {}},
        {{"Ahab - 1", "whale - 3"}, {}},
        {{}, {"whale - 3", "Ahab - 1", "WHALE - 3"}},
        {{"Ahab - 1", "whale - 3", "Zeus - 9"},
         {"Whale - 3", "ahab - 1", "\u00C9chkino - 2", "zeus - 9", "a - 1"}},
        {{"b - 1", "B - 1"}, {"b - 1", "a - 1", "c - 1", "B - 1"}},
    };
    for (const Case& c : cases) {
        QStringList oneAtATime = c.listed;
        for (const QString& entry : c.added) oneAtATime = withEntry(oneAtATime, entry);
        EXPECT_EQ(withEntries(c.listed, c.added), oneAtATime) << c.added.join(", ").toStdString();
    }
}

TEST(ListedWord, MatchesTheWordPartIgnoringCase) {
    const QStringList entries = {"Ahab - 5", "well-known - 4", "whale - 3", "Whale - 8", "war - peace - 1"};
    struct Case {
        const char* word;
        std::optional<qsizetype> position;
    } cases[] = {
        {"whale", 2},
        {"Whale", 2},  // the first of two
        {"WHALE", 2},
        {"ahab", 0},
        {"well-known", 1},
        {"well", std::nullopt},
        {"war - peace", 4},
        {"war", std::nullopt},
        {" whale", std::nullopt},  // compared untrimmed
        {"wha", std::nullopt},
        {"whales", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(listedWordPosition(entries, c.word), c.position) << c.word;
    EXPECT_EQ(listedWordPosition({}, "whale"), std::nullopt);
}

TEST(StoredWords, AreTheWordPartsInListOrder) {
    EXPECT_EQ(storedWords({"Ahab - 5-6", "well-known - 2", "whale - 3", " - "}),
              QStringList({"Ahab", "well-known", "whale", ""}));
    EXPECT_TRUE(storedWords({}).isEmpty());
}

TEST(IndexWord, OnOneLineAndNeverAMarker) {
    EXPECT_EQ(indexWordOf("sperm\r\nwhale"), "sperm whale");
    EXPECT_EQ(indexWordOf("sperm\nwhale"), "sperm whale");
    EXPECT_EQ(indexWordOf("whale"), "whale");
    // Blanks at either end go: the word looked for is the word stored.
    EXPECT_EQ(indexWordOf("Moscow "), "Moscow");
    EXPECT_EQ(indexWordOf("  sperm  whale\n"), "sperm  whale");
    EXPECT_EQ(indexWordOf("   "), "");
    EXPECT_EQ(indexWordOf("\twhale"), "\twhale");  // only blanks, as the stored word is trimmed
    struct Case {
        const char* word;
        bool storable;
    } cases[] = {
        {"whale", true},           {"Index End:", false},
        {"index words:", false},   {"  INDEX END:  ", false},  // stored trimmed
        {"Index End:\n", false},   {"Notes:", false},
        {"Books in list:", false}, {"Index End: and more", true},
        {"Index", true},
    };
    for (const Case& c : cases) EXPECT_EQ(canIndexWord(c.word), c.storable) << c.word;
}

TEST(NotFoundMessage, QuotesTheWord) {
    EXPECT_EQ(notFoundMessage("squid"), "'squid' is not found in the current book.");
}

}  // namespace
}  // namespace tomelet
