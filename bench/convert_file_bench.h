#pragma once

// One round a conversion of a book file into a text file, written anew each round.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace tomelet::bench {

// Runs `convert(target)` once a round; it answers the conversion's result, whose wroteText() and
// textLines tell what was written. A text file left by the round before would be kept as it is (the
// same bytes), so each round starts without it.
template <typename Convert>
void convertFileRounds(benchmark::State& state, Convert convert) {
    QTemporaryDir dir;
    const QString target = dir.path() + "/pg2600.txt";
    qsizetype written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
        const auto result = convert(target);
        if (!result.wroteText()) {
            state.SkipWithError("the conversion failed (is the corpus there?)");
            return;
        }
        written = result.textLines;
    }
    state.counters["text lines"] = double(written);
}

}  // namespace tomelet::bench
