// libFuzzer target for Kindle books: the input is read as a MOBI or AZW3 file through libmobi. Besides
// crashes, hangs and sanitizer reports it stops on broken promises: the text has no empty or blank
// line and no line break inside a line; a refused book holds no text; the limits only ever refuse a
// book, they never change its text.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/opening/kindle_book.h"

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
    const BookText text = kindleToTextLines(input, {qint64(4) << 20, qint64(4) << 20});
    check(text);
    const BookText limited = kindleToTextLines(input, {qint64(64) << 10, qint64(64) << 10});
    check(limited);
    if (limited.outcome != BookOutcome::TooLarge && limited.lines != text.lines)
        fail("the limits changed a book");
    return 0;
}
