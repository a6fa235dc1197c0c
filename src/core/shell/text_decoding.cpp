#include "core/shell/text_decoding.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/shell/code_pages.h"

namespace tomelet {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// UTF-8 as text, a U+FEFF at the start included: QString::fromUtf8 takes that for a byte-order mark
// and drops it, which would cost a line or a piece of text that begins with one its first character.
QString fromUtf8(const char* data, qsizetype size) {
    if (size >= 3 && data[0] == '\xEF' && data[1] == '\xBB' && data[2] == '\xBF') {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder(QByteArrayView(data, size));
    }
    return QString::fromUtf8(data, size);
}

// UTF-16 from its bytes; a lone surrogate or an odd byte at the end becomes U+FFFD.
QString decodeUtf16(const char* data, qsizetype size, bool littleEndian) {
    QString text;
    text.reserve(size / 2 + 1);
    const auto unitAt = [&](qsizetype i) {
        const auto first = static_cast<unsigned char>(data[i]);
        const auto second = static_cast<unsigned char>(data[i + 1]);
        return static_cast<char16_t>(littleEndian ? (first | (second << 8)) : ((first << 8) | second));
    };
    qsizetype i = 0;
    while (i + 1 < size) {
        const char16_t unit = unitAt(i);
        i += 2;
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 < size && QChar::isLowSurrogate(unitAt(i))) {
                text.append(QChar(unit));
                text.append(QChar(unitAt(i)));
                i += 2;
            } else {
                text.append(QChar(kReplacement));
            }
        } else if (QChar::isLowSurrogate(unit)) {
            text.append(QChar(kReplacement));
        } else {
            text.append(QChar(unit));
        }
    }
    if (i < size) {
        text.append(QChar(kReplacement));
    }
    return text;
}

QString decodeCp1252(const char* data, qsizetype size) {
    QString text(size, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        out[i] = QChar(cp1252ToUnicode(static_cast<unsigned char>(data[i])));
    }
    return text;
}

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at bytes[i]; where there is
// none, minus the length of its maximal subpart, as Unicode defines it: a lead byte and the
// continuation bytes that could still have followed it (at least 1). So "\xE2\x82x" is one bad
// sequence of two bytes before the "x", while "\xC0\xAF" (an overlong form) and "\xED\xA0\x80" (a
// surrogate) are bad one byte at a time.
int utf8Sequence(const unsigned char* bytes, qsizetype i, qsizetype size) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
        return 1;
    }
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;   // no overlong forms
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    } else {
        return -1;
    }
    for (int k = 1; k < length; ++k) {
        if (i + k >= size) {
            return -k;
        }
        const unsigned char next = bytes[i + k];
        if (k == 1 ? (next < low || next > high) : !isContinuation(next)) {
            return -k;
        }
    }
    return length;
}

