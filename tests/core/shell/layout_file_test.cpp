/*
 * Checks the layout file's text form in both directions: numbers become one line each, and lines
 * become optional integers. Writing can keep a half on one line only, while reading always yields
 * whole numbers, so just whole values survive a round trip. A bad or absent line leaves its own
 * slot empty.
 */
#include "core/shell/layout_file.h"

#include <gtest/gtest.h>

namespace tomelet {
namespace {

TEST(LayoutFile, WritesWholeNumbersAndHalfWidthWithOneDecimal) {
    LayoutValues values{};
    for (int i = 0; i < kLayoutLines; ++i) values[static_cast<size_t>(i)] = i * 15;
    values[0] = MaximizedWindow;
    values[14] = 4642.5;
    values[20] = 99.5;  // not line 15: rounded to even
    const QStringList lines = layoutFileLines(values);
    ASSERT_EQ(lines.size(), kLayoutLines);
    EXPECT_EQ(lines[0], "2");
    EXPECT_EQ(lines[1], "15");
    EXPECT_EQ(lines[14], "4642.5");
    EXPECT_EQ(lines[20], "100");
    // A whole number gets no ".0", even on this line.
    values[14] = 4642;
    EXPECT_EQ(layoutFileLines(values)[14], "4642");
}

TEST(LayoutFile, ReadingToleratesBlanksAndRejectsWhatIsNoSixteenBitNumber) {
    struct Case {
        QString line;
        std::optional<int> value;
    } cases[] = {
        {"  120 ", 120},          {"4642.5", 4642},      {"4643.5", 4644},
        {"-32768", -32768},       {"32767", 32767},      {"32768", std::nullopt},
        {"-32769", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
        {"12abc", std::nullopt},  {"1e3", 1000},         {"nan", std::nullopt},
    };
    // Halves go to the even neighbour: 4642.5 reads as 4642, but 4643.5 as 4644. An exponent is
    // accepted, whereas trailing letters spoil the line.
    for (const Case& c : cases) {
        QStringList lines(kLayoutLines, "0");
        lines[5] = c.line;
        EXPECT_EQ(parseLayoutFileLines(lines)[5], c.value) << c.line.toStdString();
    }
}

TEST(LayoutFile, ShortFilesLeaveTheMissingLinesEmpty) {
    const ReadLayoutValues values = parseLayoutFileLines({"2", "600"});
    EXPECT_EQ(values[0], 2);
    EXPECT_EQ(values[1], 600);
    for (int i = 2; i < kLayoutLines; ++i) EXPECT_FALSE(values[static_cast<size_t>(i)].has_value());
    EXPECT_FALSE(parseLayoutFileLines({})[0].has_value());
}

TEST(LayoutFile, RoundTrip) {
    LayoutValues values{};
    // Gives whole numbers of both signs, from -170 at index 1 upwards.
    for (int i = 0; i < kLayoutLines; ++i) values[static_cast<size_t>(i)] = 30 * i - 200;
    values[0] = NormalWindow;
    const ReadLayoutValues back = parseLayoutFileLines(layoutFileLines(values));
    for (int i = 0; i < kLayoutLines; ++i)
        EXPECT_EQ(back[static_cast<size_t>(i)], values[static_cast<size_t>(i)]);
}

}  // namespace
}  // namespace tomelet
