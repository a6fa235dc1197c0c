#include "core/pages/line_joining.h"

#include <algorithm>
#include <array>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tomelet {

namespace {

// Widths beyond this are counted here: such a line is no wrapped line of any text.
constexpr int kWidestCounted = 1024;
constexpr int kDeepestIndentCounted = 255;
constexpr qsizetype kFewestTextLines = 8;
constexpr int kNarrowestWrap = 30;
constexpr int kWidestWrap = 200;

// Blanks that indent a line or trail after its text.
bool isBlank(char16_t c) {
    if (c > u' ' && c < 0x80) return false;
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == 0x00A0 || c == 0x3000;
}

// The first character of the East Asian wide ranges below: a line of lower units only is narrow.
constexpr char16_t kFirstWide = 0x2E80;

bool isHangul(char32_t c) { return (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7A3); }

// East Asian wide and fullwidth characters: the ranges that text uses (CJK radicals, symbols and
// punctuation, kana, ideographs of every block, Yi, Hangul syllables, fullwidth forms); any other
// character counts one column.
bool isWide(char32_t c) {
    if (c < kFirstWide) return false;
    return (c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE10 && c <= 0xFE19) || (c >= 0xFE30 && c <= 0xFE6F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// A character between which and its neighbour across a joined line break no blank goes: Chinese and
// Japanese put none between words.
bool joinsWithoutBlank(char32_t c) { return isWide(c) && !isHangul(c); }

// The bytes of one UTF-16 unit in UTF-8: a surrogate pair's four, two for each unit.
int utf8BytesOf(char16_t c) {
    if (c < 0x80) return 1;
    if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return 2;
    return 3;
}

// The columns of one UTF-16 unit: a surrogate pair counts as its character (the high unit carries it).
int columnsOf(char16_t c) {
    if (c < kFirstWide) return 1;
    if (c >= 0xDC00 && c <= 0xDFFF) return 0;
    // A high surrogate of planes 2 and 3 (CJK ideographs of the extensions).
    if (c >= 0xD800 && c <= 0xDBFF) return (c >= 0xD840 && c <= 0xD8BF) ? 2 : 1;
    return isWide(c) ? 2 : 1;
}

char32_t codePointAt(const char16_t* d, qsizetype n, qsizetype i) {
    const char16_t c = d[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && d[i + 1] >= 0xDC00 && d[i + 1] <= 0xDFFF)
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(d[i + 1]) - 0xDC00);
    return c;
}

// The character that ends just before `end`.
char32_t codePointBefore(const char16_t* d, qsizetype end) {
    const char16_t c = d[end - 1];
    if (c >= 0xDC00 && c <= 0xDFFF && end >= 2 && d[end - 2] >= 0xD800 && d[end - 2] <= 0xDBFF)
        return 0x10000 + ((char32_t(d[end - 2]) - 0xD800) << 10) + (char32_t(c) - 0xDC00);
    return c;
}

bool isClosing(char16_t c) {
    switch (c) {
        case u'"':
        case u'\'':
        case u')':
        case u']':
        case u'\u201D':  // ”
        case u'\u2019':  // ’
        case u'\u00BB':  // »
        case u'\u300D':  // 」
        case u'\u300F':  // 』
        case u'\u3011':  // 】
        case u'\u3009':  // 〉
        case u'\u300B':  // 》
        case u'\uFF09':  // ）
            return true;
        default:
            return false;
    }
}

bool endsSentence(char16_t c) {
    switch (c) {
        case u'.':
        case u'!':
        case u'?':
        case u'\u2026':  // …
        case u'\u3002':  // 。
        case u'\uFF0E':  // ．
        case u'\uFF01':  // ！
        case u'\uFF1F':  // ？
            return true;
        default:
            return false;
    }
}

bool isHyphenOrDash(char16_t c) { return c == u'-' || c == u'\u2010' || c == u'\u2011' || c == u'\u2014'; }

// Quotes that open a speech at a line's start.
bool isOpeningQuote(char16_t c) {
    return c == u'"' || c == u'\u201C' || c == u'\u00AB' || c == u'\u2018' || c == u'\u201E' ||
           c == u'\u300C' || c == u'\u300E';
}

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool isLetterOrDigit(char16_t c) {
    if (c < 0x80) return (c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z');
    return QChar(c).isLetterOrNumber();
}

// What the rule needs of one line. Offsets are 32-bit (joinWrappedLines leaves a longer text alone)
// and widths are capped, so that a book's lines take little memory.
struct Line {
    qint32 start = 0;      // its first character
    qint32 textStart = 0;  // its first character that is no blank (== textEnd when it holds none)
    qint32 textEnd = 0;    // just after its last character that is no blank
    qint32 next = 0;       // the start of the next line (after the line break); the text's end for the last
    qint16 width = 0;      // columns up to textEnd, the indent included
    qint16 indent = 0;     // columns of its leading blanks
    qint16 firstWordWidth = 0;      // columns of its first word (of its first character, in CJK text)
    qint16 bytes = 0;               // the same width as bytes of UTF-8
    bool rule = false;              // three or more characters, none a letter or digit
    bool ideographicSpace = false;  // an ideographic space between characters of its text
    bool hasText() const { return textEnd > textStart; }
};

constexpr int kWidthCap = 32767;

qint16 capped(qsizetype columns) { return static_cast<qint16>(std::min<qsizetype>(columns, kWidthCap)); }

// The first unit at or after `from` that is a control character (a line break, a tab) or at least
// kFirstWide (a wide character, a surrogate); `n` when there is none. Most lines of a book hold none
// but their line break: eight units are looked at in one step where the machine can.
qsizetype findSpecial(const char16_t* d, qsizetype from, qsizetype n) {
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi16(u' ');
    const __m128i above = _mm_set1_epi16(static_cast<short>(kFirstWide - 1));
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        // Compared as signed numbers: a unit of 0x8000 or more is negative, "below" the blank, and
        // special as it should be.
        const __m128i special = _mm_or_si128(_mm_cmplt_epi16(units, below), _mm_cmpgt_epi16(units, above));
        const int mask = _mm_movemask_epi8(special);
        if (mask != 0) return i + (__builtin_ctz(static_cast<unsigned>(mask)) / 2);
    }
#endif
    for (; i < n; ++i)
        if (d[i] < u' ' || d[i] >= kFirstWide) return i;
    return n;
}

// Fills `line` from [start, end), a line without line breaks, character by character.
void measureLine(const char16_t* d, qsizetype n, qsizetype start, qsizetype end, Line& line) {
    qsizetype i = start;
    qsizetype columns = 0;
    qsizetype bytes = 0;
    while (i < end && isBlank(d[i])) {
        bytes += utf8BytesOf(d[i]);
        columns += columnsOf(d[i++]);
    }
    line.indent = capped(columns);
    line.textStart = static_cast<qint32>(i);
    line.textEnd = static_cast<qint32>(i);
    line.width = capped(columns);
    line.bytes = capped(bytes);
    int nonBlank = 0;
    bool letter = false;
    bool spaceSeen = false;
    bool inFirstWord = true;
    qsizetype firstWord = 0;
    for (; i < end; ++i) {
        const char16_t c = d[i];
        columns += columnsOf(c);
        bytes += utf8BytesOf(c);
        if (isBlank(c)) {
            inFirstWord = false;
            if (c == 0x3000) spaceSeen = true;
            continue;
        }
        line.textEnd = static_cast<qint32>(i + 1);
        line.width = capped(columns);
        line.bytes = capped(bytes);
        if (nonBlank < 3) ++nonBlank;
        if (!letter && isLetterOrDigit(c)) letter = true;
        if (spaceSeen) line.ideographicSpace = true;
        if (inFirstWord) {
            firstWord += columnsOf(c);
            // In CJK text every character is a word.
            if (i == line.textStart && joinsWithoutBlank(codePointAt(d, n, i))) inFirstWord = false;
        }
    }
    line.firstWordWidth = capped(firstWord);
    line.rule = nonBlank >= 3 && !letter;
}

// The bytes that the units [from, to), none a surrogate, take in UTF-8 beyond one each: one more
// from U+0080 on, two from U+0800 on. Eight units in one step where the machine can.
qsizetype utf8ExtraBytes(const char16_t* d, qsizetype from, qsizetype to) {
    qsizetype extra = 0;
    qsizetype k = from;
#if defined(__SSE2__)
    // Compared as signed numbers after the top bit is flipped, which orders them as unsigned ones.
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i twoBytes = _mm_set1_epi16(static_cast<short>(0x7F ^ 0x8000));
    const __m128i threeBytes = _mm_set1_epi16(static_cast<short>(0x7FF ^ 0x8000));
    const __m128i ones = _mm_set1_epi16(1);
    const auto sum = [&](__m128i counts) {
        alignas(16) int lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_madd_epi16(counts, ones));
        return qsizetype(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
    };
    __m128i counts = _mm_setzero_si128();
    int steps = 0;
    for (; k + 8 <= to; k += 8) {
        const __m128i units = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k)), flip);
        // A true comparison is -1 in its lane.
        counts = _mm_sub_epi16(counts, _mm_cmpgt_epi16(units, twoBytes));
        counts = _mm_sub_epi16(counts, _mm_cmpgt_epi16(units, threeBytes));
        // A lane grows by 2 at most in a step: emptied before it could pass 32 767.
        if (++steps == 16000) {
            extra += sum(counts);
            counts = _mm_setzero_si128();
            steps = 0;
        }
    }
    extra += sum(counts);
