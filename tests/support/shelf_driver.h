/*
 * Ties the general form driver to the bookshelf form of a given reader window.
 */
#pragma once

#include <functional>
#include <source_location>

#include "support/form_driver.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main_parts.h"

namespace tomelet::testing {

// Acts on the bookshelf of `main` once it shows.
struct ShelfDriver : FormDriver<BookListForm> {
    // The default of `made` is evaluated where the driver is constructed, so passing it on makes a
    // failure name the test's line.
    ShelfDriver(BookMain& main, std::function<void(BookListForm&)> act,
                IfNeverShown ifNeverShown = IfNeverShown::Fail,
                std::source_location made = std::source_location::current())
        : FormDriver(parts(main).bookListForm(), std::move(act), ifNeverShown, made) {}
};

}  // namespace tomelet::testing
