// libFuzzer target for FB2 books: the input is read as an FB2 document, and as the one entry of a ZIP
// archive. Besides crashes, hangs and sanitizer reports it stops on broken promises: the text has no
// empty or blank line and no line break inside a line; a refused book holds no text; the document
// reads the same zipped; the limits only ever refuse a book, they never change its text.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/opening/fb2_book.h"
#include "support/zip_writer.h"

using namespace tomelet;

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

void check(const BookText& text) {
    if (text.outcome != BookOutcome::Converted) {
        if (!text.lines.isEmpty()) fail("a refused book has text");
        return;
    }
    for (const QString& line : text.lines) {
        if (line.trimmed().isEmpty()) fail("an empty or blank line");
        if (line.contains(u'\n') || line.contains(u'\r')) fail("a line break inside a line");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const BookText plain = fb2ToTextLines(input);
    check(plain);
    if (input.startsWith("PK")) return 0;
    const BookText zipped = fb2ToTextLines(zipArchiveBytes({{"book.fb2", input, true}}));
    check(zipped);
    if (zipped.outcome != plain.outcome || zipped.lines != plain.lines)
        fail("the zipped document reads differently");
    const BookText limited = fb2ToTextLines(input, {1024, 2048});
    check(limited);
    if (limited.outcome != BookOutcome::TooLarge && limited.lines != plain.lines)
        fail("the limits changed a book");
    return 0;
}
