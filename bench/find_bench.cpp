// Find in the book on War and Peace: every match of a common word ("the", whole words, about 34,000)
// and of a word that occurs once, each with its pages and context; and on a text of about 100 MB
// (the book thirty-two times over), the time until the first matches are handed over. The book is
// cut into pages of 40 text lines made as the layout makes them (makePage), so no fonts are needed.
#include <benchmark/benchmark.h>

#include <QFile>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/find/book_search.h"
#include "core/pages/page_layout.h"
#include "core/shell/text_decoding.h"

namespace tomelet::bench {

namespace {

constexpr int kLinesPerPage = 40;

std::vector<QString> cutIntoPages(const QString& text, int copies) {
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    std::vector<QString> pages;
    const QString spaces(40, QLatin1Char(' '));
    for (int c = 0; c < copies; ++c)
        for (qsizetype i = 0; i < lines.size(); i += kLinesPerPage)
            pages.push_back(makePage(lines.mid(i, kLinesPerPage).join(QStringLiteral("\r\n")), spaces,
                                     int(pages.size()) + 1));
    return pages;
}

const QString& bookText() {
    static const QString text = [] {
        QFile file(QStringLiteral(TOMELET_CORPUS_DIR "/books/pg2600-war-and-peace.txt"));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read the corpus book\n");
            return QString();
        }
        return decodeText(file.readAll());
    }();
    return text;
}

const std::vector<QString>& bookPages() {
    static const std::vector<QString> pages = cutIntoPages(bookText(), 1);
    return pages;
}

// Every match, as the find bar waits for them: the search started, the batches taken until the last.
std::vector<FindMatch> searchWhole(const std::vector<QString>& pages, const QString& query,
                                   const FindOptions& options) {
    BookSearch search(pages, query, options, 1);
    search.start();
    FindResults results;
    results.restart(1);
    while (!results.complete()) {
        results.add(search.takeNew());
        if (!results.complete()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return {results.matches().begin(), results.matches().end()};
}

void BM_FindAll(benchmark::State& state) {
    const std::vector<QString>& pages = bookPages();
    const QString query = state.range(0) == 0 ? QStringLiteral("the") : QStringLiteral("abhorrence");
    const FindOptions options{false, state.range(1) != 0, true};
    size_t count = 0;
    for (auto _ : state) {
        const std::vector<FindMatch> found = searchWhole(pages, query, options);
        count = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.SetLabel(query.toStdString() + (options.wholeWords ? " (whole words)" : "") + ": " +
                   std::to_string(count) + " matches, " + std::to_string(pages.size()) + " pages");
}
BENCHMARK(BM_FindAll)->Args({0, 1})->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindFirstResultsInHugeText(benchmark::State& state) {
    static const std::vector<QString> pages = cutIntoPages(bookText(), 32);
    qsizetype characters = 0;
    for (const QString& p : pages) characters += p.size();
    size_t first = 0;
    for (auto _ : state) {
        BookSearch search(pages, QStringLiteral("Natásha"), {}, 1);
        search.start();
        while (true) {
            const FindBatch batch = search.takeNew();
            if (!batch.matches.empty() || batch.finished) {
                first = batch.matches.size();
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        state.PauseTiming();
        search.cancel();
        search.wait();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(characters / 1000000) + "M characters, first batch " +
                   std::to_string(first) + " matches");
}
BENCHMARK(BM_FindFirstResultsInHugeText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindWholeHugeText(benchmark::State& state) {
    static const std::vector<QString> pages = cutIntoPages(bookText(), 32);
    size_t count = 0;
    for (auto _ : state) count = searchWhole(pages, QStringLiteral("Natásha"), {}).size();
    state.SetLabel(std::to_string(count) + " matches");
}
BENCHMARK(BM_FindWholeHugeText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

}  // namespace tomelet::bench