struct Utf8Count {
    qsizetype badSequences = 0;
    qsizetype multiByteCharacters = 0;
    qsizetype units = 0;       // UTF-16 units of the text read as UTF-8, each bad sequence one U+FFFD
    qsizetype loneBreaks = 0;  // lone CR and lone LF bytes: each takes one unit more as CR LF
};

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t eightBytesAt(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// True when the eight bytes of `word` are ASCII.
bool asciiWord(std::uint64_t word) { return (word & kHighBits) == 0; }

// True when one of the eight ASCII bytes of `word` is below 0x0E: it may be a CR or an LF.
bool mayHoldLineBreak(std::uint64_t word) { return ((word - kEveryByte * 0x0E) & ~word & kHighBits) != 0; }

// Whether the byte at `i` is a line break that does not read as CR LF: a CR without LF after it or
// an LF without CR before it. (CR and LF are never part of a UTF-8 sequence, good or bad.)
bool loneBreakAt(const unsigned char* bytes, qsizetype i, qsizetype size) {
    if (bytes[i] == '\r') return i + 1 >= size || bytes[i + 1] != '\n';
    if (bytes[i] == '\n') return i == 0 || bytes[i - 1] != '\r';
    return false;
}

Utf8Count countUtf8(const char* data, qsizetype size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    Utf8Count count;
    for (qsizetype i = 0; i < size;) {
        if (i + 8 <= size) {
            if (const std::uint64_t word = eightBytesAt(bytes + i); asciiWord(word)) {
                if (mayHoldLineBreak(word))
                    for (int k = 0; k < 8; ++k) count.loneBreaks += loneBreakAt(bytes, i + k, size);
                count.units += 8;
                i += 8;
                continue;
            }
        }
        const int length = utf8Sequence(bytes, i, size);
        if (length < 0) {
            ++count.badSequences;
            ++count.units;
            i -= length;
        } else {
            count.multiByteCharacters += length > 1;
            count.units += length == 4 ? 2 : 1;
            count.loneBreaks += length == 1 && loneBreakAt(bytes, i, size);
            i += length;
        }
    }
    return count;
}

// How often the decoding loops below look at `stop`: every this many bytes.
constexpr qsizetype kStopCheckBytes = qsizetype(1) << 20;

bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

// Writes CR LF for the line break at `bytes[i]` (a CR or an LF) and steps past it, and past the LF
// of a CR LF.
void writeLineBreak(const unsigned char* bytes, qsizetype& i, qsizetype size, char16_t*& out) {
    *out++ = u'\r';
    *out++ = u'\n';
    if (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n') ++i;
    ++i;
}

// Tells `beginning` the first units written into `start` once `out` is past them, and then forgets it.
void tellBeginning(const char16_t* start, const char16_t* out, const TextBeginning*& beginning) {
    if (!beginning || out - start < beginning->units) return;
    beginning->told(QString(reinterpret_cast<const QChar*>(start), beginning->units));
    beginning = nullptr;
}

// Decodes UTF-8 (each bad sequence, see utf8Sequence, as one U+FFFD; a U+FEFF kept wherever it
// stands) with every line break as CR LF into `out`: the sequences that start at `bytes[from]` up to
// `end`, of the `available` bytes there (a sequence or a CR LF may run past `end`). Gives where the
// next sequence starts, or -1 once `out` has passed `outLimit` (it writes at most 16 units past it:
// eight line breaks).
qsizetype decodeUtf8Window(const unsigned char* bytes, qsizetype available, qsizetype from, qsizetype end,
                           char16_t*& out, const char16_t* outLimit) {
    qsizetype i = from;
    while (i < end) {
        if (outLimit && out > outLimit) return -1;
        if (i + 8 <= available) {
            if (const std::uint64_t word = eightBytesAt(bytes + i); asciiWord(word)) {
                if (!mayHoldLineBreak(word)) {
                    for (int k = 0; k < 8; ++k) out[k] = bytes[i + k];
                    out += 8;
                    i += 8;
                    continue;
                }
                // The LF of a CR LF may lie past the word: then the word ends a byte later.
                for (const qsizetype wordEnd = i + 8; i < wordEnd;) {
                    if (bytes[i] == '\r' || bytes[i] == '\n') {
                        writeLineBreak(bytes, i, available, out);
                    } else {
                        *out++ = bytes[i];
                        ++i;
                    }
                }
                continue;
            }
        }
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            if (lead == '\r' || lead == '\n') {
                writeLineBreak(bytes, i, available, out);
            } else {
                *out++ = lead;
                ++i;
            }
            continue;
        }
        const int length = utf8Sequence(bytes, i, available);
        if (length < 0) {
            *out++ = kReplacement;
            i -= length;
            continue;
        }
        char32_t c = length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        for (int k = 1; k < length; ++k) c = (c << 6) | (bytes[i + k] & 0x3F);
        if (c >= 0x10000) {
            *out++ = QChar::highSurrogate(c);
            *out++ = QChar::lowSurrogate(c);
        } else {
            *out++ = static_cast<char16_t>(c);
        }
        i += length;
    }
    return i;
}

// UTF-8 as decodeUtf8Window decodes it, in one pass into `out`, which has room for `count.units +
// count.loneBreaks` units. False when `stop` turned true first. `beginning` is told the text's
// start as soon as it is written (see decodeText).
bool decodeUtf8Into(const char* data, qsizetype size, char16_t* out, const std::atomic<bool>* stop,
                    const TextBeginning* beginning) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const char16_t* const start = out;
    qsizetype i = 0;
    while (i < size) {
        tellBeginning(start, out, beginning);
        if (stopped(stop)) return false;
        i = decodeUtf8Window(bytes, size, i, std::min(size, i + kStopCheckBytes), out, nullptr);
    }
    tellBeginning(start, out, beginning);
    return true;
}

