#pragma once

#include <QtGlobal>

#include "core/shell/page_place.h"

namespace tomelet {

// The stored bookmarks of the shelf's books, as a layout turns to them.
class BookmarkPlaces {
public:
    virtual ~BookmarkPlaces() = default;

    // The stored bookmark of the listed book in row `bookNumber` (characters of page text), 0 for none.
    virtual qint64 GetBookMark(int bookNumber) const = 0;
    // The place the stored bookmark of the book in row `bookNumber` stands for: the count of its
    // preference file with the mode and text position it was placed with.
    virtual PagePlace bookmarkPlace(int bookNumber) const = 0;
    // Keeps `place`, the bookmark of the book in row `bookNumber` with its text position found.
    virtual void keepBookmarkPlace(int bookNumber, const PagePlace& place) = 0;
};

}  // namespace tomelet
