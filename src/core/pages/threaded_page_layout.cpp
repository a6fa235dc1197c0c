#include "core/pages/threaded_page_layout.h"

#include <QThread>
#include <algorithm>

namespace tomelet {

namespace {

// Passes the engine's reports on, and starts the workers once the first spread exists, before the
// report of it: the window then shows the spread, and meanwhile the workers load their fonts and
// break the paragraphs after the pages made, which the caller would otherwise break alone later.
// (Workers started sooner would slow the first pages: while a worker loads its fonts the caller's
// own layout waits for the font database.)
class StartingHooks : public PageLayoutHooks {
public:
    StartingHooks(PageLayoutHooks& hooks, LineBreakWorkers& workers, const LineBox& box)
        : m_hooks(hooks), m_workers(workers), m_box(box) {}
    void pageMade(int pageCount, int target) override {
        if (pageCount == 2) m_workers.startAllFrom(m_box.frontPosition());
        m_hooks.pageMade(pageCount, target);
    }
    bool letEventsRun() override { return m_hooks.letEventsRun(); }

private:
    PageLayoutHooks& m_hooks;
    LineBreakWorkers& m_workers;
    const LineBox& m_box;
};

}  // namespace

int layoutThreadCount() { return std::max(QThread::idealThreadCount(), 1); }

ThreadedPageLayoutEngine::ThreadedPageLayoutEngine(LineBox& box, std::vector<QString>& pages, int& pageCount,
                                                   int threads)
    : m_box(box), m_engine(box, pages, pageCount), m_threads(std::max(threads, 1)) {}

bool ThreadedPageLayoutEngine::run(QString& text, int linesPerPage, const QString& spaces,
                                   const PageTarget& target, PageLayoutHooks& hooks) {
    m_stats = LineBreakStats();
    // The text the box is given: the engine collapses a short one first (collapsing it again then
    // changes nothing).
    text = textAsLaidOut(text);
    if (m_threads <= 1 || text.size() <= kShortestThreadedText)
        return m_engine.run(text, linesPerPage, spaces, target, hooks);

    LineBreakWorkers workers(text, m_box.breaker(), m_threads - 1, kCallerPart);
    struct Attached {
        LineBox& box;
        ~Attached() { box.setPrecomputedLines(nullptr); }
    } attached{m_box};
    m_box.setPrecomputedLines(&workers);
    StartingHooks starting(hooks, workers, m_box);
    const bool finished = m_engine.run(text, linesPerPage, spaces, target, starting);
    workers.stop();
    m_stats = workers.stats();
    return finished;
}

}  // namespace tomelet