// CP1252 with every line break as CR LF, in one pass into `out`, which has room for `size +
// loneBreaks` units. False when `stop` turned true first. `beginning` as for decodeUtf8Into.
bool decodeCp1252Into(const char* data, qsizetype size, char16_t* out, const std::atomic<bool>* stop,
                      const TextBeginning* beginning) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const char16_t* const start = out;
    qsizetype i = 0;
    while (i < size) {
        tellBeginning(start, out, beginning);
        if (stopped(stop)) return false;
        const qsizetype blockEnd = std::min(size, i + kStopCheckBytes);
        while (i < blockEnd) {
            const unsigned char byte = bytes[i];
            if (byte == '\r' || byte == '\n') {
                writeLineBreak(bytes, i, size, out);
            } else {
                *out++ = cp1252ToUnicode(byte);
                ++i;
            }
        }
    }
    tellBeginning(start, out, beginning);
    return true;
}

// UTF-16 from its bytes (a lone surrogate or an odd byte at the end as U+FFFD) with every line
// break as CR LF, in one pass. Empty with `stop` turned true.
QString decodeUtf16Normalised(const char* data, qsizetype size, bool littleEndian,
                              const std::atomic<bool>* stop) {
    const auto unitAt = [&](qsizetype i) {
        const auto first = static_cast<unsigned char>(data[i]);
        const auto second = static_cast<unsigned char>(data[i + 1]);
        return static_cast<char16_t>(littleEndian ? (first | (second << 8)) : ((first << 8) | second));
    };
    // Every unit gives one (a surrogate pair two, a lone surrogate one U+FFFD), an odd byte one more;
    // CR and LF are never surrogates, so the lone ones are those of the units.
    const qsizetype units = size / 2;
    qsizetype loneBreaks = 0;
    for (qsizetype u = 0; u < units; ++u) {
        const char16_t unit = unitAt(2 * u);
        if (unit == u'\r')
            loneBreaks += u + 1 >= units || unitAt(2 * u + 2) != u'\n';
        else if (unit == u'\n')
            loneBreaks += u == 0 || unitAt(2 * u - 2) != u'\r';
    }
    if (stopped(stop)) return {};
    QString text(units + (size % 2) + loneBreaks, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    qsizetype i = 0;
    qsizetype nextCheck = 0;
    while (i + 1 < size) {
        if (i >= nextCheck) {
            if (stopped(stop)) return {};
            nextCheck = i + kStopCheckBytes;
        }
        const char16_t unit = unitAt(i);
        i += 2;
        if (unit == u'\r' || unit == u'\n') {
            *out++ = u'\r';
            *out++ = u'\n';
            if (unit == u'\r' && i + 1 < size && unitAt(i) == u'\n') i += 2;
        } else if (QChar::isHighSurrogate(unit)) {
            if (i + 1 < size && QChar::isLowSurrogate(unitAt(i))) {
                *out++ = unit;
                *out++ = unitAt(i);
                i += 2;
            } else {
                *out++ = kReplacement;
            }
        } else if (QChar::isLowSurrogate(unit)) {
            *out++ = kReplacement;
        } else {
            *out++ = unit;
        }
    }
    if (i < size) *out++ = kReplacement;
    text.resize(out - reinterpret_cast<char16_t*>(text.data()));
    return text;
}

// A text of `units` units written by `write` (into room for exactly that many). Empty when `write`
// answers false (stopped).
template <typename Write>
QString writtenText(qsizetype units, Write write) {
    QString text(units, Qt::Uninitialized);
    if (!write(reinterpret_cast<char16_t*>(text.data()))) return {};
    return text;
}

// UTF-8 with each bad sequence (see utf8Sequence) as one U+FFFD.
QString decodeUtf8Replacing(const char* data, qsizetype size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    QString text;
    text.reserve(size);
    qsizetype goodFrom = 0;
    for (qsizetype i = 0; i < size;) {
        const int length = utf8Sequence(bytes, i, size);
        if (length > 0) {
            i += length;
            continue;
        }
        text.append(fromUtf8(data + goodFrom, i - goodFrom));
        text.append(QChar(kReplacement));
        i -= length;
        goodFrom = i;
    }
    text.append(fromUtf8(data + goodFrom, size - goodFrom));
    return text;
}

// True for a text that is UTF-8 apart from a few damaged places: under one bad sequence in 10,000
// bytes, and more well-formed multi-byte characters than bad sequences (a CP1252 text has hardly
// any of those, so one accented letter in a long CP1252 text still reads as CP1252).
bool isMostlyUtf8(const Utf8Count& count, qsizetype size) {
    return count.badSequences * 10000 < size && count.multiByteCharacters > count.badSequences;
}

// UTF-16 without a byte-order mark, as far as its bytes tell: text that is mostly ASCII has a NUL in
// one byte of most units (the high byte) and hardly ever in the other. Sets `littleEndian`.
bool looksLikeUtf16(const char* data, qsizetype size, bool& littleEndian) {
    if (size < 2 || size % 2 != 0) {
        return false;
    }
    qsizetype nulFirst = 0;
    qsizetype nulSecond = 0;
    for (qsizetype i = 0; i + 1 < size; i += 2) {
        nulFirst += data[i] == 0;
        nulSecond += data[i + 1] == 0;
    }
    const qsizetype units = size / 2;
    if (nulSecond * 2 >= units && nulFirst * 10 < nulSecond) {
        littleEndian = true;
        return true;
    }
    if (nulFirst * 2 >= units && nulSecond * 10 < nulFirst) {
        littleEndian = false;
        return true;
    }
    return false;
}

}  // namespace