#endif
    for (; k < to; ++k) extra += qsizetype(d[k] >= 0x80) + qsizetype(d[k] >= 0x800);
    return extra;
}

// The same for a line of narrow printable characters only (no tab, no control, nothing wide): each
// character one column, the blanks are blanks and no-break spaces.
void measureNarrowLine(const char16_t* d, qsizetype start, qsizetype end, Line& line) {
    const auto blank = [](char16_t c) { return c == u' ' || c == 0x00A0; };
    qsizetype i = start;
    while (i < end && blank(d[i])) ++i;
    qsizetype textEnd = end;
    while (textEnd > i && blank(d[textEnd - 1])) --textEnd;
    line.indent = capped(i - start);
    line.textStart = static_cast<qint32>(i);
    line.textEnd = static_cast<qint32>(textEnd);
    line.width = capped(textEnd - start);
    qsizetype word = i;
    while (word < textEnd && !blank(d[word])) ++word;
    line.firstWordWidth = capped(word - i);
    line.bytes = capped(textEnd - start + utf8ExtraBytes(d, start, textEnd));
    // A rule has no letter or digit: most lines show one at once.
    int nonBlank = 0;
    for (qsizetype k = i; k < textEnd; ++k) {
        if (isLetterOrDigit(d[k])) return;
        if (!blank(d[k])) ++nonBlank;
    }
    line.rule = nonBlank >= 3;
}

