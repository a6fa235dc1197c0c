/*
 * Pins how a preference file's lines are read: a line splits at its first equals sign, and section
 * markers are told from ordinary lines. The key and value helpers trim spaces, while marker checks
 * compare the whole line as it stands, so one stray blank makes a marker plain text. The searches
 * return list positions and answer differently when nothing matches.
 */
#include "core/shelf/pref_lines.h"

#include <gtest/gtest.h>

namespace tomelet {
namespace {

TEST(KeyLine, ValueIsAfterTheFirstEqualsWithBlanksTrimmed) {
    struct Case {
        const char* line;
        const char* value;
    } cases[] = {
        {"Font = Times New Roman", "Times New Roman"},
        {"Font size =12", "12"},
        {"Font size = 12", "12"},
        {"Font size = Default", "Default"},
        {"Title =  a = b  ", "a = b"},
        {"  no equals  ", "no equals"},  // a line without "=" yields itself, trimmed
        {"Author = ", ""},
        {"=", ""},
        {"", ""},
        {"Font =\tTab\t", "\tTab\t"},  // blanks are spaces only
    };
    for (const Case& c : cases) EXPECT_EQ(keyLineValue(c.line), c.value) << c.line;
}

// A blank key and no key differ: "= 5" gives an empty string, a line without an equals sign gives
// no value.
TEST(KeyLine, KeyIsBeforeTheFirstEqualsAndAbsentWithoutOne) {
    EXPECT_EQ(keyOfLine(" BookMark = 5"), "BookMark");
    EXPECT_EQ(keyOfLine("Title = a = b"), "Title");
    EXPECT_EQ(keyOfLine("= 5"), "");
    EXPECT_FALSE(keyOfLine("Bookmark").has_value());
}

TEST(Markers, WholeLineInAnyCaseNotTrimmed) {
    struct Case {
        const char* line;
        const QString& marker;
        bool is;
    } cases[] = {
        {"Books in list:", kBooksInList, true},
        {"BOOKS IN LIST:", kBooksInList, true},
        {"end of book list.", kEndOfBookList, true},
        {"Notes:", kNotesStart, true},
        {"notes end:", kNotesEnd, true},
        {"Index Words:", kIndexWords, true},
        {"INDEX END:", kIndexEnd, true},
        {" Notes:", kNotesStart, false},
        {"Notes: ", kNotesStart, false},
        {"Notes:x", kNotesStart, false},
        {"Notes End", kNotesEnd, false},
        {"Notes:", kNotesEnd, false},
        {"", kIndexEnd, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isMarker(c.line, c.marker), c.is) << c.line;
        // The false rows are left out here because they can still be markers: "Notes:" is not
        // kNotesEnd, yet isAnyMarker accepts it.
        if (c.is) {
            EXPECT_TRUE(isAnyMarker(c.line)) << c.line;
        }
    }
    EXPECT_FALSE(isAnyMarker("Index End: "));
    EXPECT_FALSE(isAnyMarker("Title = Notes:"));
}

TEST(Markers, FoundFromAPosition) {
    const QStringList lines = {"a", "notes:", "b", "NOTES:"};
    EXPECT_EQ(findMarker(lines, kNotesStart), 1);
    EXPECT_EQ(findMarker(lines, kNotesStart, 2), 3);
    EXPECT_EQ(findMarker(lines, kNotesStart, 4), -1);
    EXPECT_EQ(findMarker(lines, kNotesStart, -3), 1);
    EXPECT_EQ(findMarker(lines, kIndexEnd), -1);
    EXPECT_EQ(firstMarkerLine(lines), 1);
    // Without a marker the result is the list's size, 2 here, where findMarker gives -1.
    EXPECT_EQ(firstMarkerLine({"a", "b"}), 2);
}

}  // namespace
}  // namespace tomelet