bool isValidUtf8(const char* data, qsizetype size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i < size;) {
        const int length = utf8Sequence(bytes, i, size);
        if (length < 0) {
            return false;
        }
        i += length;
    }
    return true;
}

void TextBytesCount::count(const char* window, qsizetype available, qsizetype offset, bool last) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(window);
    // Until the last block is in, a sequence is only counted when every byte that can bear on it is
    // there: its own (at most four) and the one after it (the LF of a CR LF).
    const qsizetype end = last ? available : available - 8;
    qsizetype i = m_counted - offset;
    while (i < end) {
#if defined(__SSE2__)
        // Sixteen ASCII bytes at a time: their units, line breaks and NULs from masks of them.
        if (i + 16 <= available && (last || i + 16 < available)) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            if (_mm_movemask_epi8(v) == 0) {
                m_units += 16;
                const unsigned controls = unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(0x0E))));
                if (controls != 0) {
                    const unsigned cr = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
                    const unsigned lf = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
                    const unsigned nul = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
                    const bool lfAfter = i + 16 < available && bytes[i + 16] == '\n';
                    const bool crBefore = i > 0 && bytes[i - 1] == '\r';
                    const unsigned lfNext = (lf >> 1) | (unsigned(lfAfter) << 15);
                    const unsigned crPrevious = ((cr << 1) | unsigned(crBefore)) & 0xFFFFu;
                    m_loneBreaks += __builtin_popcount(cr & ~lfNext) + __builtin_popcount(lf & ~crPrevious);
                    const unsigned even = ((offset + i) % 2 == 0) ? 0x5555u : 0xAAAAu;
                    m_nulEven += __builtin_popcount(nul & even);
                    m_nulOdd += __builtin_popcount(nul & ~even & 0xFFFFu);
                }
                i += 16;
                continue;
            }
        }