// The lines of `text`, which ends at or before offset 2^31 - 1.
std::vector<Line> linesOf(QStringView text) {
    std::vector<Line> lines;
    const auto* d = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    // A wrapped book has a line in every 50 to 80 characters: reserving that spares the reallocations.
    lines.reserve(static_cast<size_t>(n / 48 + 1));
    qsizetype i = 0;
    while (true) {
        Line line;
        line.start = static_cast<qint32>(i);
        const qsizetype k = findSpecial(d, i, n);
        qsizetype end = k;
        qsizetype next = -1;
        if (k == n)
            next = n;
        else if (d[k] == u'\n')
            next = k + 1;
        else if (d[k] == u'\r' && k + 1 < n && d[k + 1] == u'\n')
            next = k + 2;
        if (next >= 0) {
            measureNarrowLine(d, i, end, line);
        } else {
            // A line with a wide or control character: it ends at the next CR LF, LF or lone CR.
            end = k;
            while (end < n && d[end] != u'\n' && d[end] != u'\r') ++end;
            next = end == n ? n : (d[end] == u'\r' && end + 1 < n && d[end + 1] == u'\n') ? end + 2 : end + 1;
            measureLine(d, n, i, end, line);
        }
        line.next = static_cast<qint32>(next);
        lines.push_back(line);
        if (end == n) break;
        i = next;
    }
    return lines;
}

// How a line ends: a sentence's end (. ! ? … or their CJK forms), and whether closing quotes or
// brackets follow it.
struct SentenceEnd {
    bool ends = false;
    bool closed = false;
};

SentenceEnd sentenceEndOf(const char16_t* d, const Line& line) {
    qsizetype end = line.textEnd;
    while (end > line.textStart && isClosing(d[end - 1])) --end;
    if (end == line.textStart || !endsSentence(d[end - 1])) return {};
    return {true, end < line.textEnd};
}

