#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <QTextOption>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "core/pages/line_breaker.h"

namespace tomelet {

// Breaks paragraphs exactly as TextLayoutLineBreaker does, but without shaping every line anew: it
// measures each distinct word once (a run of text between two line-break opportunities, with the
// blanks after it), keeps its advance, and breaks the lines greedily as QTextLayout does, from the
// advances kept.
//
// QTextLayout's greedy wrap at word boundaries: a word is the text up to the next breakable blank or
// line-break opportunity; it stays on the line when the advances committed so far, the blanks before
// it and its own advance fit the line width (in 1/64 pixel), the overhang of its last glyph past its
// advance included when the sum comes within the font's largest overhang of the width. The first word
// of a line always stays; if it does not fit, the layout breaks that line anywhere instead.
//
// Only paragraphs whose lines it can be sure of take that road; every other paragraph is laid out
// by a TextLayoutLineBreaker of its own: text of other scripts than Latin (and the common signs),
// right-to-left or bidirectional text, combining marks, control and format characters (tabs, soft
// hyphens), blanks other than the plain space and the no-break space, characters the font itself
// lacks (they come from a fallback font that may make the line taller), a paragraph without a Latin
// letter, one that begins with a blank, one longer than the run QTextLayout shapes at once, a word
// that could not be measured on its own (one whose line is taller than an empty line), kerning or a
// ligature between two words in this font, and a word or run of blanks that does not fit a line.
//
// Copies made for other threads lay out in fonts of their own and share the advances of the words
// measured so far in one table read without a lock, so that each distinct word is measured about
// once in a layout. Given a run of paragraphs at once (prepare()), a breaker measures the words new
// to all of them together, in one layout.
class WordWidthLineBreaker : public LineBreaker {
public:
    // As TextLayoutLineBreaker(font, lineWidth, option, documentMargin).
    WordWidthLineBreaker(const QFont& font, qreal lineWidth, const QTextOption& option, qreal documentMargin);
    ~WordWidthLineBreaker() override;
    WordWidthLineBreaker(const WordWidthLineBreaker&) = delete;
    WordWidthLineBreaker& operator=(const WordWidthLineBreaker&) = delete;

    // Breaks every plain paragraph of `paragraphs` at once, the words none of them has met yet
    // measured together; start() then takes their lines as they come, in order.
    void prepare(QStringView paragraphs) override;
    void start(const QString& paragraph) override;
    bool nextLine(BrokenLine& line) override;
    void finish() override;
    qreal emptyLineRoom() const override;
    std::unique_ptr<LineBreaker> copy() const override;
    // Lays out in this breaker's own font, whose engines this thread has loaded.
    std::unique_ptr<LineBreaker> copyForThisThread() const override;

    // The text option the lines are broken with.
    const QTextOption& textOption() const { return m_option; }
    // Paragraphs broken from the advances kept, and those handed to QTextLayout, since this breaker
    // was made.
    qint64 paragraphsFromWidths() const { return m_fromWidths; }
    qint64 paragraphsLaidOut() const { return m_laidOut; }
    // Of the paragraphs broken from the advances, those broken by prepare().
    qint64 paragraphsPrepared() const { return m_fromPrepared; }

    // Where the lines of `text` may break, as QTextLayout finds it, for text of letters (Latin),
    // digits, blanks and plain signs: breaks[i] is set where a line may begin at i other than after a
    // blank. False for any other text, which the full rules of line breaking must judge.
    static bool plainBreaks(QStringView text, std::vector<char>& breaks);

    // Advances in 1/64 pixel, as QTextLayout keeps them.
    struct WordWidth {
        qint32 word = 0;             // the word without its blanks
        qint32 blanks = 0;           // the blanks after it
        qint32 overhang = 0;         // of its last glyph past its advance, not negative
        bool usable = false;         // measured alone as it is laid out in a paragraph
        bool lastPairPlain = false;  // its last two characters are not one ligature
    };
    struct PairFit {
        bool plain = false;       // neither kerned nor ligated: advances add up
        bool notLigated = false;  // the two are two glyphs
    };
    // The advances of words, shared by a breaker and its copies on every thread: read without a
    // lock, only ever added to (the first of two threads that add a word at once keeps its
    // advances; both measured the same). Open addressing in levels: when one is half full, a level
    // four times larger takes the new words.
    class WordTable {
    public:
        WordTable();
        ~WordTable();
        WordTable(const WordTable&) = delete;
        WordTable& operator=(const WordTable&) = delete;
        // The advances of `word` (whose hash is `hash`), null when no thread has added them. The
        // advances stay where they are as long as the table.
        const WordWidth* find(QStringView word, size_t hash) const;
        void insert(QStringView word, size_t hash, const WordWidth& width);

        // A word and its advances as the table keeps them, for a thread's cache of the words it
        // met last: whether `entry` holds `word`, and its advances.
        struct Entry;
        const Entry* findEntry(QStringView word, size_t hash) const;
        static bool holds(const Entry* entry, QStringView word, size_t hash);
        static const WordWidth& widthOf(const Entry* entry);

    private:
        struct Level;
        static const Entry* findIn(const Level& level, QStringView word, size_t hash);
        std::atomic<Level*> m_first;
    };
    // Advances measured so far, shared by a breaker and its copies. Pairs are few: a breaker looks
    // at the shared ones (behind a lock) only for pairs it has not met itself yet.
    struct Shared {
        WordTable words;
        std::mutex pairMutex;
        QHash<quint32, PairFit> pairs;
    };

private:
    WordWidthLineBreaker(const QFont& font, qreal lineWidth, const QTextOption& option, qreal documentMargin,
                         std::unique_ptr<LineBreaker> fallback, std::shared_ptr<Shared> shared,
                         bool loadInTurn);

