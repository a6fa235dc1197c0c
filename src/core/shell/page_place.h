#pragma once

#include <QtGlobal>

namespace tomelet {

// A place in a book kept as a count of characters of page text, as a bookmark counts them (from page
// 1 up to and including the left-hand page of a spread), with what it takes to find the same text in
// the pages of the other mode of "Join wrapped lines".
struct PagePlace {
    qint64 count = 0;     // characters of page text; 0 for none
    bool joined = false;  // the pages it counts were made of the joined text
    // The offset in the book's own text (not joined) of the last character of the place's left-hand
    // page, as it was when the count was made; -1 when not known.
    qint64 textPosition = -1;

    bool operator==(const PagePlace&) const = default;
};

}  // namespace tomelet
