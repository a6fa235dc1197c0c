#pragma once

// Measures of a converted book against the reference text of the corpus: its words in order, its
// paragraphs, the character references left undecoded.

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "core/opening/html_entities.h"

namespace tomelet {

// The words of a text, in order, in lower case: runs of letters, marks and digits.
inline QStringList wordsOf(const QString& text) {
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (c.isLetterOrNumber() || c.isMark()) {
            word += c.toLower();
        } else if (!word.isEmpty()) {
            words.append(std::exchange(word, QString()));
        }
    }
    if (!word.isEmpty()) words.append(word);
    return words;
}

// The paragraphs of the reference text that hold words, one to a line, their white space folded to
// one blank (the converter of the reference folds it too, but not always at the ends).
inline QStringList referenceParagraphs(const QString& reference) {
    QStringList paragraphs;
    for (const QString& line : reference.split(u'\n')) {
        const QString paragraph = line.simplified();
        if (!wordsOf(paragraph).isEmpty()) paragraphs.append(paragraph);
    }
    return paragraphs;
}

// How many words of `a` are found in `b` in the same order, as a patience alignment finds them:
// the words the two have in common at their starts and ends, then the words found exactly once in
// each part of both, as many of them as keep their order, the same again between each two of those.
// A lower bound of the longest common subsequence, in about linear time.
inline qsizetype wordsInOrder(const QStringList& a, const QStringList& b) {
    struct Part {
        qsizetype a0, a1, b0, b1;
    };
    std::vector<Part> parts{{0, a.size(), 0, b.size()}};
    qsizetype found = 0;
    while (!parts.empty()) {
        Part p = parts.back();
        parts.pop_back();
        while (p.a0 < p.a1 && p.b0 < p.b1 && a[p.a0] == b[p.b0]) ++p.a0, ++p.b0, ++found;
        while (p.a0 < p.a1 && p.b0 < p.b1 && a[p.a1 - 1] == b[p.b1 - 1]) --p.a1, --p.b1, ++found;
        if (p.a0 == p.a1 || p.b0 == p.b1) continue;
        // Words found once in each side, in the order of `a`, with their places in `b`.
        QHash<QString, qsizetype> inA, inB;  // place, or -1 when found more than once
        for (qsizetype i = p.a0; i < p.a1; ++i) inA.insert(a[i], inA.contains(a[i]) ? -1 : i);
        for (qsizetype j = p.b0; j < p.b1; ++j) inB.insert(b[j], inB.contains(b[j]) ? -1 : j);
        std::vector<std::pair<qsizetype, qsizetype>> unique;
        for (qsizetype i = p.a0; i < p.a1; ++i) {
            if (inA.value(a[i]) != i) continue;
            const qsizetype j = inB.value(a[i], -1);
            if (j >= 0) unique.emplace_back(i, j);
        }
        if (unique.empty()) continue;
        // The longest run of them whose places in `b` rise (patience sorting).
        std::vector<qsizetype> tops, back(unique.size(), -1), topIndex;
        for (qsizetype k = 0; k < qsizetype(unique.size()); ++k) {
            const auto pile = std::lower_bound(tops.begin(), tops.end(), unique[k].second);
            const qsizetype at = pile - tops.begin();
            if (at > 0) back[k] = topIndex[at - 1];
            if (pile == tops.end()) {
                tops.push_back(unique[k].second);
                topIndex.push_back(k);
            } else {
                *pile = unique[k].second;
                topIndex[at] = k;
            }
        }
        std::vector<std::pair<qsizetype, qsizetype>> anchors;
        for (qsizetype k = topIndex.back(); k >= 0; k = back[k]) anchors.push_back(unique[k]);
        std::reverse(anchors.begin(), anchors.end());
        found += qsizetype(anchors.size());
        qsizetype a0 = p.a0, b0 = p.b0;
        for (const auto& [i, j] : anchors) {
            parts.push_back({a0, i, b0, j});
            a0 = i + 1;
            b0 = j + 1;
        }
        parts.push_back({a0, p.a1, b0, p.b1});
    }
    return found;
}

inline double shareFoundInOrder(const QStringList& reference, const QStringList& text) {
    return reference.isEmpty() ? 1.0 : double(wordsInOrder(reference, text)) / double(reference.size());
}

// "&name;" of a known entity or "&#123;", "&#x1F;": a reference left undecoded.
inline QString undecodedReference(const QString& line) {
    static const QRegularExpression reference(
        QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]*);"));
    for (auto it = reference.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        if (name.startsWith(u'#')) return m.captured(0);
        const QByteArray latin = name.toLatin1();
        if (findHtmlEntity(std::string_view(latin.constData(), std::size_t(latin.size()))))
            return m.captured(0);
    }
    return QString();
}

}  // namespace tomelet
