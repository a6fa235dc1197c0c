#pragma once

// The promises every converted book's text keeps, for the fuzz targets of the book converters: a
// broken one stops the run.
#include <cstdio>
#include <cstdlib>

#include "core/opening/book_conversion.h"

namespace tomelet::fuzzing {

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

// A refused book holds no text; the text of a converted one has no empty or blank line and no line
// break inside a line.
inline void checkBookText(const BookText& text) {
    if (text.outcome != BookOutcome::Converted) {
        if (!text.lines.isEmpty()) fail("a refused book has text");
        return;
    }
    for (const QString& line : text.lines) {
        if (line.trimmed().isEmpty()) fail("an empty or blank line");
        if (line.contains(u'\n') || line.contains(u'\r')) fail("a line break inside a line");
    }
}

}  // namespace tomelet::fuzzing