// Punctuation that ends a line of running text, which no heading ends with.
bool endsRunningText(char16_t c) {
    switch (c) {
        case u',':
        case u':':
        case u';':
        case u'\u3001':  // 、
        case u'\uFF0C':  // ，
        case u'\uFF1A':  // ：
        case u'\uFF1B':  // ；
            return true;
        default:
            return endsSentence(c) || isHyphenOrDash(c);
    }
}

bool isRomanDigit(char16_t c) {
    return c == u'I' || c == u'V' || c == u'X' || c == u'L' || c == u'C' || c == u'D' || c == u'M';
}

bool hasLowercase(const char16_t* d, const Line& line) {
    return std::any_of(d + line.textStart, d + line.textEnd, [](char16_t c) { return QChar(c).isLower(); });
}

// A heading after a line of running text `before` (which ends a sentence when `sentenceBefore`): a
// short line (under 3/5 of W) that is a number or a Roman numeral alone after a sentence's end ("XIV.",
// "12"), or that does not end as running text does and is a chapter's name in capitals after a line
// that is not and does not end in a comma or the like ("CHAPTER XXII", "BOOK ONE: 1805") or a Chinese
// chapter's number ("第三回", "第十二章").
bool isHeading(const char16_t* d, const Line& before, bool sentenceBefore, const Line& line, bool shortLine) {
    if (!line.hasText() || !shortLine) return false;
    const qsizetype start = line.textStart;
    qsizetype end = line.textEnd;
    if (d[end - 1] == u'.') --end;  // a number's full stop
    if (end > start &&
        (std::all_of(d + start, d + end, isAsciiDigit) || std::all_of(d + start, d + end, isRomanDigit)))
        return sentenceBefore;
    end = line.textEnd;
    while (end > start && isClosing(d[end - 1])) --end;
    if (end == start || endsRunningText(d[end - 1])) return false;
    if (d[start] == u'\u7B2C') {  // 第, then the number and 回 or 章
        for (qsizetype i = start + 1; i < std::min(end, start + 8); ++i)
            if (d[i] == u'\u56DE' || d[i] == u'\u7AE0') return true;
        return false;
    }
    int capitals = 0;
    for (qsizetype i = start; i < end; ++i) {
        const QChar c(d[i]);
        if (c.isLower()) return false;
        if (c.isUpper()) ++capitals;
    }
    // Capitals after a comma are a name or a title within the sentence ("Sir T. Browne, V.E.").
    const char16_t last = d[before.textEnd - 1];
    return capitals >= 2 && hasLowercase(d, before) && (sentenceBefore || !endsRunningText(last));
}

// An item of a numbered list: one to three digits, a full stop or a closing bracket, a blank.
bool isListItem(const char16_t* d, const Line& line) {
    qsizetype i = line.textStart;
    while (i < line.textEnd && i - line.textStart < 3 && isAsciiDigit(d[i])) ++i;
    if (i == line.textStart || i + 2 > line.textEnd || (d[i] != u'.' && d[i] != u')')) return false;
    return isBlank(d[i + 1]);
}

// A hyphen or dash (or a run of them) right after the line's last word: "well-", "Nicholas—". A
// dash standing free after a blank ("in ——") is no part of a word and keeps its blank.
bool endsInWordHyphen(const char16_t* d, const Line& line) {
    qsizetype k = line.textEnd;
    while (k > line.textStart && isHyphenOrDash(d[k - 1])) --k;
    return k < line.textEnd && k > line.textStart && !isBlank(d[k - 1]);
}

// Rules 1 and 2: the breaks that mark paragraphs in the text itself.
bool breakMarksParagraph(const Line& line, const Line& next, int usualIndent) {
    return !line.hasText() || !next.hasText() || next.indent > usualIndent;
}

// The width 99 in 100 of `textLines` lines do not exceed, of the lines' `widths` (a count for each
// width).
int usualWidthOf(const std::vector<qsizetype>& widths, qsizetype textLines) {
    const qsizetype within = textLines - textLines / 100;
    qsizetype seen = 0;
    for (int width = 0; width <= kWidestCounted; ++width) {
        seen += widths[static_cast<size_t>(width)];
        if (seen >= within) return width;
    }
    return kWidestCounted;
}

