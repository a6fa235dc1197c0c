/*
 * Runs a table of typed texts and page counts through goToPage and compares all three fields of
 * each answer, covering plain page numbers, percentages of the book and input that gives no page.
 */
#include "core/find/go_to_page.h"

#include <gtest/gtest.h>

#include <QString>

namespace tomelet {
namespace {

TEST(GoToPage, ReadsANumberOrAShare) {
    using K = GoToAnswer::Kind;
    struct Case {
        QString typed;
        int pageCount;
        // Filled by position as kind, page, last page; page is 0 in every row whose kind is not
        // Page, and the last page repeats pageCount.
        GoToAnswer answer;
    };
    // A share is taken of pageCount and never gives less than page 1: 50% of 3 is 1.5 and gives 2,
    // 12.5% of 16 gives 2, 0% gives 1. A fraction needs the percent sign, so 1.5 alone is
    // NotANumber.
    const Case cases[] = {
        {"12", 100, {K::Page, 12, 100}},
        {"  7 ", 100, {K::Page, 7, 100}},
        {"1", 1, {K::Page, 1, 1}},
        {"100", 100, {K::Page, 100, 100}},
        {"007", 100, {K::Page, 7, 100}},
        {QStringLiteral("４２"), 100, {K::Page, 42, 100}},  // full-width digits
        {"0", 100, {K::OutOfRange, 0, 100}},
        {"101", 100, {K::OutOfRange, 0, 100}},
        {"99999999999999999999999", 100, {K::OutOfRange, 0, 100}},
        {"40%", 100, {K::Page, 40, 100}},
        {"40 %", 100, {K::Page, 40, 100}},
        {QStringLiteral("40％"), 100, {K::Page, 40, 100}},
        {"0%", 100, {K::Page, 1, 100}},
        {"100%", 100, {K::Page, 100, 100}},
        {"50%", 3, {K::Page, 2, 3}},
        {"12.5%", 8, {K::Page, 1, 8}},
        {"12,5%", 16, {K::Page, 2, 16}},
        {"101%", 100, {K::OutOfRange, 0, 100}},
        {"", 100, {K::NotANumber, 0, 100}},
        {"%", 100, {K::NotANumber, 0, 100}},
        {"-3", 100, {K::NotANumber, 0, 100}},
        {"12a", 100, {K::NotANumber, 0, 100}},
        {"1.5", 100, {K::NotANumber, 0, 100}},
        {"1.2.3%", 100, {K::NotANumber, 0, 100}},
        {"5", 0, {K::NoPages, 0, 0}},
    };
    for (const Case& c : cases) {
        // The EXPECT checks don't stop the loop, so the trace tells which row failed.
        SCOPED_TRACE(qPrintable(c.typed + " of " + QString::number(c.pageCount)));
        const GoToAnswer a = goToPage(c.typed, c.pageCount);
        EXPECT_EQ(a.kind, c.answer.kind);
        EXPECT_EQ(a.page, c.answer.page);
        EXPECT_EQ(a.lastPage, c.answer.lastPage);
    }
}

}  // namespace
}  // namespace tomelet
