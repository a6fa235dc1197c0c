#include "core/pages/threaded_page_layout.h"

#include <QThread>
#include <algorithm>

namespace tomelet {

namespace {

constexpr int kMostThreads = 8;

// Passes the engine's reports on, and starts the workers once the first spread exists, one more
// with each page: a worker loads its fonts first, and while it does the caller's own layout waits
// for the font database, so the first pages would come later and, with all workers at once, the
// caller would wait several milliseconds in one go.
class StartingHooks : public PageLayoutHooks {
public:
    StartingHooks(PageLayoutHooks& hooks, LineBreakWorkers& workers) : m_hooks(hooks), m_workers(workers) {}
    void pageMade(int pageCount, int target) override {
        m_hooks.pageMade(pageCount, target);
        if (pageCount >= 2) m_workers.startWorkers(pageCount - 1);
    }
    bool letEventsRun() override { return m_hooks.letEventsRun(); }

private:
    PageLayoutHooks& m_hooks;
    LineBreakWorkers& m_workers;
};

}  // namespace

int layoutThreadCount() { return std::clamp(QThread::idealThreadCount(), 1, kMostThreads); }

ThreadedPageLayoutEngine::ThreadedPageLayoutEngine(LineBox& box, std::vector<QString>& pages, int& pageCount,
                                                   int threads)
    : m_box(box), m_engine(box, pages, pageCount), m_threads(std::max(threads, 1)) {}

bool ThreadedPageLayoutEngine::run(QString& text, int linesPerPage, const QString& spaces, qint64 bookmark,
                                   PageLayoutHooks& hooks) {
    m_stats = LineBreakStats();
    // The text the box is given: the engine collapses a short one first (collapsing it again then
    // changes nothing).
    if (text.size() <= kLongestWholeText) text = collapseLineFeedRuns(text);
    if (m_threads <= 1 || text.size() <= kCallerPart)
        return m_engine.run(text, linesPerPage, spaces, bookmark, hooks);

    LineBreakWorkers workers(text, m_box.breaker(), m_threads - 1, kCallerPart);
    struct Attached {
        LineBox& box;
        ~Attached() { box.setPrecomputedLines(nullptr); }
    } attached{m_box};
    m_box.setPrecomputedLines(&workers);
    StartingHooks starting(hooks, workers);
    const bool finished = m_engine.run(text, linesPerPage, spaces, bookmark, starting);
    workers.stop();
    m_stats = workers.stats();
    return finished;
}

}  // namespace tomelet
