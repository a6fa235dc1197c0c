// libFuzzer target for the book-file readers: the RTF reader and the plain-text decoding.
// Besides crashes, hangs and sanitizer reports it stops on broken promises of the readers' output:
// a lone CR or LF, a lone surrogate, a NUL or another control character in RTF text.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/opening/rtf_reader.h"
#include "core/shell/text_decoding.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

void checkLineBreaks(const QString& text) {
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r') {
            if (i + 1 >= size || text.at(i + 1).unicode() != u'\n') {
                fail("lone CR");
            }
            ++i;
        } else if (c == u'\n') {
            fail("lone LF");
        }
    }
}

void checkRtfText(const QString& text) {
    checkLineBreaks(text);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') {
            fail("control character in RTF text");
        }
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= size || !QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                fail("lone high surrogate");
            }
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            fail("lone low surrogate");
        }
    }
}

void readRtf(const QByteArray& bytes) {
    QString out = QStringLiteral("x");
    if (tomelet::rtfToPlainText(bytes, out)) {
        checkRtfText(out);
    } else if (!out.isEmpty()) {
        fail("text left after refusing the data");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    readRtf(bytes);
    // Most inputs lack the header; read them once more as the body of a document.
    readRtf(QByteArrayLiteral("{\\rtf1 ") + bytes);
    checkLineBreaks(tomelet::decodeText(bytes));
    return 0;
}