LineWrapping wrappingOf(const std::vector<Line>& lines) {
    LineWrapping w;
    std::vector<qsizetype> widths(kWidestCounted + 1, 0);
    std::vector<qsizetype> byteWidths(kWidestCounted + 1, 0);
    std::array<qsizetype, kDeepestIndentCounted + 1> indents{};
    for (const Line& line : lines) {
        if (!line.hasText()) continue;
        ++w.textLines;
        ++widths[static_cast<size_t>(std::min<int>(line.width, kWidestCounted))];
        ++byteWidths[static_cast<size_t>(std::min<int>(line.bytes, kWidestCounted))];
        ++indents[static_cast<size_t>(std::min<int>(line.indent, kDeepestIndentCounted))];
    }
    if (w.textLines == 0) return w;
    // A wrap stops its lines at a wall, W. A program that wrapped them counting bytes of UTF-8 (as
    // some do), not characters, stops lines with letters beyond ASCII short of W in columns, and those
    // lines, counted in bytes, are no wider than the others; a wrap in columns puts many of them
    // beyond W in bytes. Where the lines are wrapped, lines beyond ASCII are common (1 in 20) and next
    // to none goes beyond W in bytes (1 in 1000 more than in columns), the text was wrapped in bytes.
    const int columns = usualWidthOf(widths, w.textLines);
    w.usualWidth = columns;
    qsizetype beyondAscii = 0, widerThanWallInBytes = 0, widerThanWall = 0;
    for (const Line& line : lines) {
        if (!line.hasText()) continue;
        beyondAscii += line.bytes > line.width;
        widerThanWallInBytes += line.bytes > columns + 1;
        widerThanWall += line.width > columns + 1;
    }
    if (columns >= kNarrowestWrap && columns <= kWidestWrap && beyondAscii * 20 >= w.textLines &&
        widerThanWallInBytes <= 2 * widerThanWall + w.textLines / 1000) {
        w.usualWidth = usualWidthOf(byteWidths, w.textLines);
        w.widthsInBytes = true;
        widths.swap(byteWidths);
    }
    w.usualIndent = static_cast<int>(std::max_element(indents.begin(), indents.end()) - indents.begin());
    if (w.textLines < kFewestTextLines || w.usualWidth < kNarrowestWrap || w.usualWidth > kWidestWrap)
        return w;
    qsizetype wide = 0;
    for (int width = 0; width <= kWidestCounted; ++width)
        if (width * 10 >= w.usualWidth * 7) wide += widths[static_cast<size_t>(width)];
    w.hardWrapped = wide * 2 >= w.textLines;
    qsizetype marked = 0;
    for (size_t k = 0; k + 1 < lines.size(); ++k)
        if (breakMarksParagraph(lines[k], lines[k + 1], w.usualIndent)) ++marked;
    w.paragraphsMarked = marked * 20 >= qsizetype(lines.size() - 1);
    return w;
}

}  // namespace

LineWrapping lineWrappingOf(QStringView text) {
    if (text.size() >= std::numeric_limits<qint32>::max()) return LineWrapping();
    return wrappingOf(linesOf(text));
}

qsizetype LineJoinMap::joinedOffset(qsizetype original) const {
    const auto after = std::upper_bound(m_joins.begin(), m_joins.end(), original,
                                        [](qsizetype x, const Join& j) { return x < j.original; });
    if (after == m_joins.begin()) return original;
    const Join& j = *(after - 1);
    if (original < j.original + j.removed) return j.joined;
    return original - (j.original + j.removed) + j.joined + j.inserted;
}

qsizetype LineJoinMap::originalOffset(qsizetype joined) const {
    const auto after = std::upper_bound(m_joins.begin(), m_joins.end(), joined,
                                        [](qsizetype y, const Join& j) { return y < j.joined; });
    if (after == m_joins.begin()) return joined;
    const Join& j = *(after - 1);
    if (joined < j.joined + j.inserted) return j.original;
    return joined - (j.joined + j.inserted) + j.original + j.removed;
}

