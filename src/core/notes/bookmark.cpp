/*
 * Finds, reads and replaces the bookmark line of a book preference file. bookmarkLineIndex locates
 * the line, and bookmarkNumber turns its value into a whole number by working on a string of
 * decimal digits, without floating point. For writing, withBookmark edits a copy of the lines, and
 * placeBookmark passes it to the rewrite cycle as the change to apply. No state is kept between
 * calls.
 */
#include "core/notes/bookmark.h"

#include <optional>

#include "core/shelf/pref_lines.h"
#include "core/shell/files.h"

namespace tomelet {

namespace {

const QString kBookmarkKey = QStringLiteral("Bookmark");

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A whole number of at most 16 digits from a digit string, leading digits first.
qint64 leadingDigits(const QString& digits, qsizetype count) {
    // Places past the end of the string count as zeros, so "1" with a count of 4 gives 1000. The
    // caller keeps the count to 16, which fits a qint64.
    qint64 value = 0;
    for (qsizetype i = 0; i < count; ++i)
        value = value * 10 + (i < digits.size() ? digits[i].unicode() - u'0' : 0);
    return value;
}

}  // namespace

qint64 bookmarkNumber(const QString& valueText) {
    const QString text = trimBlanks(valueText);
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    QString digits;  // the digits of the mantissa, without the point
    qsizetype intDigits = 0, fracDigits = 0;
    while (i < n && isDigit(text[i])) {
        digits += text[i++];
        ++intDigits;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            digits += text[i++];
            ++fracDigits;
        }
    }
    if (digits.isEmpty() || negative) return 0;
    // An exponent counts only when a digit follows "e" and its sign.
    qint64 exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        bool expNegative = false;
        if (j < n && (text[j] == u'+' || text[j] == u'-')) expNegative = text[j++] == u'-';
        // Saturates far beyond any bookmark, so a long run of digits cannot overflow it.
        for (; j < n && isDigit(text[j]); ++j)
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[j].unicode() - u'0');
        if (expNegative) exponent = -exponent;
    }
    // Leading zeros must go, because the number of digits left measures the magnitude below.
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits[zeros] == u'0') ++zeros;
    const QString significant = digits.mid(zeros);
    if (significant.isEmpty()) return 0;
    // The value is significant x 10^scale; it has wholeDigits digits before the point.
    const qint64 scale = exponent - fracDigits;
    // For "12.50e1" the digits are "1250", the scale is 1 - 2 = -1 and wholeDigits is 3: the value
    // is 125, and the remaining "0" does not round it up.
    const qint64 wholeDigits = qint64(significant.size()) + scale;
    // Seventeen whole digits mean at least 10^16, already above 2^53. A sixteen-digit value can
    // still exceed it, hence the clamp at the end.
    if (wholeDigits > 16) return kMaxBookmark;
    if (wholeDigits <= 0) return 1;  // between 0 and 1, rounded up
    qint64 value = leadingDigits(significant, wholeDigits);
    for (qsizetype k = wholeDigits; k < significant.size(); ++k) {
        if (significant[k] != u'0') {
            ++value;
            break;
        }
    }
    return std::min(value, kMaxBookmark);
}

qsizetype bookmarkLineIndex(const QStringList& lines) {
    const qsizetype keyLines = firstMarkerLine(lines);
    for (qsizetype i = 0; i < keyLines; ++i) {
        const auto key = keyOfLine(lines[i]);
        if (key && key->compare(kBookmarkKey, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

qint64 bookmarkValue(const QStringList& lines) {
    const qsizetype at = bookmarkLineIndex(lines);
    return at < 0 ? 0 : bookmarkNumber(keyLineValue(lines[at]));
}

QString bookmarkLine(qint64 value) {
    // The key differs from kBookmarkKey in case only, which bookmarkLineIndex ignores, so this
    // line is found again.
    return QStringLiteral("BookMark = ") + QString::number(std::clamp<qint64>(value, 0, kMaxBookmark));
}

std::optional<QStringList> withBookmark(const QStringList& lines, qint64 value) {
    QStringList out = lines;
    const qsizetype at = bookmarkLineIndex(lines);
    if (at >= 0) {
        out[at] = bookmarkLine(value);
        return out;
    }
    const qsizetype keyLines = firstMarkerLine(lines);
    // The second test matters when another marker stands earlier: with one at index 5 and "Notes:"
    // at index 7, keyLines is only 5, yet inserting would push "Notes:" to index 8.
    if (keyLines >= 7 || (lines.size() > 7 && isMarker(lines[7], kNotesStart))) return std::nullopt;
    out.insert(keyLines, bookmarkLine(value));
    return out;
}

qint64 readBookmarkFile(const QString& prfPath) {
    if (!FileIsReadable(prfPath)) return 0;
    const auto lines = readTextLines(prfPath);
    return lines ? bookmarkValue(*lines) : 0;
}

RewriteResult placeBookmark(const QString& prfPath, const QString& tempPath, qint64 value) {
    return rewriteFileLines(prfPath, tempPath,
                            [value](const QStringList& lines) -> std::optional<QStringList> {
                                return withBookmark(lines, value);
                            });
}

}  // namespace tomelet
