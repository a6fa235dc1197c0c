/*
 * Finds a query by folding it and each page's text in the same way, searching the folded units,
 * and carrying each hit back to page offsets through the origin kept for every unit. For a whole
 * book, threads claim blocks of pages from a shared counter, search them unlocked and store the
 * results under a mutex. Only the unbroken run of done blocks from the start is handed out, so
 * batches come in book order whichever thread ends first. The collected list and the steps through
 * it rely on that order.
 */
#include "core/find/book_search.h"

#include <QChar>
#include <algorithm>
#include <string_view>
#include <utility>

namespace tomelet {

namespace {

// Pages are handed to the threads in blocks of about this many characters: small enough that the
// first matches of a long book come at once, large enough that taking a block costs nothing.
constexpr qsizetype kBlockCharacters = 64 * 1024;
// Limits only the automatic choice; a thread count given by the caller may be higher.
constexpr int kMostThreads = 4;

// Needs `at` to be at least 1. A surrogate without its partner is returned as it stands.
char32_t codePointBefore(QStringView text, qsizetype at) {
    const char16_t u = text.at(at - 1).unicode();
    if (QChar::isLowSurrogate(u) && at >= 2 && QChar::isHighSurrogate(text.at(at - 2).unicode()))
        return QChar::surrogateToUcs4(text.at(at - 2).unicode(), u);
    return u;
}

char32_t codePointAt(QStringView text, qsizetype at) {
    const char16_t u = text.at(at).unicode();
    if (QChar::isHighSurrogate(u) && at + 1 < text.size() && QChar::isLowSurrogate(text.at(at + 1).unicode()))
        return QChar::surrogateToUcs4(u, text.at(at + 1).unicode());
    return u;
}

// A soft hyphen stands inside a word: "gether" is no whole word of "to" U+00AD "gether".
bool isWordCharacter(char32_t c) {
    return QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == u'_' || c == 0x00AD;
}

// Scripts written without blanks between words: every character of them is a word boundary.
bool isWrittenWithoutBlanks(char32_t c) {
    switch (QChar::script(c)) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Thai:
        case QChar::Script_Lao:
        case QChar::Script_Khmer:
        case QChar::Script_Myanmar:
        case QChar::Script_Tibetan:
            return true;
        default:
            return false;
    }
}

// No word goes on across the boundary between `outside` and `inside` (a character of the match).
bool isBoundary(char32_t outside, char32_t inside) {
    // For "cat" in "cats", "t" and "s" are both word characters, so there is no boundary; between
    // two Han characters there is one.
    if (!isWordCharacter(outside) || !isWordCharacter(inside)) return true;
    return isWrittenWithoutBlanks(outside) || isWrittenWithoutBlanks(inside);
}

}  // namespace

// For "\r\nText\r\n\r\n7" the body runs from 2 to 6. Taking the last double line break leaves
// earlier empty lines in the body.
PageBody pageBodyOf(const QString& page) {
    PageBody body{0, page.size()};
    if (page.startsWith(QLatin1String("\r\n"))) body.start = 2;
    const qsizetype footer = page.lastIndexOf(QLatin1String("\r\n\r\n"));
    if (footer >= body.start) body.end = footer;
    return body;
}

// The query is folded by m_folding, so that member must stay declared before m_query.
PageFinder::PageFinder(const QString& query, const FindOptions& options)
    : m_options(options), m_folding(options), m_query(m_folding.fold(query)) {}

bool PageFinder::isWholeWord(QStringView body, qsizetype start, qsizetype end) const {
    if (start > 0 && !isBoundary(codePointBefore(body, start), codePointAt(body, start))) return false;
    if (end < body.size() && !isBoundary(codePointAt(body, end), codePointBefore(body, end))) return false;
    return true;
}

