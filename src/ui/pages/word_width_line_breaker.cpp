#include "ui/pages/word_width_line_breaker.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextLine>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "ui/pages/text_layout_line_breaker.h"

namespace tomelet {

namespace {

// QTextLayout shapes a run of one script in pieces of at most this many characters; a word cut by
// the end of a piece is not shaped as it is alone.
constexpr qsizetype kLongestShapedRun = 4096;

constexpr char16_t kLineSeparator = 0x2028;

// A length in pixels as QTextLayout keeps it, in 1/64 pixel (cut toward zero).
qint64 toFixed(qreal pixels) { return static_cast<qint64>(pixels * 64); }
// An exact multiple of 1/64 pixel (an advance read back from a layout) in 1/64 pixel.
qint32 exactFixed(qreal pixels) { return static_cast<qint32>(std::lround(pixels * 64)); }

quint32 pairKey(char16_t a, char16_t b) { return (quint32(a) << 16) | b; }

// The room a line takes in a plain text edit's document, as TextLayoutLineBreaker counts it.
qreal roomOf(const QTextLine& line) {
    const qreal leading = line.leading();
    return line.height() + (leading < 0 ? std::ceil(leading) : 0);
}

bool plainFlags(QTextOption::Flags flags) {
    // Neither changes how a paragraph without separators breaks.
    const QTextOption::Flags harmless =
        QTextOption::SuppressColors | QTextOption::AddSpaceForLineAndParagraphSeparators;
    return (flags & ~harmless) == QTextOption::Flags();
}

bool leftToRightOnly(QChar::Direction direction) {
    switch (direction) {
        case QChar::DirL:
        case QChar::DirEN:
        case QChar::DirES:
        case QChar::DirET:
        case QChar::DirCS:
        case QChar::DirWS:
        case QChar::DirON:
        case QChar::DirBN:
            return true;
        default:
            return false;
    }
}

}  // namespace

WordWidthLineBreaker::WordWidthLineBreaker(const QFont& font, qreal lineWidth, const QTextOption& option,
                                           qreal documentMargin)
    : WordWidthLineBreaker(font, lineWidth, option, documentMargin,
                           std::make_unique<TextLayoutLineBreaker>(font, lineWidth, option, documentMargin),
                           std::make_shared<Shared>()) {}

WordWidthLineBreaker::WordWidthLineBreaker(const QFont& font, qreal lineWidth, const QTextOption& option,
                                           qreal documentMargin, std::unique_ptr<LineBreaker> fallback,
                                           std::shared_ptr<Shared> shared)
    : m_font(font),
      m_option(option),
      m_lineWidth(lineWidth),
      m_documentMargin(documentMargin),
      m_fallback(std::move(fallback)),
      m_shared(std::move(shared)),
      m_emptyLineRoom(m_fallback->emptyLineRoom()) {
    // The width as a line keeps it; a width that is not a whole number of 1/64 pixel could be kept
    // otherwise than cut toward zero. A box of no width does not wrap at all.
    const qreal scaled = lineWidth * 64;
    m_enabled = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere &&
                plainFlags(option.flags()) && lineWidth > 0 && lineWidth + 2 * documentMargin > 0 &&
                lineWidth < 1e6 && scaled == std::floor(scaled) && font.letterSpacing() == 0 &&
                font.wordSpacing() == 0 && font.capitalization() == QFont::MixedCase && m_emptyLineRoom > 0;
    m_width = static_cast<qint32>(toFixed(lineWidth));
}

WordWidthLineBreaker::~WordWidthLineBreaker() { finish(); }

qreal WordWidthLineBreaker::emptyLineRoom() const { return m_emptyLineRoom; }

std::unique_ptr<LineBreaker> WordWidthLineBreaker::copy() const {
    return std::unique_ptr<LineBreaker>(new WordWidthLineBreaker(TextLayoutLineBreaker::fontOfItsOwn(m_font),
                                                                 m_lineWidth, m_option, m_documentMargin,
                                                                 m_fallback->copy(), m_shared));
}

void WordWidthLineBreaker::start(const QString& paragraph) {
    finish();
    m_open = true;
    m_fast = m_enabled && breakFromWidths(paragraph);
    if (m_fast) {
        ++m_fromWidths;
    } else {
        ++m_laidOut;
        m_fallback->start(paragraph);
    }
}

bool WordWidthLineBreaker::nextLine(BrokenLine& line) {
    if (!m_open) return false;
    if (!m_fast) return m_fallback->nextLine(line);
    if (m_nextLine >= m_lines.size()) return false;
    line.start = m_lines[m_nextLine++];
    line.room = m_emptyLineRoom;
    return true;
}

void WordWidthLineBreaker::finish() {
    if (!m_open) return;
    if (!m_fast) m_fallback->finish();
    m_open = false;
    m_lines.clear();
    m_nextLine = 0;
}

WordWidthLineBreaker::CharKind WordWidthLineBreaker::kindOf(char16_t c) {
    CharKind& kind = m_kinds[c];
    if (kind != Unknown) return kind;
    if (c == u' ') return kind = Blank;
    const QChar ch(c);
    const QChar::Script script = ch.script();
    const QChar::Category category = ch.category();
    bool plain = (script == QChar::Script_Latin || script == QChar::Script_Common) && !ch.isSurrogate() &&
                 c < 0xFFF0 && leftToRightOnly(ch.direction());
    switch (category) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            plain = false;
            break;
        case QChar::Separator_Space:
            // The no-break space belongs to its word; other blanks break otherwise than the space.
            plain = plain && c == 0xA0;
            break;
        default:
            break;
    }
    // A character the font lacks comes from a fallback font, which may make its line taller.
    if (plain) plain = m_raw.supportsCharacter(ch);
    if (!plain) return kind = Other;
    return kind = script == QChar::Script_Latin && ch.isLetter() ? Letter : Word;
}