    enum CharKind : unsigned char { Unknown, Word, Letter, Blank, Other };
    CharKind kindOf(char16_t c);
    // Loads the font's metrics on this thread the first time; false when no paragraph can be
    // broken from advances.
    bool loaded();
    // Breaks `paragraph` into m_lines from the advances kept; false when it must be laid out.
    bool breakFromWidths(const QString& paragraph);
    // Adds the words of the paragraph of `size` characters at `from` in `base` to m_paragraphWords
    // (their spans counted from `base`) and the pairs their advances depend on to m_paragraphPairs;
    // false, adding nothing, when the paragraph must be laid out.
    bool splitWords(const char16_t* base, qsizetype from, qsizetype size);
    // The advances of m_paragraphWords into m_widths, learning those this breaker does not know.
    void lookUpWords(const char16_t* base);
    // The line starts, counted from `from`, of the paragraph there whose words are m_paragraphWords
    // [firstWord, endWord), added to `lines`: Done, or LaidOut when QTextLayout must lay it out, or
    // Wanting when it needs whether the last two characters of a word near the end of a line are
    // one ligature, a pair not met yet: added to m_wantedPairs, `lines` left as it was.
    enum class Greedy { Done, LaidOut, Wanting };
    Greedy greedyBreak(const char16_t* base, qsizetype from, size_t firstWord, size_t endWord,
                       std::vector<qsizetype>& lines);
    // Learns m_wantedPairs (and empties it).
    void learnWantedPairs(const char16_t* base);
    // Where the paragraph's lines may break into m_breaks: for text of letters, digits and plain
    // signs only after its blanks, else as QTextLayout finds it.
    void findBreaks(QStringView paragraph);
    // Makes sure the advances of the words m_missingWords (of m_paragraphWords, in `text`) are in
    // the shared table and the pairs m_missingPairs in this breaker's own: the pairs from the
    // shared ones where another breaker has met them, the rest measured together and then shared.
    void learnMissing(const char16_t* text);
    // Measures `words`, each ending in a blank, side by side into `widths`; those it cannot (their
    // width's word is then negative) into `notApart`.
    void measureTogether(const std::vector<QStringView>& words, std::vector<WordWidth>& widths,
                         std::vector<QStringView>& notApart);
    // Measures `words` (and the pairs `pairs`) in one layout into `widths` and `fits`.
    void measure(const std::vector<QStringView>& words, const std::vector<quint32>& pairs,
                 std::vector<WordWidth>& widths, std::vector<PairFit>& fits);

    class PairTable {
    public:
        const PairFit* find(quint32 pair) const;
        void insert(quint32 pair, const PairFit& fit);

    private:
        struct Slot {
            quint32 pair = 0;
            bool used = false;
            PairFit fit;
        };
        std::vector<Slot> m_slots;
        size_t m_count = 0;
    };
    struct WordSpan {
        qsizetype start;
        qsizetype wordEnd;
        qsizetype end;
        size_t hash;
    };

    QFont m_font;
    QTextOption m_option;
    qreal m_lineWidth;
    qreal m_documentMargin;
    std::unique_ptr<LineBreaker> m_fallback;
    std::shared_ptr<Shared> m_shared;
    // Whether this breaker, made for another thread, loads its fonts there in turn with the other
    // copies: Qt's font database is locked while a thread loads a font, and the caller's own
    // layout, which needs it for every paragraph, would otherwise wait for many threads at once.
    bool m_loadInTurn = false;
    // Whether paragraphs may be broken from advances at all in this font, option and width.
    bool m_enabled = false;
    qint32 m_width = 0;
    qint32 m_mostOverhang = 0;
    qreal m_emptyLineRoom = 0;

    // This thread's own: the font's metrics, its own face, what each character is.
    std::unique_ptr<QFontMetricsF> m_metrics;
    QRawFont m_raw;
    std::vector<CharKind> m_kinds;
    std::vector<unsigned char> m_attributes;
    std::vector<char> m_breaks;
    // The shared table of words, and this thread's cache of the entries it found last there (by
    // their hash); this breaker's own table of pairs.
    WordTable& m_words;
    std::vector<const WordTable::Entry*> m_recentWords;
    PairTable m_pairs;
    // The advances of single characters, each measured alone once by this breaker: the pairs are
    // judged by them.
    struct SingleAdvance {
        qint32 whole = 0;
        bool usable = false;
    };
    QHash<char16_t, SingleAdvance> m_singles;

    // The words of the paragraph (or of the paragraphs prepared) and the pairs of characters their
    // advances depend on; buffers kept from one paragraph to the next.
    std::vector<WordSpan> m_paragraphWords;
    std::vector<const WordWidth*> m_widths;
    std::vector<quint32> m_paragraphPairs;
    std::vector<size_t> m_missingWords;
    std::vector<quint32> m_missingPairs;
    std::vector<QStringView> m_unknownWords;
    std::vector<quint32> m_unknownPairs;
    std::vector<quint32> m_wantedPairs;

    // Paragraphs broken by prepare(), taken by start() in order.
    struct Prepared {
        const char16_t* text = nullptr;
        qsizetype size = 0;
        size_t firstWord = 0;
        size_t endWord = 0;
        size_t firstLine = 0;
        size_t endLine = 0;
        bool fast = false;
    };
    std::vector<Prepared> m_prepared;
    std::vector<qsizetype> m_preparedLines;
    size_t m_preparedNext = 0;

    // The paragraph being broken: its lines from the advances, or laid out by the fallback.
    bool m_fast = false;
    bool m_open = false;
    std::vector<qsizetype> m_lines;
    size_t m_nextLine = 0;
    qint64 m_fromWidths = 0;
    qint64 m_laidOut = 0;
    qint64 m_fromPrepared = 0;
};

}  // namespace tomelet
