// libFuzzer target for the markup-to-text conversion. The input is decoded and split into lines as a
// markup file is, and the lines go through the conversion; the input is also decoded as one text's
// character references. Besides crashes, hangs and sanitizer reports it stops on broken promises:
// - the conversion is what a plain reading of the whole markup at once gives (below: every search
//   made afresh over the lines joined by line feeds, nothing remembered, no line kept apart);
// - no text line is empty or blank, and there are no more text lines than markup lines;
// - without "<" or "&" in the markup, the text is its lines that are not blank, unchanged;
// - decoding the references gives no line break, no lone surrogate where the text had none, is never
//   longer than the text, and leaves a text without "&" as it is.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/opening/markup_conversion.h"
#include "core/shell/files.h"
#include "core/shell/text_decoding.h"

using namespace tomelet;

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

bool isLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// True when the "<" at `at` of `text` opens markup: a letter, "/" and a letter, "!" or "?" after it.
bool opens(const QString& text, qsizetype at) {
    const QChar next = at + 1 < text.size() ? text[at + 1] : QChar();
    if (isLetter(next) || next == u'!' || next == u'?') return true;
    return next == u'/' && at + 2 < text.size() && isLetter(text[at + 2]);
}

// True when `text` holds the element name `name` at `at`, in any letter case, ended by a blank, a
// line feed, "/", ">" or the end.
bool nameAt(const QString& text, qsizetype at, QLatin1StringView name) {
    if (text.size() - at < name.size()) return false;
    if (QStringView(text).sliced(at, name.size()).compare(name, Qt::CaseInsensitive) != 0) return false;
    const qsizetype after = at + name.size();
    return after == text.size() || text[after] == u'>' || text[after] == u'/' || text[after].isSpace();
}

bool blank(const QString& line) {
    for (const QChar c : line)
        if (!c.isSpace()) return false;
    return true;
}

QStringList plainReading(const QStringList& lines) {
    const QString all = lines.join(u'\n');
    const qsizetype size = all.size();
    QString kept;
    // Markup from `from` to `to` goes; its line feeds stay, so that every line keeps its place.
    const auto cut = [&](qsizetype from, qsizetype to) {
        kept += QString(QStringView(all).sliced(from, to - from).count(u'\n'), u'\n');
    };
    const auto lineEnd = [&](qsizetype from) {
        const qsizetype end = all.indexOf(u'\n', from);
        return end < 0 ? size : end;
    };
    qsizetype i = 0;
    while (i < size) {
        if (all[i] != u'<') {
            kept += all[i++];
            continue;
        }
        const QStringView rest = QStringView(all).sliced(i);
        qsizetype end = -1;
        if (rest.startsWith(u"<!--")) {
            const qsizetype at = all.indexOf(u"-->", i + 2);
            end = at < 0 ? lineEnd(i) : at + 3;
        } else if (rest.startsWith(u"<![CDATA[")) {
            const qsizetype at = all.indexOf(u"]]>", i + 9);
            end = at < 0 ? lineEnd(i) : at + 3;
        } else if (rest.startsWith(u"<!")) {
            const qsizetype at = all.indexOf(u'>', i + 2);
            end = at < 0 ? lineEnd(i) : at + 1;
        } else if (opens(all, i)) {
            qsizetype j = i + 1;
            while (j < size && all[j] != u'>' && !(all[j] == u'<' && opens(all, j))) ++j;
            if (j < size && all[j] == u'>') {
                end = j + 1;
                for (const QLatin1StringView name :
                     {QLatin1StringView("style"), QLatin1StringView("script")}) {
                    if (all[j - 1] == u'/' || !nameAt(all, i + 1, name)) continue;
                    qsizetype endTag = all.indexOf(u"</", end);
                    while (endTag >= 0 && !nameAt(all, endTag + 2, name))
                        endTag = all.indexOf(u"</", endTag + 2);
                    const qsizetype close = endTag < 0 ? -1 : all.indexOf(u'>', endTag + 2 + name.size());
                    if (close >= 0) end = close + 1;
                    break;
                }
            }
        }
        if (end < 0) {
            kept += u'<';
            ++i;
        } else {
            cut(i, end);
            i = end;
        }
    }
    QStringList text;
    for (const QString& line : kept.split(u'\n')) {
        const QString decoded = decodeCharacterReferences(line);
        if (!blank(decoded)) text.append(decoded);
    }
    return text;
}

bool hasLoneSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            return true;
        }
    }
    return false;
}

void checkReferences(const QString& text) {
    const QString decoded = decodeCharacterReferences(text);
    if (decoded.contains(u'\n') && !text.contains(u'\n')) fail("a reference gave a line feed");
    if (decoded.contains(u'\r') && !text.contains(u'\r')) fail("a reference gave a carriage return");
    if (hasLoneSurrogate(decoded) && !hasLoneSurrogate(text)) fail("a reference gave a lone surrogate");
    if (decoded.size() > text.size()) fail("decoding made the text longer");
    if (!text.contains(u'&') && decoded != text) fail("a text without references changed");
}

void checkConversion(const QStringList& lines) {
    const QStringList text = markupToTextLines(lines);
    if (text.size() > lines.size()) fail("more text lines than markup lines");
    for (const QString& line : text) {
        if (blank(line)) fail("an empty or blank line in the text");
    }
    if (text != plainReading(lines)) fail("the conversion differs from the plain reading");
    bool markup = false;
    for (const QString& line : lines) markup = markup || line.contains(u'<') || line.contains(u'&');
    if (!markup) {
        QStringList expected;
        for (const QString& line : lines)
            if (!blank(line)) expected.append(line);
        if (text != expected) fail("lines without markup changed");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString decoded = decodeText(bytes);
    // Read from a file in blocks (of a size the input picks) the bytes decode alike, and in steps.
    const qsizetype most = size > 0 ? 1 + data[0] % 64 : 1;
    qsizetype at = 0;
    const TextByteSource source{[&](char* into, qsizetype room) {
                                    const qsizetype n = std::min({room, most, bytes.size() - at});
                                    std::memcpy(into, bytes.constData() + at, std::size_t(n));
                                    at += n;
                                    return n;
                                },
                                [&] {
                                    at = 0;
                                    return true;
                                }};
    if (decodeTextFrom(source) != decoded) fail("the decoding read in blocks differs");
    if (decodeTextInSteps(bytes) != decoded) fail("the decoding in one pass differs from the one in steps");
    checkReferences(decoded);
    checkConversion(splitTextLines(decoded));
    return 0;
}