// Writes to the finder's own buffers, so a finder must not be used by two threads at once.
void PageFinder::findIn(const QString& page, int pageNumber, std::vector<FindMatch>& out) {
    if (m_query.empty()) return;
    const PageBody range = pageBodyOf(page);
    const QStringView body = QStringView(page).mid(range.start, range.end - range.start);
    // fold() appends, so what the page before left must go first; the buffers are reused from page
    // to page.
    m_folded.clear();
    m_origin.clear();
    m_folding.fold(body, m_folded, m_origin);
    const std::u16string_view folded(m_folded);
    const size_t n = folded.size();
    const size_t m = m_query.size();
    size_t from = 0;
    while (true) {
        const size_t f = folded.find(m_query, from);
        if (f == std::u16string_view::npos) break;
        // With diacritics kept, both sides are compared decomposed: a match may not end between a
        // letter and its mark ("cafe" is not found in "café").
        if (!m_options.ignoreDiacritics && f + m < n && QChar::isMark(char32_t(folded[f + m]))) {
            from = f + 1;
            continue;
        }
        const qsizetype start = m_origin[f];
        // The match ends where the next character of the text starts, so that marks left out after
        // its last letter are part of it.
        size_t j = f + m;
        while (j < n && m_origin[j] == m_origin[f + m - 1]) ++j;
        // With marks ignored, "cafe" U+0301 "s" folds to "cafes" with origins 0, 1, 2, 3, 5. A
        // match of "cafe" then ends at 5 and covers the mark at 4.
        const qsizetype end = j < n ? m_origin[j] : body.size();
        if (m_options.wholeWords && !isWholeWord(body, start, end)) {
            // Goes on by one unit, not by the query's length, as a good match may overlap the
            // rejected one: for the whole words "a a" in "xa a a", the place at 1 fails but the
            // one at 3 holds.
            from = f + 1;
            continue;
        }
        // Going on behind the match keeps matches from overlapping: "aa" is found in "aaaa" at 0
        // and 2.
        from = f + m;

        FindMatch match;
        match.page = pageNumber;
        // `start` counts from the body, so the leading line break is added back.
        match.start = range.start + start;
        match.length = end - start;

        // The context: up to kContextSide characters each side, cut after white space where there
        // is some, never inside a surrogate pair.
        qsizetype left = std::max<qsizetype>(0, start - kContextSide);
        const bool cutLeft = left > 0;
        if (cutLeft) {
            // For a match at 100, `left` begins at 60; with the first white space at 63 it moves
            // to 64. Without white space before the match the cut stays at 60.
            for (qsizetype k = left; k < start; ++k)
                if (body.at(k).isSpace()) {
                    left = k + 1;
                    break;
                }
            if (left < start && body.at(left).isLowSurrogate()) ++left;
        }
        qsizetype right = std::min(body.size(), end + kContextSide);
        const bool cutRight = right < body.size();
        if (cutRight) {
            // Looks backwards from the cut, so as to lose no more than the last, possibly broken
            // word.
            for (qsizetype k = right - 1; k > end; --k)
                if (body.at(k).isSpace()) {
                    right = k;
                    break;
                }
            if (right > end && body.at(right - 1).isHighSurrogate()) --right;
        }
        QString context;
        context.reserve(right - left + 4);
        if (cutLeft) context += QChar(0x2026);
        qsizetype contextStart = -1;
        qsizetype contextEnd = -1;
        bool lastSpace = true;  // no space at the start
        for (qsizetype k = left; k < right; ++k) {
            // Taken from the context as built so far, since the ellipsis and shortened white space
            // shift offsets: with `left` at 64, `start` at 100 and no white space shortened, it is
            // 37.
            if (k == start) contextStart = context.size();
            if (k == end) contextEnd = context.size();
            const QChar c = body.at(k);
            if (c.isSpace()) {
                if (!lastSpace) context += QLatin1Char(' ');
                lastSpace = true;
            } else {
                context += c;
                lastSpace = false;
            }
        }
        if (contextStart < 0) contextStart = context.size();
        // A match reaching the end of the body ends the loop before `k` equals `end`, so its end
        // is set here.
        if (contextEnd < 0) contextEnd = context.size();
        while (context.size() > contextEnd && context.back().isSpace()) context.chop(1);
        if (cutRight) context += QChar(0x2026);
        match.context = std::move(context);
        match.contextStart = contextStart;
        match.contextLength = contextEnd - contextStart;
        out.push_back(std::move(match));
    }
}

BookSearch::BookSearch(std::vector<QString> pages, const QString& query, const FindOptions& options,
                       quint64 generation, int threads)
    : m_pages(std::move(pages)), m_query(query), m_options(options), m_generation(generation) {
    // A query with nothing to look for makes no blocks, and the search then counts as finished
    // from the outset.
    if (PageFinder(m_query, m_options).isValid()) {
        qsizetype size = 0;
        for (size_t i = 0; i < m_pages.size(); ++i) {
            // A block is closed once it has reached the size, so pages are never split: with pages
            // of 30000 characters, each full block takes three.
            if (m_blocks.empty() || size >= kBlockCharacters) {
                if (!m_blocks.empty()) m_blocks.back().endPage = int(i);
                // The end page is provisional; it is set when the next block opens, or after the
                // loop for the last one.
                m_blocks.push_back(Block{int(i), int(i), {}, false});
                size = 0;
            }
            size += m_pages[i].size();
        }
        if (!m_blocks.empty()) m_blocks.back().endPage = int(m_pages.size());
    }
    const int hardware = int(std::max(1u, std::thread::hardware_concurrency()));
    m_threadCount = threads > 0 ? threads : std::min(kMostThreads, hardware);
    // More threads than blocks would find no work: eight cores and two blocks give two threads.
    // The count is at least one even without blocks.
    m_threadCount = std::max(1, std::min<int>(m_threadCount, int(m_blocks.size())));
}

// The threads use this object, so they must be joined before its members go. It must not be
// destroyed on a search thread, as from the ready callback, since a thread cannot join itself.
BookSearch::~BookSearch() {
    cancel();
    wait();
}

void BookSearch::start() {
    if (!m_threads.empty()) return;
    // Without blocks no thread is started, and the callback runs on the calling thread.
    if (m_blocks.empty()) {
        if (m_ready) m_ready();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_running = m_threadCount;
    }
    for (int i = 0; i < m_threadCount; ++i) m_threads.emplace_back([this] { work(); });
}