JoinedText joinWrappedLines(const QString& text) {
    JoinedText result;
    // Offsets of the lines are 32-bit: a longer text (no book is) is left as it is.
    if (text.size() >= std::numeric_limits<qint32>::max()) {
        result.text = text;
        return result;
    }
    const std::vector<Line> lines = linesOf(text);
    result.wrapping = wrappingOf(lines);
    const LineWrapping& w = result.wrapping;
    if (!w.hardWrapped) {
        result.text = text;
        return result;
    }

    const size_t count = lines.size();

    const auto* d = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    // Widths in the measure of W.
    const auto widthOf = [&](const Line& line) -> int { return w.widthsInBytes ? line.bytes : line.width; };
    // The first word's width in bytes is counted where it is asked for: few texts are wrapped in bytes.
    const auto firstWordWidthOf = [&](const Line& line) -> int {
        if (!w.widthsInBytes) return line.firstWordWidth;
        qsizetype end = line.textStart;
        while (end < line.textEnd && !isBlank(d[end])) ++end;
        const char32_t first = codePointAt(d, n, line.textStart);
        if (end > line.textStart && joinsWithoutBlank(first))
            end = line.textStart + (first > 0xFFFF ? 2 : 1);  // in CJK text every character is a word
        qsizetype bytes = 0;
        for (qsizetype k = line.textStart; k < end; ++k) bytes += utf8BytesOf(d[k]);
        return capped(bytes);
    };
    const auto isShort = [&](const Line& line) { return widthOf(line) * 5 < w.usualWidth * 3; };
    // The rule that keeps the break after `line` (numbered as above), 0 when it is joined.
    const auto keptBy = [&](const Line& line, const Line& next) {
        if (!line.hasText() || !next.hasText()) return 1;
        if (next.indent > w.usualIndent) return 2;
        if (line.rule || next.rule) return 3;
        if (line.ideographicSpace || next.ideographicSpace) return 4;
        if (isShort(line)) return 5;
        const SentenceEnd end = sentenceEndOf(d, line);
        if (isHeading(d, line, end.ends, next, isShort(next)) ||
            (isListItem(d, next) && (end.ends || isListItem(d, line))))
            return 7;
        if (w.paragraphsMarked || !end.ends) return 0;
        // A sentence's end where the next word would have fitted: no wrap put the break there.
        const int blank = joinsWithoutBlank(codePointAt(d, n, next.textStart)) ? 0 : 1;
        // No paragraph opens with a lowercase letter ("“Is it?” | said he."): a wrap that broke
        // early at a sentence's end (as a program that balances its lines does) is no paragraph end.
        const char16_t first = d[next.textStart];
        if (widthOf(line) + blank + firstWordWidthOf(next) <= w.usualWidth && !QChar(first).isLower())
            return 6;
        // A speech closed at the line's end and another opened at the next line's start: a new speaker,
        // a new paragraph. So is a line opened by a dash, as speech is set in French and Spanish.
        if ((end.closed && isOpeningQuote(first)) || first == u'\u2014') return 6;
        // A wrap counted in bytes is a program's that takes a full stop before one blank for an
        // abbreviation's and does not break after it: a line that ends a sentence, with no quote
        // after it, ends a paragraph there.
        if (w.widthsInBytes && !end.closed && !QChar(first).isLower()) return 6;
        return 0;
    };

    QString out;
    out.reserve(n);
    std::vector<LineJoinMap::Join> joins;
    qsizetype from = 0;  // the start of what is still to be copied
    for (size_t k = 0; k + 1 < count; ++k) {
        const Line& line = lines[k];
        const Line& next = lines[k + 1];
        const int rule = keptBy(line, next);
        ++result.breaks[static_cast<size_t>(rule)];
        if (rule != 0) continue;
        out.append(QStringView(text).mid(from, line.textEnd - from));
        const bool noBlank = joinsWithoutBlank(codePointBefore(d, line.textEnd)) ||
                             joinsWithoutBlank(codePointAt(d, n, next.textStart)) ||
                             endsInWordHyphen(d, line);
        joins.push_back({line.textEnd, out.size(), next.textStart - line.textEnd, noBlank ? 0 : 1});
        if (!noBlank) out.append(u' ');
        from = next.textStart;
    }
    out.append(QStringView(text).mid(from));
    result.text = std::move(out);
    result.map = LineJoinMap(std::move(joins));
    return result;
}

}  // namespace tomelet
