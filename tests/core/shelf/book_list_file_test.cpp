#include "core/shelf/book_list_file.h"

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
        {"Font size = Default", "Default"},
        {"Title =  a = b  ", "a = b"},
        {"no equals", ""},
        {"Author = ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(keyLineValue(c.line), c.value) << c.line;
}

TEST(FontSize, ShortestDecimalForm) {
    EXPECT_EQ(formatFontSize(8.25), "8.25");
    EXPECT_EQ(formatFontSize(12), "12");
    EXPECT_EQ(formatFontSize(9.75), "9.75");
    EXPECT_EQ(formatFontSize(10.8), "10.8");  // single precision, no tail of digits
}

TEST(BookListLines, NewFileAndFontRewriteKeepTheShelf) {
    EXPECT_EQ(newBookListLines("DejaVu Sans", 8.25),
              QStringList({"Font = DejaVu Sans", "Font size =8.25", "Books in list:", "End of book list."}));
    const QStringList shelf = {"Font = Default", "Font size = Default", "Books in list:",
                               "/b/x.txt-792ff-BK0.PRF-792ff-X", "End of book list."};
    EXPECT_EQ(withFontLines(shelf, "Serif", 12),
              QStringList({"Font = Serif", "Font size =12", "Books in list:", "/b/x.txt-792ff-BK0.PRF-792ff-X",
                           "End of book list."}));
    EXPECT_EQ(withFontLines({}, "Serif", 12), newBookListLines("Serif", 12));
}

TEST(BookListLines, FontLinesReadByPosition) {
    const auto lines = fontLinesOf({"Font = Serif", "Font size =12", "Books in list:"});
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->face, "Serif");
    EXPECT_EQ(lines->size, "12");
    EXPECT_EQ(fontLinesOf({"Font = Only"})->size, "");
    EXPECT_FALSE(fontLinesOf({}).has_value());
}

}  // namespace
}  // namespace tomelet
