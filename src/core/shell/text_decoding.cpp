#include "core/shell/text_decoding.h"

#include <QStringDecoder>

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
};

Utf8Count countUtf8(const char* data, qsizetype size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    Utf8Count count;
    for (qsizetype i = 0; i < size;) {
        const int length = utf8Sequence(bytes, i, size);
        if (length < 0) {
            ++count.badSequences;
            i -= length;
        } else {
            count.multiByteCharacters += length > 1;
            i += length;
        }
    }
    return count;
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

QString decodeText(const QByteArray& bytes) {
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

}  // namespace tomelet