bool WordWidthLineBreaker::breakFromWidths(const QString& paragraph) {
    const qsizetype size = paragraph.size();
    if (size == 0 || size > kLongestShapedRun) return false;
    if (!m_metrics) {
        // Loaded here, on the thread that breaks with this breaker, not where it was made.
        m_metrics = std::make_unique<QFontMetricsF>(m_font);
        m_raw = QRawFont::fromFont(m_font);
        m_kinds.assign(0x10000, Unknown);
        const qint64 least = std::min<qint64>(0, toFixed(m_metrics->minRightBearing()));
        m_mostOverhang = static_cast<qint32>(-least);
        if (!m_raw.isValid()) m_enabled = false;
    }
    if (!m_enabled) return false;

    const char16_t* text = reinterpret_cast<const char16_t*>(paragraph.constData());
    bool latin = false;
    for (qsizetype i = 0; i < size; ++i) {
        const CharKind kind = kindOf(text[i]);
        if (kind == Other) return false;
        latin = latin || kind == Letter;
    }
    // A paragraph of common signs alone is shaped as no script in particular.
    if (!latin || text[0] == u' ') return false;

    // Where the line may break, as QTextLayout finds it.
    m_attributes.resize(static_cast<size_t>(size) + 1);
    m_breaks.assign(static_cast<size_t>(size) + 1, 0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph.constData(), size, m_attributes.data(),
                               static_cast<qsizetype>(m_attributes.size()));
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < size; at = finder.toNextBoundary())
        m_breaks[static_cast<size_t>(at)] = 1;

    // The words: each runs to the next blank or break opportunity, and takes the blanks after it.
    struct Word {
        qsizetype start;
        qsizetype wordEnd;
        qsizetype end;
    };
    std::vector<Word> words;
    words.reserve(static_cast<size_t>(size / 4 + 1));
    for (qsizetype at = 0; at < size;) {
        qsizetype wordEnd = at + 1;
        while (wordEnd < size && text[wordEnd] != u' ' && !m_breaks[static_cast<size_t>(wordEnd)]) ++wordEnd;
        qsizetype end = wordEnd;
        while (end < size && text[end] == u' ') ++end;
        words.push_back({at, wordEnd, end});
        at = end;
    }

    // What is known of them; what is not is measured, once for all the breaker's copies.
    const auto view = [&](const Word& w) { return QStringView(text + w.start, w.end - w.start); };
    std::vector<WordWidth> widths(words.size());
    std::vector<char> known(words.size(), 0);
    std::vector<QStringView> unknownWords;
    std::vector<quint32> pairs;
    for (size_t i = 0; i + 1 < words.size(); ++i)
        pairs.push_back(pairKey(text[words[i].end - 1], text[words[i + 1].start]));
    for (const Word& w : words)
        if (w.wordEnd - w.start >= 2) pairs.push_back(pairKey(text[w.wordEnd - 2], text[w.wordEnd - 1]));
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    std::vector<quint32> unknownPairs;
    QHash<quint32, PairFit> pairFits;
    {
        std::shared_lock lock(m_shared->mutex);
        for (size_t i = 0; i < words.size(); ++i) {
            const QString key =
                QString::fromRawData(paragraph.constData() + words[i].start, words[i].end - words[i].start);
            const auto found = m_shared->words.constFind(key);
            if (found != m_shared->words.cend()) {
                widths[i] = *found;
                known[i] = 1;
            } else {
                unknownWords.push_back(view(words[i]));
            }
        }
        for (const quint32 pair : pairs) {
            const auto found = m_shared->pairs.constFind(pair);
            if (found != m_shared->pairs.cend())
                pairFits.insert(pair, *found);
            else
                unknownPairs.push_back(pair);
        }
    }
    if (!unknownWords.empty() || !unknownPairs.empty()) {
        std::sort(unknownWords.begin(), unknownWords.end());
        unknownWords.erase(std::unique(unknownWords.begin(), unknownWords.end()), unknownWords.end());
        measure(unknownWords, unknownPairs);
        std::shared_lock lock(m_shared->mutex);
        for (size_t i = 0; i < words.size(); ++i) {
            if (known[i]) continue;
            const QString key =
                QString::fromRawData(paragraph.constData() + words[i].start, words[i].end - words[i].start);
            widths[i] = m_shared->words.value(key);
        }
        for (const quint32 pair : unknownPairs) pairFits.insert(pair, m_shared->pairs.value(pair));
    }

    // The greedy wrap of QTextLayout, from the advances.
    m_lines.assign(1, 0);
    m_nextLine = 0;
    qint64 committed = 0;
    qint64 blanks = 0;
    bool lineEmpty = true;
    for (size_t i = 0; i < words.size(); ++i) {
        const Word& w = words[i];
        const WordWidth& width = widths[i];
        if (!width.usable || width.blanks > m_width) return false;
        if (i > 0 && !pairFits.value(pairKey(text[words[i - 1].end - 1], text[w.start])).plain) return false;
        // The overhang of the word's last glyph is that of its character unless it ends in a ligature.
        const bool overhangKnown =
            w.wordEnd - w.start < 2 ||
            pairFits.value(pairKey(text[w.wordEnd - 2], text[w.wordEnd - 1])).notLigated;
        qint64 reach = committed + blanks + width.word;
        const bool nearEdge = reach + m_mostOverhang > m_width;
        if (!lineEmpty) {
            bool fits = reach <= m_width;
            if (fits && nearEdge) {
                if (!overhangKnown) return false;
                fits = reach + width.overhang <= m_width;
            }
            if (!fits) {
                m_lines.push_back(w.start);
                committed = 0;
                blanks = 0;
                reach = width.word;
            }
        }
        // A word that stays must fit with its overhang, or the layout breaks the line anywhere (a
        // word wider than the line) or otherwise than told (a font whose largest overhang is too
        // small).
        if (reach + width.overhang > m_width || (reach + m_mostOverhang > m_width && !overhangKnown))
            return false;
        committed = reach;
        blanks = width.blanks;
        lineEmpty = false;
    }
    return true;
}

