// Find in the book in the real window: "the" on a laid-out War and Peace, from Enter in the find box
// to every match listed (the rows handed to the list batch by batch as the search finds them) and the
// first match after the spread on display shown selected on its page.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>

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

}  // namespace
}  // namespace tomelet::bench
