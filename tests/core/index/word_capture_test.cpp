#include "core/index/word_capture.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

namespace tomelet {
namespace {

TEST(CapturedWord, DropsTrailingPunctuationOnly) {
    struct Case {
        QString selection;
        QString word;
    } cases[] = {
        {"whale,", "whale"},
        {"1812.", "1812"},
        {"said:", "said"},
        {"end\u201D.", "end"},  // closing quotation mark and full stop
        {"end.\u201D", "end"},
        {"\u201CHello", "\u201CHello"},  // a leading quotation mark stays
        {"(whale)", "(whale"},
        {"  whale  ", "whale"},
        {" whale, ", "whale"},
        {"Natásha's", "Natásha's"},
        {"well-known", "well-known"},
        {"well-", "well"},
        {"whale\t", "whale"},
        {"café,", "café"},                                   // a letter of any script is a letter
        {"cafe\u0301.", "cafe\u0301"},                       // a combining accent stays with its letter
        {"\u7D05\u6A13\u5922\uFF0C", "\u7D05\u6A13\u5922"},  // Chinese, full-width comma
        {"x\u00B2;", "x\u00B2"},                             // a superscript digit
        {QString::fromUcs4(U"\U00010400!"), QString::fromUcs4(U"\U00010400")},
        {"...", ""},
        {",", ""},
        {"   ", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(capturedWord(c.selection), c.word) << c.selection.toStdString();
}

}  // namespace
}  // namespace tomelet