void WordWidthLineBreaker::measure(const std::vector<QStringView>& words, const std::vector<quint32>& pairs) {
    // Every word and pair on a line of its own: a line separator ends each, and each is shaped
    // alone. The leading letter makes words of common signs alone Latin text, as they are in a
    // paragraph with a Latin letter.
    struct Entry {
        qsizetype start;
        qsizetype wordLength;
        qsizetype length;
    };
    QString text;
    std::vector<Entry> entries;
    entries.reserve(words.size() + 3 * pairs.size());
    text += u'a';
    const auto add = [&](QStringView piece, qsizetype wordLength) {
        text += QChar(kLineSeparator);
        entries.push_back({text.size(), wordLength, piece.size()});
        text += piece;
    };
    for (const QStringView word : words) {
        qsizetype wordLength = word.size();
        while (wordLength > 0 && word[wordLength - 1] == u' ') --wordLength;
        add(word, wordLength);
    }
    for (const quint32 pair : pairs) {
        const QChar both[2] = {QChar(char16_t(pair >> 16)), QChar(char16_t(pair & 0xFFFF))};
        add(QStringView(both, 2), 2);
        add(QStringView(both, 1), 1);
        add(QStringView(both + 1, 1), 1);
    }
    text += QChar(kLineSeparator);

    QTextLayout layout(text, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLeadingIncluded(true);
        line.setLineWidth(1e6);
    }
    layout.endLayout();

    struct Measured {
        qint32 word = 0;
        qint32 whole = 0;
        qint32 first = 0;  // the advance up to its second character
        bool usable = false;
    };
    std::vector<Measured> measured(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const QTextLine line = layout.lineAt(static_cast<int>(i) + 1);
        if (!line.isValid() || line.textStart() != e.start) continue;
        const auto x = [&](qsizetype at) { return line.cursorToX(static_cast<int>(at)); };
        const qreal left = x(e.start);
        measured[i].word = exactFixed(x(e.start + e.wordLength) - left);
        measured[i].whole = exactFixed(x(e.start + e.length) - left);
        measured[i].first = e.wordLength > 1 ? exactFixed(x(e.start + 1) - left) : measured[i].word;
        measured[i].usable = roomOf(line) == m_emptyLineRoom;
    }

    std::unique_lock lock(m_shared->mutex);
    for (size_t i = 0; i < words.size(); ++i) {
        const Entry& e = entries[i];
        const Measured& m = measured[i];
        WordWidth width;
        width.word = m.word;
        width.blanks = m.whole - m.word;
        width.usable = m.usable && e.wordLength > 0;
        if (width.usable) {
            const QChar last = words[i][e.wordLength - 1];
            width.overhang =
                static_cast<qint32>(std::max<qint64>(0, -std::lround(m_metrics->rightBearing(last) * 64)));
        }
        m_shared->words.insert(words[i].toString(), width);
    }
    for (size_t p = 0; p < pairs.size(); ++p) {
        const Measured& both = measured[words.size() + 3 * p];
        const Measured& first = measured[words.size() + 3 * p + 1];
        const Measured& second = measured[words.size() + 3 * p + 2];
        PairFit fit;
        if (both.usable && first.usable && second.usable) {
            fit.notLigated = both.whole - both.first == second.whole;
            fit.plain = fit.notLigated && both.first == first.whole;
        }
        m_shared->pairs.insert(pairs[p], fit);
    }
}

}  // namespace tomelet