// The flag is never reset, so a cancelled search cannot be started afresh.
void BookSearch::cancel() { m_cancel.store(true); }

void BookSearch::wait() {
    for (std::thread& t : m_threads)
        if (t.joinable()) t.join();
}

bool BookSearch::finished() const {
    std::lock_guard lock(m_mutex);
    return m_readyBlocks == m_blocks.size();
}

void BookSearch::work() {
    // Each thread has its own finder because of the buffers in it.
    PageFinder finder(m_query, m_options);
    while (!m_cancel.load(std::memory_order_relaxed)) {
        // Each thread gets a different index, so no block is searched twice. The list of blocks
        // does not change after the constructor, which keeps the reference below valid.
        const size_t b = m_nextBlock.fetch_add(1);
        if (b >= m_blocks.size()) break;
        Block& block = m_blocks[b];
        std::vector<FindMatch> found;
        bool whole = true;
        for (int p = block.firstPage; p < block.endPage; ++p) {
            if (m_cancel.load(std::memory_order_relaxed)) {
                // A block searched in part is not stored, as its missing matches could not be told
                // from pages without any.
                whole = false;
                break;
            }
            finder.findIn(m_pages[size_t(p)], p + 1, found);
        }
        if (!whole) break;
        bool advanced = false;
        {
            std::lock_guard lock(m_mutex);
            block.matches = std::move(found);
            block.done = true;
            // If block 1 is done before block 0, nothing advances yet; when block 0 is done, the
            // count goes from 0 to 2 and both can be taken.
            while (m_readyBlocks < m_blocks.size() && m_blocks[m_readyBlocks].done) {
                ++m_readyBlocks;
                advanced = true;
            }
        }
        // Called with the mutex released, since the callback may call takeNew(), which locks it.
        if (advanced && m_ready && !m_cancel.load()) m_ready();
    }
    std::lock_guard lock(m_mutex);
    --m_running;
}

FindBatch BookSearch::takeNew() {
    FindBatch batch;
    batch.generation = m_generation;
    std::lock_guard lock(m_mutex);
    // After a cancel the batch is empty and not marked finished, even if matches were waiting.
    if (m_cancel.load()) return batch;
    size_t total = 0;
    for (size_t b = m_takenBlocks; b < m_readyBlocks; ++b) total += m_blocks[b].matches.size();
    batch.matches.reserve(total);
    for (; m_takenBlocks < m_readyBlocks; ++m_takenBlocks) {
        auto& matches = m_blocks[m_takenBlocks].matches;
        std::move(matches.begin(), matches.end(), std::back_inserter(batch.matches));
        // Swapping with an empty vector gives back the memory, which clear() would keep.
        std::vector<FindMatch>().swap(matches);
    }
    batch.finished = m_readyBlocks == m_blocks.size();
    return batch;
}

std::vector<FindMatch> BookSearch::findAll(const std::vector<QString>& pages, const QString& query,
                                           const FindOptions& options) {
    std::vector<FindMatch> found;
    PageFinder finder(query, options);
    for (size_t p = 0; p < pages.size(); ++p) finder.findIn(pages[p], int(p + 1), found);
    return found;
}

FindMatches FindResults::restart(quint64 generation) {
    m_generation = generation;
    m_complete = false;
    return std::exchange(m_matches, {});
}

bool FindResults::add(FindBatch batch) {
    // Once the last batch is in, more of the same generation are refused too: takeNew() marks each
    // later, empty batch as finished again.
    if (batch.generation != m_generation || m_complete) return false;
    m_matches.insert(m_matches.end(), std::make_move_iterator(batch.matches.begin()),
                     std::make_move_iterator(batch.matches.end()));
    m_complete = batch.finished;
    return true;
}

namespace {
// Strict like its counterpart below: a match exactly at the place is neither before nor after it,
// so a step from a chosen match leaves it.
bool before(const FindMatch& m, int page, qsizetype offset) {
    return m.page < page || (m.page == page && m.start < offset);
}
bool after(const FindMatch& m, int page, qsizetype offset) {
    return m.page > page || (m.page == page && m.start > offset);
}
}  // namespace

// With matches on page 3 at 10 and 50, a step from 10 gives index 1, and one from 50 gives index
// 0, wrapped. The binary search needs the matches sorted by page and start.
MatchStep nextMatch(const FindMatches& matches, int page, qsizetype offset) {
    if (matches.empty()) return {};
    // Matches are in book order.
    const auto it = std::partition_point(matches.begin(), matches.end(),
                                         [&](const FindMatch& m) { return !after(m, page, offset); });
    if (it == matches.end()) return {0, true};
    return {qsizetype(it - matches.begin()), false};
}

// With the same two matches, a step from 50 gives index 0, and one from 10 gives index 1, wrapped.
MatchStep previousMatch(const FindMatches& matches, int page, qsizetype offset) {
    if (matches.empty()) return {};
    const auto it = std::partition_point(matches.begin(), matches.end(),
                                         [&](const FindMatch& m) { return before(m, page, offset); });
    if (it == matches.begin()) return {qsizetype(matches.size()) - 1, true};
    return {qsizetype(it - matches.begin()) - 1, false};
}

}  // namespace tomelet
