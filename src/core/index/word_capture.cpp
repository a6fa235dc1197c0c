#include "core/index/word_capture.h"

#include <QChar>

#include "core/shelf/pref_lines.h"

namespace tomelet {

namespace {
bool keepsAtEnd(char32_t c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c); }
}  // namespace

QString capturedWord(const QString& selection) {
    // A soft hyphen of a hyphenated page is no part of the word.
    QString word = trimBlanks(QString(selection).remove(QChar(0x00AD)));
    qsizetype end = word.size();
    while (end > 0) {
        // The last character, a surrogate pair read as one.
        qsizetype start = end - 1;
        char32_t c = word[start].unicode();
        if (QChar::isLowSurrogate(c) && start > 0 && word[start - 1].isHighSurrogate()) {
            --start;
            c = QChar::surrogateToUcs4(word[start], word[end - 1]);
        }
        if (keepsAtEnd(c)) break;
        end = start;
    }
    word.truncate(end);
    return word;
}

}  // namespace tomelet
