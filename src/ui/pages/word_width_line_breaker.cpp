#include "ui/pages/word_width_line_breaker.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextLine>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/pages/line_box.h"
#include "ui/pages/text_layout_line_breaker.h"

namespace tomelet {

namespace {

// QTextLayout shapes a run of one script in pieces of at most this many characters; a word cut by
// the end of a piece is not shaped as it is alone.
constexpr qsizetype kLongestShapedRun = 4096;

constexpr char16_t kLineSeparator = 0x2028;

// The words a thread keeps at hand, the most of them those it met last.
constexpr size_t kRecentWords = 4096;

// A length in pixels as QTextLayout keeps it, in 1/64 pixel (cut toward zero).
qint64 toFixed(qreal pixels) { return static_cast<qint64>(pixels * 64); }
// An exact multiple of 1/64 pixel (an advance read back from a layout) in 1/64 pixel.
qint32 exactFixed(qreal pixels) { return static_cast<qint32>(std::lround(pixels * 64)); }

quint32 pairKey(char16_t a, char16_t b) { return (quint32(a) << 16) | b; }

// A pair's place in a table: the high bits of a product, which depend on both characters.
size_t pairSlot(quint32 pair) { return static_cast<size_t>((pair * 0x9E3779B97F4A7C15ull) >> 40); }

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
                           std::make_shared<Shared>(), false) {}

WordWidthLineBreaker::WordWidthLineBreaker(const QFont& font, qreal lineWidth, const QTextOption& option,
                                           qreal documentMargin, std::unique_ptr<LineBreaker> fallback,
                                           std::shared_ptr<Shared> shared, bool loadInTurn)
    : m_font(font),
      m_option(option),
      m_lineWidth(lineWidth),
      m_documentMargin(documentMargin),
      m_fallback(std::move(fallback)),
      m_shared(std::move(shared)),
      m_loadInTurn(loadInTurn),
      m_emptyLineRoom(m_fallback->emptyLineRoom()),
      m_words(m_shared->words) {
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
                                                                 m_fallback->copy(), m_shared, true));
}

std::unique_ptr<LineBreaker> WordWidthLineBreaker::copyForThisThread() const {
    return std::unique_ptr<LineBreaker>(new WordWidthLineBreaker(
        m_font, m_lineWidth, m_option, m_documentMargin, m_fallback->copyForThisThread(), m_shared, false));
}

