// Find in the book in the real window: "the" on a laid-out War and Peace, from Enter in the find box
// to every match listed (the rows handed to the list batch by batch as the search finds them) and the
// first match after the spread on display shown selected on its page. Then the same find in about
// 100 MB of text (the book thirty-two times over): how long the window's thread goes without running
// a 5 ms timer while the search runs and the list fills, and how soon the first rows are painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <algorithm>
#include <ctime>

#include "bench_window.h"
#include "core/pages/open_book.h"
#include "core/shell/text_decoding.h"
#include "silent_prompts.h"
#include "ui/find/find_bar.h"
#include "ui/pages/book_pages.h"
#include "ui/shell/book_main_parts.h"

namespace tomelet::bench {
namespace {

void BM_FindInWindow(benchmark::State& state) {
    SilentPrompts prompts;
    BookMain main(prompts);
    main.resize(1000, 720);
    main.show();
    parts(main).SizeAndPosition();
    if (!bench::layOutWarAndPeace(main, state)) return;
    FindBar& bar = parts(main).findBar();
    bar.open();
    QCoreApplication::processEvents();
    qsizetype count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bar.queryBox()->setText(QString());
        parts(main).pages().DisplayPages(1);
        QCoreApplication::processEvents();
        bar.queryBox()->setText(QStringLiteral("the"));
        state.ResumeTiming();
        bar.findNext();
        while (bar.searching() || bar.chosen() < 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The list painted with its rows.
        QCoreApplication::processEvents();
        count = bar.results().count();
    }
    state.counters["matches"] = double(count);
    state.counters["pages"] = parts(main).book().PageCount();
}
BENCHMARK(BM_FindInWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The CPU time the calling thread has used, in milliseconds.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Notes when the match list is first painted with rows in it.
class FirstRowsPainted : public QObject {
public:
    FirstRowsPainted(QListView& list, const QElapsedTimer& clock) : m_list(list), m_clock(clock) {
        m_list.viewport()->installEventFilter(this);
    }
    void reset() { m_at = -1; }
    // Milliseconds on the clock, -1 while not painted yet.
    double at() const { return m_at; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_at < 0 && m_list.model()->rowCount() > 0)
            m_at = double(m_clock.nsecsElapsed()) / 1e6;
        return false;
    }

private:
    QListView& m_list;
    const QElapsedTimer& m_clock;
    double m_at = -1;
};

void BM_FindInHugeTextWindow(benchmark::State& state) {
    SilentPrompts prompts;
    BookMain main(prompts);
    main.resize(1000, 720);
    main.show();
    parts(main).SizeAndPosition();
    if (!bench::layOutWarAndPeace(main, state, 32)) return;
    FindBar& bar = parts(main).findBar();
    bar.open();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    FirstRowsPainted painted(*bar.matchList(), clock);
    double longestGap = 0;
    double longestGapCpu = 0;
    double firstRows = 0;
    double allListed = 0;
    double dropped = 0;
    double toLast = 0;
    qsizetype count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The box emptied: the matches of the round before are dropped.
        QElapsedTimer drop;
        drop.start();
        bar.queryBox()->setText(QString());
        dropped = std::max(dropped, double(drop.nsecsElapsed()) / 1e6);
        parts(main).pages().DisplayPages(1);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        bar.queryBox()->setText(QStringLiteral("the"));
        state.ResumeTiming();

        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(5);
        double last = 0;
        double lastCpu = threadCpuMs();
        double gap = 0;
        double gapCpu = 0;
        double done = -1;
        painted.reset();
        clock.start();
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            const double now = double(clock.nsecsElapsed()) / 1e6;
            const double cpu = threadCpuMs();
            if (now - last > gap) {
                gap = now - last;
                gapCpu = cpu - lastCpu;
            }
            last = now;
            lastCpu = cpu;
            if (done < 0 && !bar.searching() && bar.chosen() >= 0) done = now;
            // The list lays its rows out and paints them after the last batch: that counts too.
            if (done >= 0 && now - done > 200) loop.quit();
        });
        tick.start();
        // As Enter in the box: the search starts on the window's thread, the step waits for it.
        QTimer::singleShot(0, &bar, [&] { bar.findNext(); });
        loop.exec();
        tick.stop();
        if (gap > longestGap) {
            longestGap = gap;
            longestGapCpu = gapCpu;
        }
        firstRows = std::max(firstRows, painted.at());
        allListed = std::max(allListed, done);
        count = bar.results().count();
        // Shift+F3 from the first spread: the last match, its row given to the list and shown.
        state.PauseTiming();
        parts(main).pages().DisplayPages(1);
        QCoreApplication::processEvents();
        QElapsedTimer step;
        step.start();
        bar.findPrevious();
        QCoreApplication::processEvents();
        toLast = std::max(toLast, double(step.nsecsElapsed()) / 1e6);
        state.ResumeTiming();
    }
    state.counters["matches"] = double(count);
    state.counters["pages"] = parts(main).book().PageCount();
    // The worst of the rounds, in milliseconds.
    state.counters["longest_gap_ms"] = longestGap;
    // How much of that gap the window's thread worked: on a machine others share, the rest is time
    // it waited for a core.
    state.counters["gap_cpu_ms"] = longestGapCpu;
    state.counters["first_rows_ms"] = firstRows;
    state.counters["all_listed_ms"] = allListed;
    state.counters["drop_ms"] = dropped;
    state.counters["to_last_match_ms"] = toLast;
}
BENCHMARK(BM_FindInHugeTextWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace tomelet::bench