#endif
        // Eight ASCII bytes that hold no control below 0x0E (no CR, LF or NUL) count eight units.
        if (i + 8 <= available) {
            if (const std::uint64_t word = eightBytesAt(bytes + i);
                asciiWord(word) && !mayHoldLineBreak(word)) {
                m_units += 8;
                i += 8;
                continue;
            }
        }
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++m_units;
            if (lead == 0) ++(((offset + i) % 2 == 0) ? m_nulEven : m_nulOdd);
            m_loneBreaks += loneBreakAt(bytes, i, available);
            ++i;
            continue;
        }
        const int length = utf8Sequence(bytes, i, available);
        if (length < 0) {
            ++m_badSequences;
            ++m_units;
            i -= length;
        } else {
            ++m_multiByteCharacters;
            m_units += length == 4 ? 2 : 1;
            i += length;
        }
    }
    m_counted = offset + i;
}

void normaliseLineBreaks(QString& text) {
    // Most books already use CR LF throughout (or have no line break at all): leave those untouched.
    const qsizetype size = text.size();
    const QChar* in = text.constData();
    qsizetype firstBad = -1;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = in[i].unicode();
        if (c == u'\r') {
            if (i + 1 < size && in[i + 1].unicode() == u'\n') {
                ++i;
                continue;
            }
            firstBad = i;
            break;
        }
        if (c == u'\n') {
            firstBad = i;
            break;
        }
    }
    if (firstBad < 0) {
        return;
    }
    QString result;
    result.reserve(size + size / 8 + 2);
    result.append(in, firstBad);
    for (qsizetype i = firstBad; i < size; ++i) {
        const char16_t c = in[i].unicode();
        if (c == u'\r') {
            result.append(u"\r\n");
            if (i + 1 < size && in[i + 1].unicode() == u'\n') {
                ++i;
            }
        } else if (c == u'\n') {
            result.append(u"\r\n");
        } else {
            result.append(in[i]);
        }
    }
    text = std::move(result);
}

QStringList decodeTextLines(const QByteArray& bytes) {
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(data[i]); };
    const bool utf16Mark =
        size >= 2 && ((byteAt(0) == 0xFF && byteAt(1) == 0xFE) || (byteAt(0) == 0xFE && byteAt(1) == 0xFF));
    if (utf16Mark) {
        QString text = decodeText(bytes);
        qsizetype marks = 0;
        while (marks < text.size() && text.at(marks) == QChar(0xFEFF)) ++marks;
        QStringList lines = text.mid(marks).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    // Byte-order marks, also one repeated by a careless editor, are not text: a mark left at the start
    // would vanish at the next reading of the file written from these lines.
    qsizetype begin = 0;
    while (size - begin >= 3 && byteAt(begin) == 0xEF && byteAt(begin + 1) == 0xBB &&
           byteAt(begin + 2) == 0xBF)
        begin += 3;
    QStringList lines;
    const auto addLine = [&](qsizetype end) {
        const char* line = data + begin;
        const qsizetype length = end - begin;
        lines.append(isValidUtf8(line, length) ? fromUtf8(line, length) : decodeCp1252(line, length));
    };
    for (qsizetype i = begin; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n') continue;
        addLine(i);
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
        begin = i + 1;
    }
    if (begin < size) addLine(size);
    return lines;
}

QByteArray encodeTextLines(const QStringList& lines) {
    qsizetype size = 0;
    for (const QString& line : lines) size += line.size() + 2;
    QByteArray bytes;
    bytes.reserve(size);  // enough for ASCII lines; a whole book's text grows no more than it must
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

QString decodeTextInSteps(const QByteArray& bytes) {
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(data[i]); };
    QString text;
    if (size >= 3 && byteAt(0) == 0xEF && byteAt(1) == 0xBB && byteAt(2) == 0xBF) {
        text = fromUtf8(data + 3, size - 3);
    } else if (size >= 2 && byteAt(0) == 0xFF && byteAt(1) == 0xFE) {
        text = decodeUtf16(data + 2, size - 2, true);
    } else if (size >= 2 && byteAt(0) == 0xFE && byteAt(1) == 0xFF) {
        text = decodeUtf16(data + 2, size - 2, false);
    } else if (bool littleEndian = false; looksLikeUtf16(data, size, littleEndian)) {
        text = decodeUtf16(data, size, littleEndian);
    } else if (const Utf8Count count = countUtf8(data, size); count.badSequences == 0) {
        text = fromUtf8(data, size);
    } else if (isMostlyUtf8(count, size)) {
        text = decodeUtf8Replacing(data, size);
    } else {
        text = decodeCp1252(data, size);
    }
    normaliseLineBreaks(text);
    return text;
}