void WordWidthLineBreaker::start(const QString& paragraph) {
    finish();
    m_open = true;
    const char16_t* text = reinterpret_cast<const char16_t*>(paragraph.constData());
    if (m_preparedNext < m_prepared.size() && m_prepared[m_preparedNext].text == text &&
        m_prepared[m_preparedNext].size == paragraph.size()) {
        // Broken when the paragraphs were prepared.
        const Prepared& prepared = m_prepared[m_preparedNext++];
        m_fast = prepared.fast;
        if (m_fast) {
            m_lines.assign(m_preparedLines.begin() + static_cast<std::ptrdiff_t>(prepared.firstLine),
                           m_preparedLines.begin() + static_cast<std::ptrdiff_t>(prepared.endLine));
            ++m_fromPrepared;
        }
    } else {
        // Not the next of the prepared paragraphs: they are given up.
        m_prepared.clear();
        m_preparedNext = 0;
        m_fast = m_enabled && breakFromWidths(paragraph);
    }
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

namespace {

// What a character is to the plain scan of break opportunities.
enum PlainClass : unsigned char {
    NotPlain,
    Glue,   // a letter, a digit, one of , . : ; and the straight quotes: no break next to it
    Space,  // the line may break after a run of them
    NoBreakSpace,
    Exclamation,  // ! and ?: no break before; after one only before blanks, signs or quotes
    Hyphen,       // the line may break after it before a letter
};

PlainClass plainClassOf(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return Glue;
    switch (c) {
        case u',':
        case u'.':
        case u':':
        case u';':
        case u'\'':
        case u'"':
        case 0x2018:  // the curly quotes
        case 0x2019:
        case 0x201C:
        case 0x201D:
            return Glue;
        case u' ':
            return Space;
        case 0xA0:
            return NoBreakSpace;
        case u'!':
        case u'?':
            return Exclamation;
        case u'-':
            return Hyphen;
        default:
            break;
    }
    // The letters of Latin-1 and Latin Extended-A and B.
    if (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) return Glue;
    return NotPlain;
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool isQuote(char16_t c) {
    return c == u'"' || c == u'\'' || (c >= 0x2018 && c <= 0x2019) || (c >= 0x201C && c <= 0x201D);
}

bool isNumberSign(char16_t c) { return c == u',' || c == u'.' || c == u':' || c == u';'; }

bool isLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

}  // namespace

bool WordWidthLineBreaker::plainBreaks(QStringView text, std::vector<char>& breaks) {
    const qsizetype size = text.size();
    breaks.assign(static_cast<size_t>(size) + 1, 0);
    PlainClass before = NotPlain;
    char16_t lastBeforeBlanks = 0;  // the last character that is not a blank, before this one
    for (qsizetype i = 0; i < size; ++i) {
        if (i > 0 && text[i - 1] != u' ') lastBeforeBlanks = text[i - 1].unicode();
        const PlainClass kind = plainClassOf(text[i].unicode());
        switch (kind) {
            case NotPlain:
                return false;
            case Glue:
            case NoBreakSpace:
                if (before == Exclamation && !isQuote(text[i].unicode()) && !isNumberSign(text[i].unicode()))
                    return false;
                // The line may break between such a sign and a digit, though not everywhere:
                // left to the full rules.
                if (i >= 1 && isDigit(text[i].unicode()) && isNumberSign(text[i - 1].unicode())) return false;
                // Nor does it break before such a sign after blanks; and before a digit after
                // blanks only where a letter comes before them.
                if (before == Space && isNumberSign(text[i].unicode())) return false;
                if (before == Space && isDigit(text[i].unicode()) && !isLetter(lastBeforeBlanks))
                    return false;
                if (before == Hyphen) {
                    // After a hyphen the line breaks before a letter, stays together before a
                    // digit; a hyphen that begins a word is left to the full rules.
                    if (isLetter(text[i].unicode()))
                        breaks[static_cast<size_t>(i)] = 1;
                    else if (!isDigit(text[i].unicode()))
                        return false;
                }
                break;
            case Exclamation:
                if (before == Hyphen || before == Space) return false;
                break;
            case Hyphen:
                if (i == 0 || before == Space || before == NoBreakSpace || before == Exclamation)
                    return false;
                break;
            case Space:
                break;
        }
        before = kind;
    }
    return true;
}

void WordWidthLineBreaker::findBreaks(QStringView paragraph) {
    if (plainBreaks(paragraph, m_breaks)) return;
    const qsizetype size = paragraph.size();
    m_attributes.resize(static_cast<size_t>(size) + 1);
    m_breaks.assign(static_cast<size_t>(size) + 1, 0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph.constData(), size, m_attributes.data(),
                               static_cast<qsizetype>(m_attributes.size()));
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < size; at = finder.toNextBoundary())
        m_breaks[static_cast<size_t>(at)] = 1;
}

struct WordWidthLineBreaker::WordTable::Entry {
    size_t hash;
    qsizetype length;
    WordWidth width;
    char16_t* chars() { return reinterpret_cast<char16_t*>(this + 1); }
    const char16_t* chars() const { return reinterpret_cast<const char16_t*>(this + 1); }
    bool is(QStringView word, size_t wordHash) const {
        return hash == wordHash && length == word.size() &&
               std::equal(word.begin(), word.end(), reinterpret_cast<const QChar*>(chars()));
    }
};

// A cell holds an entry's address, and in the top bits (which no address of user space uses)
// the top bits of its word's hash, so that a look-up passes other words without reading them.
struct WordWidthLineBreaker::WordTable::Level {
    static constexpr int kTagShift = 48;
    static constexpr quintptr kAddressMask = (quintptr(1) << kTagShift) - 1;
    static quintptr tagOf(size_t hash) { return quintptr(quint64(hash) >> kTagShift) << kTagShift; }
    // A word's first cell: the high bits of a product, which depend on every bit of its hash.
    size_t firstCell(size_t hash) const {
        return size_t((quint64(hash) * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    }
    static Entry* entryOf(quintptr cell) { return reinterpret_cast<Entry*>(cell & kAddressMask); }

    explicit Level(size_t size) : cells(new std::atomic<quintptr>[size]), mask(size - 1) {
        for (size_t i = 0; i < size; ++i) cells[i].store(0, std::memory_order_relaxed);
    }
    std::unique_ptr<std::atomic<quintptr>[]> cells;
    const size_t mask;
    std::atomic<size_t> count{0};
    std::atomic<Level*> next{nullptr};
};

WordWidthLineBreaker::WordTable::WordTable() : m_first(new Level(size_t(1) << 16)) {}

WordWidthLineBreaker::WordTable::~WordTable() {
    for (Level* level = m_first.load(std::memory_order_acquire); level;) {
        for (size_t i = 0; i <= level->mask; ++i) {
            if (Entry* entry = Level::entryOf(level->cells[i].load(std::memory_order_relaxed))) {
                entry->~Entry();
                ::operator delete(entry);
            }
        }
        Level* next = level->next.load(std::memory_order_acquire);
        delete level;
        level = next;
    }
}

const WordWidthLineBreaker::WordTable::Entry* WordWidthLineBreaker::WordTable::findIn(const Level& level,
                                                                                      QStringView word,
                                                                                      size_t hash) {
    const quintptr tag = Level::tagOf(hash);
    for (size_t at = level.firstCell(hash);; at = (at + 1) & level.mask) {
        const quintptr cell = level.cells[at].load(std::memory_order_acquire);
        if (cell == 0) return nullptr;
        if ((cell & ~Level::kAddressMask) != tag) continue;
        const Entry* entry = Level::entryOf(cell);
        if (entry->is(word, hash)) return entry;
    }
}

const WordWidthLineBreaker::WordTable::Entry* WordWidthLineBreaker::WordTable::findEntry(QStringView word,
                                                                                         size_t hash) const {
    for (const Level* level = m_first.load(std::memory_order_acquire); level;
         level = level->next.load(std::memory_order_acquire)) {
        if (const Entry* entry = findIn(*level, word, hash)) return entry;
    }
    return nullptr;
}

const WordWidthLineBreaker::WordWidth* WordWidthLineBreaker::WordTable::find(QStringView word,
                                                                             size_t hash) const {
    const Entry* entry = findEntry(word, hash);
    return entry ? &entry->width : nullptr;
}

bool WordWidthLineBreaker::WordTable::holds(const Entry* entry, QStringView word, size_t hash) {
    return entry->is(word, hash);
}

const WordWidthLineBreaker::WordWidth& WordWidthLineBreaker::WordTable::widthOf(const Entry* entry) {
    return entry->width;
}

void WordWidthLineBreaker::WordTable::insert(QStringView word, size_t hash, const WordWidth& width) {
    // The last level takes it, unless it is half full: then the next, made by whoever first finds
    // it missing.
    Level* level = m_first.load(std::memory_order_acquire);
    while (true) {
        if (findIn(*level, word, hash)) return;
        Level* next = level->next.load(std::memory_order_acquire);
        if (next) {
            level = next;
            continue;
        }
        if (2 * (level->count.load(std::memory_order_relaxed) + 1) <= level->mask + 1) break;
        auto* grown = new Level(4 * (level->mask + 1));
        if (level->next.compare_exchange_strong(next, grown, std::memory_order_acq_rel)) {
            level = grown;
        } else {
            delete grown;
            level = next;
        }
    }
    void* memory = ::operator new(sizeof(Entry) + sizeof(char16_t) * static_cast<size_t>(word.size()));
    auto* entry = new (memory) Entry{hash, word.size(), width};
    std::copy(word.begin(), word.end(), reinterpret_cast<QChar*>(entry->chars()));
    const quintptr address = reinterpret_cast<quintptr>(entry);
    Q_ASSERT((address & ~Level::kAddressMask) == 0);
    const quintptr cell = address | Level::tagOf(hash);
    for (size_t at = level->firstCell(hash);; at = (at + 1) & level->mask) {
        quintptr seen = 0;
        if (level->cells[at].compare_exchange_strong(seen, cell, std::memory_order_acq_rel)) {
            level->count.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        if ((seen & ~Level::kAddressMask) == Level::tagOf(hash) && Level::entryOf(seen)->is(word, hash))
            break;  // another thread added it meanwhile
    }
    entry->~Entry();
    ::operator delete(entry);
}

const WordWidthLineBreaker::PairFit* WordWidthLineBreaker::PairTable::find(quint32 pair) const {
    if (m_slots.empty()) return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t at = pairSlot(pair) & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (!slot.used) return nullptr;
        if (slot.pair == pair) return &slot.fit;
    }
}

void WordWidthLineBreaker::PairTable::insert(quint32 pair, const PairFit& fit) {
    if (find(pair)) return;
    if (2 * (m_count + 1) > m_slots.size()) {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(std::max<size_t>(256, 2 * old.size()), Slot());
        m_count = 0;
        for (const Slot& slot : old)
            if (slot.used) insert(slot.pair, slot.fit);
    }
    const size_t mask = m_slots.size() - 1;
    size_t at = pairSlot(pair) & mask;
    while (m_slots[at].used) at = (at + 1) & mask;
    m_slots[at] = {pair, true, fit};
    ++m_count;
}

bool WordWidthLineBreaker::loaded() {
    if (!m_metrics) {
        // Loaded here, on the thread that breaks with this breaker, not where it was made; a copy
        // for another thread also lays a word out, so that the engines of its first layouts (and
        // its fallback's, which finds them in this thread's font cache) are loaded in its turn.
        static std::mutex turn;
        std::unique_lock lock(turn, std::defer_lock);
        if (m_loadInTurn) {
            lock.lock();
            QTextLayout layout(QStringLiteral("a"), m_font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
        }
        m_metrics = std::make_unique<QFontMetricsF>(m_font);
        m_raw = QRawFont::fromFont(m_font);
        m_kinds.assign(0x10000, Unknown);
        const qint64 least = std::min<qint64>(0, toFixed(m_metrics->minRightBearing()));
        m_mostOverhang = static_cast<qint32>(-least);
        if (!m_raw.isValid()) m_enabled = false;
    }
    return m_enabled;
}

bool WordWidthLineBreaker::splitWords(const char16_t* base, qsizetype from, qsizetype size) {
    if (size == 0 || size > kLongestShapedRun) return false;
    const char16_t* text = base + from;
    bool latin = false;
    for (qsizetype i = 0; i < size; ++i) {
        const CharKind kind = kindOf(text[i]);
        if (kind == Other) return false;
        latin = latin || kind == Letter;
    }
    // A paragraph of common signs alone is shaped as no script in particular.
    if (!latin || text[0] == u' ') return false;

    findBreaks(QStringView(text, size));

    // The words: each runs to the next blank or break opportunity, and takes the blanks after it.
    const size_t first = m_paragraphWords.size();
    for (qsizetype at = 0; at < size;) {
        qsizetype wordEnd = at + 1;
        while (wordEnd < size && text[wordEnd] != u' ' && !m_breaks[static_cast<size_t>(wordEnd)]) ++wordEnd;
        qsizetype end = wordEnd;
        while (end < size && text[end] == u' ') ++end;
        const size_t hash = qHash(QStringView(text + at, end - at));
        m_paragraphWords.push_back({from + at, from + wordEnd, from + end, hash});
        at = end;
    }
    // The pairs of characters that meet between two words (the last two of a word are learnt when
    // it comes near the end of a line).
    for (size_t i = first; i + 1 < m_paragraphWords.size(); ++i)
        m_paragraphPairs.push_back(
            pairKey(base[m_paragraphWords[i].end - 1], base[m_paragraphWords[i + 1].start]));
    return true;
}

void WordWidthLineBreaker::lookUpWords(const char16_t* base) {
    const auto view = [&](const WordSpan& w) { return QStringView(base + w.start, w.end - w.start); };
    // What this breaker does not know yet it learns, from its copies or by measuring.
    m_widths.resize(m_paragraphWords.size());
    m_missingWords.clear();
    if (m_recentWords.empty()) m_recentWords.assign(kRecentWords, nullptr);
    for (size_t i = 0; i < m_paragraphWords.size(); ++i) {
        const WordSpan& w = m_paragraphWords[i];
        const WordTable::Entry*& recent = m_recentWords[(w.hash >> 8) & (kRecentWords - 1)];
        if (!recent || !WordTable::holds(recent, view(w), w.hash)) {
            const WordTable::Entry* found = m_words.findEntry(view(w), w.hash);
            if (!found) {
                m_widths[i] = nullptr;
                m_missingWords.push_back(i);
                continue;
            }
            recent = found;
        }
        m_widths[i] = &WordTable::widthOf(recent);
    }
    m_missingPairs.clear();
    for (const quint32 pair : m_paragraphPairs)
        if (!m_pairs.find(pair)) m_missingPairs.push_back(pair);
    if (m_missingWords.empty() && m_missingPairs.empty()) return;
    learnMissing(base);
    for (const size_t i : m_missingWords)
        m_widths[i] = m_words.find(view(m_paragraphWords[i]), m_paragraphWords[i].hash);
}

bool WordWidthLineBreaker::breakFromWidths(const QString& paragraph) {
    if (!loaded()) return false;
    const char16_t* text = reinterpret_cast<const char16_t*>(paragraph.constData());
    m_paragraphWords.clear();
    m_paragraphPairs.clear();
    if (!splitWords(text, 0, paragraph.size())) return false;
    lookUpWords(text);
    m_lines.clear();
    m_nextLine = 0;
    while (true) {
        const Greedy result = greedyBreak(text, 0, 0, m_paragraphWords.size(), m_lines);
        if (result != Greedy::Wanting) return result == Greedy::Done;
        learnWantedPairs(text);
    }
}

void WordWidthLineBreaker::learnWantedPairs(const char16_t* base) {
    std::sort(m_wantedPairs.begin(), m_wantedPairs.end());
    m_wantedPairs.erase(std::unique(m_wantedPairs.begin(), m_wantedPairs.end()), m_wantedPairs.end());
    m_missingWords.clear();
    m_missingPairs.swap(m_wantedPairs);
    m_wantedPairs.clear();
    learnMissing(base);
    m_missingPairs.clear();
}

void WordWidthLineBreaker::prepare(QStringView paragraphs) {
    m_prepared.clear();
    m_preparedLines.clear();
    m_preparedNext = 0;
    if (!m_enabled || !loaded()) return;
    const char16_t* base = reinterpret_cast<const char16_t*>(paragraphs.utf16());
    const qsizetype size = paragraphs.size();
    m_paragraphWords.clear();
    m_paragraphPairs.clear();
    // Every paragraph's words first, so that those not known yet are learnt together.
    for (qsizetype at = 0; at <= size;) {
        qsizetype end = at;
        while (end < size && !isParagraphBreak(QChar(base[end]))) ++end;
        if (end > at) {
            Prepared paragraph;
            paragraph.text = base + at;
            paragraph.size = end - at;
            paragraph.firstWord = m_paragraphWords.size();
            paragraph.fast = splitWords(base, at, end - at);
            paragraph.endWord = m_paragraphWords.size();
            m_prepared.push_back(paragraph);
        }
        at = end + 1;
    }
    lookUpWords(base);
    // The paragraphs that want pairs not met yet are broken again once those have been learnt
    // together; they keep their places, their lines go after the others'.
    std::vector<size_t> wanting;
    for (size_t i = 0; i < m_prepared.size(); ++i) {
        if (m_prepared[i].fast) wanting.push_back(i);
    }
    while (!wanting.empty()) {
        std::vector<size_t> again;
        for (const size_t i : wanting) {
            Prepared& paragraph = m_prepared[i];
            paragraph.firstLine = m_preparedLines.size();
            const Greedy result = greedyBreak(base, paragraph.text - base, paragraph.firstWord,
                                              paragraph.endWord, m_preparedLines);
            if (result != Greedy::Done) m_preparedLines.resize(paragraph.firstLine);
            paragraph.fast = result == Greedy::Done;
            paragraph.endLine = m_preparedLines.size();
            if (result == Greedy::Wanting) again.push_back(i);
        }
        if (!again.empty()) learnWantedPairs(base);
        wanting.swap(again);
    }
}

WordWidthLineBreaker::Greedy WordWidthLineBreaker::greedyBreak(const char16_t* base, qsizetype from,
                                                               size_t firstWord, size_t endWord,
                                                               std::vector<qsizetype>& lines) {
    const size_t linesBefore = lines.size();
    const auto fitOf = [&](quint32 pair) { return *m_pairs.find(pair); };
    // The greedy wrap of QTextLayout, from the advances.
    lines.push_back(0);
    qint64 committed = 0;
    qint64 blanks = 0;
    bool lineEmpty = true;
    for (size_t i = firstWord; i < endWord; ++i) {
        const WordSpan& w = m_paragraphWords[i];
        const WordWidth& width = *m_widths[i];
        if (!width.usable || width.blanks > m_width) {
            lines.resize(linesBefore);
            return Greedy::LaidOut;
        }
        if (i > firstWord && !fitOf(pairKey(base[m_paragraphWords[i - 1].end - 1], base[w.start])).plain) {
            lines.resize(linesBefore);
            return Greedy::LaidOut;
        }
        // The overhang of the word's last glyph is that of its character unless it ends in a
        // ligature: asked only of a word near the end of a line, whose last pair may not have been
        // met yet.
        int overhangKnown = -1;
        bool wanting = false;
        const auto knowsOverhang = [&] {
            if (overhangKnown < 0) {
                if (w.wordEnd - w.start < 2) {
                    overhangKnown = 1;
                } else {
                    const quint32 pair = pairKey(base[w.wordEnd - 2], base[w.wordEnd - 1]);
                    if (const PairFit* fit = m_pairs.find(pair)) {
                        overhangKnown = fit->notLigated ? 1 : 0;
                    } else {
                        m_wantedPairs.push_back(pair);
                        wanting = true;
                        overhangKnown = 0;
                    }
                }
            }
            return overhangKnown == 1;
        };
        qint64 reach = committed + blanks + width.word;
        const bool nearEdge = reach + m_mostOverhang > m_width;
        if (!lineEmpty) {
            bool fits = reach <= m_width;
            if (fits && nearEdge) {
                const bool known = knowsOverhang();
                if (wanting) {
                    lines.resize(linesBefore);
                    return Greedy::Wanting;
                }
                if (!known) {
                    lines.resize(linesBefore);
                    return Greedy::LaidOut;
                }
                fits = reach + width.overhang <= m_width;
            }
            if (!fits) {
                lines.push_back(w.start - from);
                committed = 0;
                blanks = 0;
                reach = width.word;
            }
        }
        // A word that stays must fit with its overhang, or the layout breaks the line anywhere (a
        // word wider than the line) or otherwise than told (a font whose largest overhang is too
        // small).
        if (reach + width.overhang > m_width) {
            lines.resize(linesBefore);
            return Greedy::LaidOut;
        }
        if (reach + m_mostOverhang > m_width) {
            const bool known = knowsOverhang();
            if (wanting) {
                lines.resize(linesBefore);
                return Greedy::Wanting;
            }
            if (!known) {
                lines.resize(linesBefore);
                return Greedy::LaidOut;
            }
        }
        committed = reach;
        blanks = width.blanks;
        lineEmpty = false;
    }
    return Greedy::Done;
}

void WordWidthLineBreaker::learnMissing(const char16_t* text) {
    const auto view = [&](const WordSpan& w) { return QStringView(text + w.start, w.end - w.start); };
    m_unknownWords.clear();
    m_unknownPairs.clear();
    for (const size_t i : m_missingWords) {
        const WordSpan& w = m_paragraphWords[i];
        m_unknownWords.push_back(view(w));
    }
    if (!m_missingPairs.empty()) {
        std::lock_guard lock(m_shared->pairMutex);
        for (const quint32 pair : m_missingPairs) {
            const auto found = m_shared->pairs.constFind(pair);
            if (found != m_shared->pairs.cend())
                m_pairs.insert(pair, *found);
            else
                m_unknownPairs.push_back(pair);
        }
    }
    if (m_unknownWords.empty() && m_unknownPairs.empty()) return;
    std::sort(m_unknownWords.begin(), m_unknownWords.end());
    m_unknownWords.erase(std::unique(m_unknownWords.begin(), m_unknownWords.end()), m_unknownWords.end());
    std::sort(m_unknownPairs.begin(), m_unknownPairs.end());
    m_unknownPairs.erase(std::unique(m_unknownPairs.begin(), m_unknownPairs.end()), m_unknownPairs.end());
    // The pairs first: whether a blank before a word leaves its first character alone decides
    // whether the word can be measured side by side with others (quicker) or must be alone.
    std::vector<PairFit> fits;
    if (!m_unknownPairs.empty()) {
        std::vector<WordWidth> none;
        measure({}, m_unknownPairs, none, fits);
        for (size_t i = 0; i < m_unknownPairs.size(); ++i) m_pairs.insert(m_unknownPairs[i], fits[i]);
        std::lock_guard lock(m_shared->pairMutex);
        for (size_t i = 0; i < m_unknownPairs.size(); ++i) m_shared->pairs.insert(m_unknownPairs[i], fits[i]);
    }
    // Words that end in a blank and begin with a character whose advance a blank before it leaves
    // alone are measured side by side in one run, as in a paragraph; the others each alone.
    std::vector<QStringView> together, alone;
    for (const QStringView word : m_unknownWords) {
        const PairFit* afterBlank = m_pairs.find(pairKey(u' ', word.front().unicode()));
        if (word.back() == u' ' && afterBlank && afterBlank->plain)
            together.push_back(word);
        else
            alone.push_back(word);
    }
    std::vector<WordWidth> togetherWidths;
    std::vector<QStringView> notApart;
    measureTogether(together, togetherWidths, notApart);
    alone.insert(alone.end(), notApart.begin(), notApart.end());
    std::vector<WordWidth> aloneWidths;
    std::vector<PairFit> noFits;
    if (!alone.empty()) measure(alone, {}, aloneWidths, noFits);
    m_unknownWords.clear();
    std::vector<WordWidth> widths;
    for (size_t i = 0; i < together.size(); ++i) {
        if (!togetherWidths[i].usable && togetherWidths[i].word < 0) continue;  // measured alone
        m_unknownWords.push_back(together[i]);
        widths.push_back(togetherWidths[i]);
    }
    for (size_t i = 0; i < alone.size(); ++i) {
        m_unknownWords.push_back(alone[i]);
        widths.push_back(aloneWidths[i]);
    }
    for (size_t i = 0; i < m_unknownWords.size(); ++i)
        m_words.insert(m_unknownWords[i], qHash(m_unknownWords[i]), widths[i]);
}

void WordWidthLineBreaker::measureTogether(const std::vector<QStringView>& words,
                                           std::vector<WordWidth>& widths,
                                           std::vector<QStringView>& notApart) {
    // The words one after another, each ending in its blanks, as in a paragraph, in runs shorter
    // than the pieces QTextLayout shapes at once; a word of letters before each run makes it Latin
    // text and puts a blank before its first word. Each line is given as many characters as its
    // word has, so that it ends after that word's blanks where the line may break there (a word
    // that does not get a line of its own is measured alone).
    constexpr qsizetype kRun = 200;
    widths.assign(words.size(), WordWidth());
    for (size_t first = 0; first < words.size();) {
        QString text = QStringLiteral("a ");
        std::vector<qsizetype> starts;
        size_t end = first;
        while (end < words.size() && (end == first || text.size() + words[end].size() <= kRun)) {
            starts.push_back(text.size());
            text += words[end];
            ++end;
        }
        QTextLayout layout(text, m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine lead = layout.createLine();
        lead.setLeadingIncluded(true);
        lead.setNumColumns(2);
        std::vector<QTextLine> lines;
        for (size_t i = first; i < end; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLeadingIncluded(true);
            line.setNumColumns(static_cast<int>(words[i].size()));
            lines.push_back(line);
        }
        layout.endLayout();
        for (size_t i = first; i < end; ++i) {
            const size_t k = i - first;
            const qsizetype start = starts[k];
            const qsizetype length = words[i].size();
            qsizetype wordLength = length;
            while (wordLength > 0 && words[i][wordLength - 1] == u' ') --wordLength;
            WordWidth& width = widths[i];
            if (k >= lines.size() || lines[k].textStart() != start || lines[k].textLength() != length ||
                wordLength == 0) {
                width.word = -1;  // not measured here
                notApart.push_back(words[i]);
                continue;
            }
            const QTextLine& line = lines[k];
            const auto x = [&](qsizetype at) { return line.cursorToX(static_cast<int>(at)); };
            const qreal left = x(start);
            width.word = exactFixed(x(start + wordLength) - left);
            width.blanks = exactFixed(x(start + length) - left) - width.word;
            width.usable = roomOf(line) == m_emptyLineRoom;
            if (width.usable) {
                const QChar last = words[i][wordLength - 1];
                width.overhang = static_cast<qint32>(
                    std::max<qint64>(0, -std::lround(m_metrics->rightBearing(last) * 64)));
            }
        }
        first = end;
    }
}

void WordWidthLineBreaker::measure(const std::vector<QStringView>& words, const std::vector<quint32>& pairs,
                                   std::vector<WordWidth>& widths, std::vector<PairFit>& fits) {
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
    // Each pair, then each of their characters not measured yet, once.
    std::vector<char16_t> singles;
    for (const quint32 pair : pairs) {
        const QChar both[2] = {QChar(char16_t(pair >> 16)), QChar(char16_t(pair & 0xFFFF))};
        add(QStringView(both, 2), 2);
        for (const char16_t c : {char16_t(pair >> 16), char16_t(pair & 0xFFFF)})
            if (!m_singles.contains(c)) singles.push_back(c);
    }
    std::sort(singles.begin(), singles.end());
    singles.erase(std::unique(singles.begin(), singles.end()), singles.end());
    for (const char16_t& single : singles) add(QStringView(&single, 1), 1);
    const size_t firstSingle = words.size() + pairs.size();
    text += QChar(kLineSeparator);

    QTextLayout layout(text, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    // Keeps the glyphs after the layout: the advances are read from them, not shaped anew.
    layout.setCacheEnabled(true);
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
        measured[i].whole =
            e.length > e.wordLength ? exactFixed(x(e.start + e.length) - left) : measured[i].word;
        // Only a pair needs its first character's share.
        const bool pair = i >= words.size() && i < firstSingle;
        measured[i].first = pair ? exactFixed(x(e.start + 1) - left) : measured[i].word;
        measured[i].usable = roomOf(line) == m_emptyLineRoom;
    }

    widths.assign(words.size(), WordWidth());
    for (size_t i = 0; i < words.size(); ++i) {
        const Entry& e = entries[i];
        const Measured& m = measured[i];
        WordWidth& width = widths[i];
        width.word = m.word;
        width.blanks = m.whole - m.word;
        width.usable = m.usable && e.wordLength > 0;
        if (width.usable) {
            const QChar last = words[i][e.wordLength - 1];
            width.overhang =
                static_cast<qint32>(std::max<qint64>(0, -std::lround(m_metrics->rightBearing(last) * 64)));
        }
    }
    for (size_t i = 0; i < singles.size(); ++i)
        m_singles.insert(singles[i], {measured[firstSingle + i].whole, measured[firstSingle + i].usable});
    fits.assign(pairs.size(), PairFit());
    for (size_t p = 0; p < pairs.size(); ++p) {
        const Measured& both = measured[words.size() + p];
        const SingleAdvance first = m_singles.value(char16_t(pairs[p] >> 16));
        const SingleAdvance second = m_singles.value(char16_t(pairs[p] & 0xFFFF));
        PairFit& fit = fits[p];
        if (both.usable && first.usable && second.usable) {
            fit.notLigated = both.whole - both.first == second.whole;
            fit.plain = fit.notLigated && both.first == first.whole;
        }
    }
}

}  // namespace tomelet
