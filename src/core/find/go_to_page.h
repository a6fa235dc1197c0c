#pragma once

#include <QStringView>

namespace tomelet {

// What the go-to box makes of what was typed in it.
struct GoToAnswer {
    enum Kind {
        Page,        // `page` is the page to show
        OutOfRange,  // a number, but no page of 1 to `lastPage` (nor 0% to 100%)
        NotANumber,  // nothing a page can be made of (empty included)
        NoPages,     // the layout has no pages
    };
    Kind kind = NotANumber;
    int page = 0;
    int lastPage = 0;  // the range is 1 to lastPage
    bool operator==(const GoToAnswer&) const = default;
};

// Reads a page number ("12") or a share of the book ("40%", "12.5 %", "12,5%") for a layout of
// `pageCount` pages. Digits of any script count (full-width ones from an input method included);
// white space around is ignored. A share falls on the page on which that share of the pages is
// reached: 40% of 100 pages is page 40, 0% is page 1, 100% the last.
GoToAnswer goToPage(QStringView typed, int pageCount);

}  // namespace tomelet
