// The cost of turning a page: DisplayPages in the real window, on a laid-out War and Peace.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

#include "bench_window.h"
#include "core/pages/open_book.h"
#include "core/shell/text_decoding.h"
#include "silent_prompts.h"
#include "ui/pages/book_pages.h"
#include "ui/shell/book_main_parts.h"

namespace tomelet::bench {
namespace {

void BM_DisplayPages(benchmark::State& state) {
    SilentPrompts prompts;
    BookMain main(prompts);
    main.resize(1000, 720);
    // 1: the window is shown, so the events DisplayPages lets run paint both pages (Qt lays out and
    // draws the two page texts); 0: hidden, DisplayPages' own work alone.
    const bool shown = state.range(0) == 1;
    if (shown) main.show();
    state.SetLabel(shown ? "window shown, with painting" : "window hidden, no painting");
    parts(main).SizeAndPosition();
    if (!bench::layOutWarAndPeace(main, state)) return;
    const int count = parts(main).book().PageCount();
    int page = 1;
    for (auto _ : state) {
        parts(main).pages().DisplayPages(page);
        page += 2;
        if (page > count) page = 1;
    }
    state.counters["pages"] = count;
}
BENCHMARK(BM_DisplayPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace tomelet::bench
