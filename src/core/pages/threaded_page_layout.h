#pragma once

#include <QString>
#include <vector>

#include "core/pages/line_box.h"
#include "core/pages/line_break_workers.h"
#include "core/pages/page_layout.h"

namespace tomelet {

// The number of threads a layout breaks lines in, the caller's own among them: one per core the
// machine has (the caller, the window's thread, takes one; a worker each of the others).
int layoutThreadCount();

// The page layout engine with the lines of the paragraphs broken in worker threads ahead of the
// caller (see LineBreakWorkers), while the caller cuts the pages off the front of the box in order,
// exactly as PageLayoutEngine does: the box takes a paragraph's lines from a worker only where it
// would break the whole paragraph itself, and every worker breaks with a copy of the box's own
// breaker, so the pages are those of PageLayoutEngine over the same box. The hooks are called as
// PageLayoutEngine calls them, on the caller's thread; when they stop the layout the workers are
// stopped and their lines dropped before run() returns, so no line of one layout reaches another.
class ThreadedPageLayoutEngine {
public:
    // The caller breaks the start of a text itself, up to the end of the first spread and at most
    // this many characters: the first pages need no worker.
    static constexpr qsizetype kCallerPart = 32768;
    // A text no longer than this is laid out by the caller alone.
    static constexpr qsizetype kShortestThreadedText = 32768;

    // Breaks lines in `threads` threads, the caller's one of them; with one there are no workers,
    // and the layout is PageLayoutEngine's.
    ThreadedPageLayoutEngine(LineBox& box, std::vector<QString>& pages, int& pageCount,
                             int threads = layoutThreadCount());

    // As PageLayoutEngine::run.
    bool run(QString& text, int linesPerPage, const QString& spaces, qint64 bookmark,
             PageLayoutHooks& hooks) {
        return run(text, linesPerPage, spaces, PageTarget::ofCount(bookmark), hooks);
    }
    bool run(QString& text, int linesPerPage, const QString& spaces, const PageTarget& target,
             PageLayoutHooks& hooks);

    // The bookmark's left-hand page as found so far (see PageLayoutEngine::targetPage).
    int targetPage() const { return m_engine.targetPage(); }
    // What the workers of the last layout did.
    const LineBreakStats& lastStats() const { return m_stats; }

private:
    LineBox& m_box;
    PageLayoutEngine m_engine;
    int m_threads;
    LineBreakStats m_stats;
};

}  // namespace tomelet
