/*
 * Cuts text into lines at mixed kinds of line break, trims spaces from its ends, or flattens it to
 * a single line.
 */
#include "core/shell/text_lines.h"

namespace tomelet {

QStringList splitTextLines(const QString& text, bool lastLineAfterBreak) {
    QStringList lines;
    qsizetype begin = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.mid(begin, i - begin));
        // Takes the pair as one break; otherwise "a\r\nb" would get an empty line in the middle.
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        begin = i + 1;
    }
    if (begin < n || lastLineAfterBreak) lines.append(text.mid(begin));
    return lines;
}

QString trimBlanks(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == u' ') ++b;
    while (e > b && text[e - 1] == u' ') --e;
    return text.mid(b, e - b);
}

QString oneLine(const QString& text) {
    QString out = text;
    // Pairs go first, or each would leave two blanks.
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    return out;
}

}  // namespace tomelet
