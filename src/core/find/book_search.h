#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/find/find_folding.h"

namespace tomelet {

// One place where the query was found.
struct FindMatch {
    int page = 0;          // counted from 1
    qsizetype start = 0;   // offset in the page string (as the layout made it, line breaks included)
    qsizetype length = 0;  // characters of the page string the match covers
    QString context;       // a line of text around the match, its line breaks as spaces
    qsizetype contextStart = 0;
    qsizetype contextLength = 0;
    bool operator==(const FindMatch&) const = default;
};

// The matches of a search in book order. A deque: a list that grows to a million matches is never
// moved to a larger block as it grows.
using FindMatches = std::deque<FindMatch>;

// Looks for a query on single pages: only in the page's text, never in its footer (the page
// number) or the line breaks the layout puts around the text. A match lies within one page: a
// phrase cut by a page break is not found, as a page could not show it selected.
class PageFinder {
public:
    PageFinder(const QString& query, const FindOptions& options);

    // False when the query has nothing to look for (empty, or only marks that are ignored).
    bool isValid() const { return !m_query.empty(); }
    // Appends every match on `page` (page number `pageNumber`) to `out`, in order, none overlapping.
    void findIn(const QString& page, int pageNumber, std::vector<FindMatch>& out);

    // Characters of context kept on each side of a match at most.
    static constexpr qsizetype kContextSide = 40;

private:
    bool isWholeWord(QStringView body, qsizetype start, qsizetype end) const;

    FindOptions m_options;
    FindFolding m_folding;
    std::u16string m_query;
    std::u16string m_folded;
    std::vector<std::int32_t> m_origin;
};

// The part of a page string that holds text: after the leading line break, before the line breaks
// and the footer at its end. Offsets are those of the page string.
struct PageBody {
    qsizetype start = 0;
    qsizetype end = 0;
};
PageBody pageBodyOf(const QString& page);

// The matches found so far and, once `finished`, all of them; `generation` tells the layout whose
// pages were searched.
struct FindBatch {
    quint64 generation = 0;
    std::vector<FindMatch> matches;
    bool finished = false;
};

// Searches every page of a layout for a query on threads of its own, in book order, so that the
// first matches are there long before the last pages are searched. The search keeps its own copy
// of the page list (the strings are shared, not copied), so a new layout cannot pull the pages from
// under it; it carries the generation number the caller gave its layout, and every batch it hands
// over carries that number too (see FindResults).
class BookSearch {
public:
    // `threads` 0: as many as pay for the book's length (at most four).
    BookSearch(std::vector<QString> pages, const QString& query, const FindOptions& options,
               quint64 generation, int threads = 0);
    ~BookSearch();
    BookSearch(const BookSearch&) = delete;
    BookSearch& operator=(const BookSearch&) = delete;

    // Called on a search thread whenever more matches are ready to be taken (and once when the
    // search ends): a caller with windows posts an event from it. Set before start().
    void setReadyCallback(std::function<void()> ready) { m_ready = std::move(ready); }

    void start();
    // Stops the search as soon as each thread has done its page; matches not taken are dropped.
    void cancel();
    // Waits for the search to end (finished or cancelled).
    void wait();

    quint64 generation() const { return m_generation; }
    bool finished() const;
    bool cancelled() const { return m_cancel.load(); }
    int pageCount() const { return int(m_pages.size()); }
    // The matches found since the last call, in book order: those of the pages before the first one
    // still being searched. `finished` is set on the batch that holds the last of them.
    FindBatch takeNew();

    // Searches `pages` on the calling thread and gives every match.
    static std::vector<FindMatch> findAll(const std::vector<QString>& pages, const QString& query,
                                          const FindOptions& options);

private:
    struct Block {
        int firstPage = 0;  // index into m_pages
        int endPage = 0;
        std::vector<FindMatch> matches;
        bool done = false;
    };
    void work();

    std::vector<QString> m_pages;
    QString m_query;
    FindOptions m_options;
    quint64 m_generation;
    int m_threadCount;
    std::function<void()> m_ready;

    std::vector<Block> m_blocks;
    std::atomic<size_t> m_nextBlock{0};
    std::atomic<bool> m_cancel{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    size_t m_readyBlocks = 0;  // blocks before the first one not done
    size_t m_takenBlocks = 0;
    int m_running = 0;
    bool m_finishedTaken = false;
    std::vector<std::thread> m_threads;
};

// The matches a find bar shows: those of one search of one layout. Batches of another generation
// (a search of an older layout still handing over what it found) are turned away.
class FindResults {
public:
    // Forgets every match, handing them back; from now on only batches of `generation` are taken.
    FindMatches restart(quint64 generation);
    // Takes the batch's matches when it belongs to the current generation; false when turned away.
    bool add(FindBatch batch);

    quint64 generation() const { return m_generation; }
    const FindMatches& matches() const { return m_matches; }
    qsizetype count() const { return qsizetype(m_matches.size()); }
    bool complete() const { return m_complete; }

private:
    quint64 m_generation = 0;
    FindMatches m_matches;
    bool m_complete = false;
};

// A step to the next or previous match; `index` is -1 when there is no match at all.
struct MatchStep {
    qsizetype index = -1;
    bool wrapped = false;  // the step went past the end (or the start) of the book to the other end
    bool operator==(const MatchStep&) const = default;
};

// The first match after the place (`page`, `offset` in the page), or the first of all, wrapped,
// when none follows. From the spread on display with no match chosen: the left page and -1, so that
// a match on the spread comes first.
MatchStep nextMatch(const FindMatches& matches, int page, qsizetype offset);
// The last match before the place, or the last of all, wrapped, when none comes before. From the
// spread on display with no match chosen: the left page and 0.
MatchStep previousMatch(const FindMatches& matches, int page, qsizetype offset);

}  // namespace tomelet