QString decodeText(const QByteArray& bytes, const std::atomic<bool>* stop, const TextBeginning* beginning) {
    TextBytesCount counted;
    return decodeText(bytes, counted, stop, beginning);
}

QString decodeText(const QByteArray& bytes, TextBytesCount& counted, const std::atomic<bool>* stop,
                   const TextBeginning* beginning) {
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(data[i]); };
    // The encoding is chosen as decodeTextInSteps chooses it; the text is then decoded with its line
    // breaks as CR LF in one pass into a string of its exact size, counted while the bytes came in.
    // Only a text longer than its beginning has one to tell.
    const auto toTell = [&](qsizetype units) {
        return beginning && beginning->told && beginning->units < units ? beginning : nullptr;
    };
    const auto utf8 = [&](qsizetype from, qsizetype units) {
        return writtenText(units, [&](char16_t* out) {
            return decodeUtf8Into(data + from, size - from, out, stop, toTell(units));
        });
    };
    const bool utf8Mark = size >= 3 && byteAt(0) == 0xEF && byteAt(1) == 0xBB && byteAt(2) == 0xBF;
    const bool utf16Mark =
        size >= 2 && ((byteAt(0) == 0xFF && byteAt(1) == 0xFE) || (byteAt(0) == 0xFE && byteAt(1) == 0xFF));
    // A UTF-16 text is counted again by units; every other needs the counts to its end.
    if (!utf16Mark) counted.count(data, size, 0, true);
    if (utf8Mark) {
        // Read from the first byte, the mark was one well-formed character of one unit, and the
        // rest was counted as it is read from behind the mark.
        if (counted.m_badSequences == 0) return utf8(3, counted.m_units - 1 + counted.m_loneBreaks);
        // Damage in a marked UTF-8 file is replaced as Qt's decoder replaces it.
        QString text = fromUtf8(data + 3, size - 3);
        normaliseLineBreaks(text);
        return text;
    }
    if (utf16Mark) return decodeUtf16Normalised(data + 2, size - 2, byteAt(0) == 0xFF, stop);
    // UTF-16 without a mark, as looksLikeUtf16 tells it: a NUL in one byte of most units and hardly
    // ever in the other.
    if (size >= 2 && size % 2 == 0) {
        const qsizetype units = size / 2;
        const qsizetype low = counted.m_nulEven;
        const qsizetype high = counted.m_nulOdd;
        if (high * 2 >= units && low * 10 < high) return decodeUtf16Normalised(data, size, true, stop);
        if (low * 2 >= units && high * 10 < low) return decodeUtf16Normalised(data, size, false, stop);
    }
    if (stopped(stop)) return {};
    const Utf8Count count{counted.m_badSequences, counted.m_multiByteCharacters, counted.m_units,
                          counted.m_loneBreaks};
    if (count.badSequences == 0 || isMostlyUtf8(count, size)) return utf8(0, count.units + count.loneBreaks);
    // CR and LF are the same bytes in CP1252, so the lone ones counted are its own.
    return writtenText(size + count.loneBreaks, [&](char16_t* out) {
        return decodeCp1252Into(data, size, out, stop, toTell(size + count.loneBreaks));
    });
}

