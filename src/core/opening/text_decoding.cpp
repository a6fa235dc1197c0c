/*
 * Turns the bytes of a text into a QString, choosing the encoding from a byte order mark first,
 * then from strict UTF-8 validation, with code page 1252 as the last resort. decodeText makes that
 * choice once for the whole input and then brings its line breaks to CR LF. decodeTextLines
 * chooses again for each line, except after a UTF-16 mark, where it goes through decodeText.
 * encodeTextLines writes lines back as UTF-8 without adding a mark.
 */
#include "core/opening/text_decoding.h"

#include "core/opening/code_pages.h"

namespace tomelet {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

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
            // The low half is only looked at here, and consumed only when it completes the pair.
            // Otherwise the next turn reads that unit afresh: D83D 0041 gives U+FFFD and then A.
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
    // Each byte becomes exactly one UTF-16 unit, so the loop fills every place left uninitialized
    // here.
    QString text(size, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        out[i] = QChar(cp1252ToUnicode(static_cast<unsigned char>(data[i])));
    }
    return text;
}

}  // namespace

bool isValidUtf8(const char* data, qsizetype size) {
    qsizetype i = 0;
    while (i < size) {
        const auto lead = static_cast<unsigned char>(data[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        // The smallest value that needs this many bytes; a smaller one is an overlong form. C0 AF
        // decodes to 0x2F, below 0x80, and is refused.
        char32_t min = 0;
        char32_t value = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            min = 0x80;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            min = 0x800;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            min = 0x10000;
            value = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut short by the end is invalid, and checking first keeps the loop below
        // inside the buffer.
        if (size - i < length) {
            return false;
        }
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(data[i + k]);
            if (!isContinuation(next)) {
                return false;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
            value = (value << 6) | (next & 0x3F);
        }
        // Leads F5 to F7 pass the mask test above and are caught here, as are surrogates: ED A0 80
        // gives 0xD800.
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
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
    // Everything before the first lone CR or LF is already in order and is copied in one piece.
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
    // The loop reads through a pointer into text's own buffer, so text may be replaced only now.
    text = std::move(result);
}

QStringList decodeTextLines(const QByteArray& bytes) {
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(data[i]); };
    const bool utf16Mark = size >= 2 && ((byteAt(0) == 0xFF && byteAt(1) == 0xFE) ||
                                         (byteAt(0) == 0xFE && byteAt(1) == 0xFF));
    if (utf16Mark) {
        QStringList lines = decodeText(bytes).split(QStringLiteral("\r\n"));
        // A closing break leaves an empty last piece, which is no line: a text ending in one break
        // yields the same count as in the byte loop below.
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    qsizetype begin = size >= 3 && byteAt(0) == 0xEF && byteAt(1) == 0xBB && byteAt(2) == 0xBF ? 3 : 0;
    QStringList lines;
    const auto addLine = [&](qsizetype end) {
        const char* line = data + begin;
        const qsizetype length = end - begin;
        // One line that is not valid UTF-8 falls back alone; its neighbours are still read as
        // UTF-8.
        lines.append(isValidUtf8(line, length) ? QString::fromUtf8(line, length) : decodeCp1252(line, length));
    };
    for (qsizetype i = begin; i < size; ++i) {
        const char c = data[i];
        // CR and LF bytes never occur inside a multi-byte UTF-8 sequence, so the bytes can be cut
        // before they are decoded.
        if (c != '\r' && c != '\n') continue;
        addLine(i);
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
        begin = i + 1;
    }
    if (begin < size) addLine(size);
    return lines;
}

QByteArray encodeTextLines(const QStringList& lines) {
    QByteArray bytes;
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
    // After this mark nothing is validated: fromUtf8 replaces malformed sequences, and code page
    // 1252 is not tried.
    if (size >= 3 && byteAt(0) == 0xEF && byteAt(1) == 0xBB && byteAt(2) == 0xBF) {
        text = QString::fromUtf8(data + 3, size - 3);
    } else if (size >= 2 && byteAt(0) == 0xFF && byteAt(1) == 0xFE) {
        text = decodeUtf16(data + 2, size - 2, true);
    } else if (size >= 2 && byteAt(0) == 0xFE && byteAt(1) == 0xFF) {
        text = decodeUtf16(data + 2, size - 2, false);
    } else if (isValidUtf8(data, size)) {
        text = QString::fromUtf8(data, size);
    } else {
        text = decodeCp1252(data, size);
    }
    normaliseLineBreaks(text);
    return text;
}

}  // namespace tomelet
