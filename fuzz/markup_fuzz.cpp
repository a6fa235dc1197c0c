// libFuzzer target for the markup-to-text conversion. The input is decoded and split into lines as a
// markup file is; each line goes through the tag removal and all of them through the whole conversion.
// Besides crashes, hangs and sanitizer reports it stops on broken promises:
// - a line's text is the line with nothing taken out but whole "<...>" runs (nothing at all is left of
//   a line holding "<!"), and it is what the plain pass-by-pass removal (remove the first tag, look
//   again) gives;
// - the conversion's lines come from the markup's lines in order, none empty, each with nothing taken
//   out but "<...>" runs and the parts of a style or script element that cross the line's ends;
// - without style or script elements the conversion is the tag removal of every line, empty ones left out.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/opening/markup_conversion.h"
#include "core/opening/text_decoding.h"
#include "core/shell/files.h"

using namespace tomelet;

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

// The removal as the passes describe it: take out the first "<" and the first ">" after it while no
// other "<" stands between them; a ">" before the first "<" ends the work; a "<" followed by another
// "<" before the next ">" is passed over.
QString removeTagsPassByPass(QString line) {
    if (line.contains(u"<!")) return QString();
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = line.indexOf(u'<', from);
        const qsizetype q = line.indexOf(u'>', from);
        if (p < 0 || q < 0 || q < p) return line;
        const qsizetype r = line.indexOf(u'<', p + 1);
        if (r < 0 || r > q) {
            line.remove(p, q - p + 1);
        } else {
            from = p + 1;
        }
    }
}

// True when `out` is `in` with nothing taken out but runs that start with "<" and end with ">"; with
// `head`, also a run from the line's start to a ">"; with `tail`, also a run from a "<" to its end.
bool onlyRunsTakenOut(const QString& in, const QString& out, bool head, bool tail) {
    const qsizetype n = in.size(), m = out.size();
    if (m > n) return false;
    if (n * (m + 1) > (1 << 20)) {
        // Too large to check whole here: at least the text must be kept in order.
        qsizetype j = 0;
        for (qsizetype i = 0; i < n && j < m; ++i) j += in[i] == out[j];
        return j == m;
    }
    // copying[j] / cutting[j]: after in[0, i), out[0, j) is made, outside / inside a run taken out.
    std::vector<char> copying(m + 1, 0), cutting(m + 1, 0), nextCopying(m + 1), nextCutting(m + 1);
    copying[0] = 1;
    cutting[0] = head;
    for (qsizetype i = 0; i < n; ++i) {
        std::fill(nextCopying.begin(), nextCopying.end(), 0);
        std::fill(nextCutting.begin(), nextCutting.end(), 0);
        const QChar c = in[i];
        for (qsizetype j = 0; j <= m; ++j) {
            if (copying[j]) {
                if (j < m && out[j] == c) nextCopying[j + 1] = 1;
                if (c == u'<') nextCutting[j] = 1;
            }
            if (cutting[j]) {
                nextCutting[j] = 1;
                if (c == u'>') nextCopying[j] = 1;
            }
        }
        copying.swap(nextCopying);
        cutting.swap(nextCutting);
    }
    return copying[m] || (tail && cutting[m]);
}

bool namesHiddenElement(const QString& line) {
    return line.contains(u"<style", Qt::CaseInsensitive) || line.contains(u"<script", Qt::CaseInsensitive);
}

void checkLine(const QString& line) {
    const QString text = removeMarkupTags(line);
    if (text != removeTagsPassByPass(line)) fail("tag removal differs from the passes");
    if (line.contains(u"<!")) {
        if (!text.isEmpty()) fail("a line with <! kept");
    } else if (!onlyRunsTakenOut(line, text, false, false)) {
        fail("tag removal took out more than whole tags");
    }
}

void checkSpans(const QStringList& lines) {
    qsizetype lastLine = 0, lastEnd = 0;
    for (const HiddenSpan& span : styleAndScriptSpans(lines)) {
        if (span.firstLine < lastLine || (span.firstLine == lastLine && span.firstColumn < lastEnd))
            fail("element spans out of order");
        if (span.lastLine < span.firstLine || span.lastLine >= lines.size())
            fail("element span past the lines");
        if (span.firstColumn < 0 || span.firstColumn >= lines[span.firstLine].size() ||
            span.endColumn > lines[span.lastLine].size())
            fail("element span past its line");
        if (lines[span.firstLine].at(span.firstColumn) != u'<') fail("element span does not start at <");
        if (span.endColumn < 1 || lines[span.lastLine].at(span.endColumn - 1) != u'>')
            fail("element span does not end at >");
        lastLine = span.lastLine;
        lastEnd = span.endColumn;
    }
}

void checkConversion(const QStringList& lines) {
    const QStringList text = markupToTextLines(lines);
    qsizetype from = 0;
    for (const QString& line : text) {
        if (line.isEmpty()) fail("an empty line in the text");
        while (from < lines.size() && !onlyRunsTakenOut(lines[from], line, true, true)) ++from;
        if (from == lines.size()) fail("a text line that comes from no markup line");
        ++from;
    }
    bool elements = false;
    for (const QString& line : lines) elements = elements || namesHiddenElement(line);
    if (!elements) {
        QStringList expected;
        for (const QString& line : lines) {
            const QString kept = removeMarkupTags(line);
            if (!kept.isEmpty()) expected.append(kept);
        }
        if (text != expected) fail("conversion without elements differs from the tag removal of each line");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = splitTextLines(decodeText(bytes));
    for (const QString& line : lines) checkLine(line);
    checkSpans(lines);
    checkConversion(lines);
    return 0;
}