std::optional<QString> decodeTextFrom(const TextByteSource& source, const std::atomic<bool>* stop,
                                      const TextBeginning* beginning) {
    // Bytes taken in by one read, and room kept before them for what the last block left.
    constexpr qsizetype kBlock = qsizetype(1) << 20;
    constexpr qsizetype kKept = 16;
    std::vector<char> buffer(std::size_t(kBlock + kKept));
    char* const window = buffer.data();
    // The window holds `length` bytes from byte `offset` of the text; `keepFrom` of the text on stays
    // in it for the next block. Answers how many bytes came in, -1 for a failed read.
    qsizetype offset = 0;
    qsizetype length = 0;
    const auto nextBlock = [&](qsizetype keepFrom) -> qsizetype {
        const qsizetype kept = offset + length - keepFrom;
        std::memmove(window, window + (keepFrom - offset), std::size_t(kept));
        offset = keepFrom;
        length = kept;
        const qsizetype n = source.read(window + length, kBlock);
        if (n > 0) length += n;
        return n;
    };

    // The first reading: the counts, and the first bytes (the mark).
    TextBytesCount counted;
    char first[3] = {};
    qsizetype size = 0;
    for (;;) {
        if (stopped(stop)) return std::nullopt;
        const qsizetype n = nextBlock(std::max<qsizetype>(0, counted.m_counted - 1));
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        for (qsizetype k = size; k < 3 && k < size + n; ++k) first[k] = window[k - offset];
        size += n;
        counted.count(window, length, offset, false);
    }
    counted.count(window, length, offset, true);
    const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(first[i]); };
    const bool utf8Mark = size >= 3 && byteAt(0) == 0xEF && byteAt(1) == 0xBB && byteAt(2) == 0xBF;
    const bool utf16Mark =
        size >= 2 && ((byteAt(0) == 0xFF && byteAt(1) == 0xFE) || (byteAt(0) == 0xFE && byteAt(1) == 0xFF));
    const bool utf16 = !utf16Mark && size >= 2 && size % 2 == 0 &&
                       ((counted.m_nulOdd * 2 >= size / 2 && counted.m_nulEven * 10 < counted.m_nulOdd) ||
                        (counted.m_nulEven * 2 >= size / 2 && counted.m_nulOdd * 10 < counted.m_nulEven));
    const Utf8Count count{counted.m_badSequences, counted.m_multiByteCharacters, counted.m_units,
                          counted.m_loneBreaks};
    const bool utf8 =
        !utf16Mark && !utf16 && (count.badSequences == 0 || (!utf8Mark && isMostlyUtf8(count, size)));
    if (!source.restart()) return std::nullopt;
    offset = 0;
    length = 0;
    if (!utf8) {
        // UTF-16, CP1252 and damaged marked UTF-8 are rare in books this long: read whole.
        QByteArray bytes;
        bytes.reserve(size);
        for (;;) {
            if (stopped(stop)) return std::nullopt;
            const qsizetype n = nextBlock(offset + length);
            if (n < 0) return std::nullopt;
            if (n == 0) break;
            bytes.append(window, n);
        }
        QString text = decodeText(bytes, stop, beginning);
        if (stopped(stop)) return std::nullopt;
        return text;
    }

    // The second reading: UTF-8 decoded block by block into a text of the size counted (the mark,
    // read as UTF-8, was one unit).
    const qsizetype units = count.units + count.loneBreaks - (utf8Mark ? 1 : 0);
    const TextBeginning* toTell =
        beginning && beginning->told && beginning->units < units ? beginning : nullptr;
    // Room for more units than counted: bytes that changed since cannot write past the end.
    QString text(units + 16, Qt::Uninitialized);
    char16_t* const start = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = start;
    qsizetype next = utf8Mark ? 3 : 0;  // where the next sequence starts
    for (bool last = false; !last;) {
        if (stopped(stop)) return std::nullopt;
        const qsizetype n = nextBlock(std::min(next, offset + length));
        if (n < 0) return std::nullopt;
        last = n == 0;
        const qsizetype end = last ? length : length - 8;
        if (next - offset >= end) continue;
        const qsizetype reached = decodeUtf8Window(reinterpret_cast<const unsigned char*>(window), length,
                                                   next - offset, end, out, start + units);
        if (reached < 0) break;
        next = offset + reached;
        tellBeginning(start, out, toTell);
    }
    text.resize(std::min<qsizetype>(out - start, units));
    return text;
}

}  // namespace tomelet
