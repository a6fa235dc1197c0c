// The cost of turning markup into text, on War and Peace in XHTML (4 MB), against the cost of reading
// the file at all. Each step is measured on its own: reading the bytes; decoding them and splitting
// the lines (what opening any text book costs); the tag removal and element cut over every line
// (growing prefixes of the book, to fit the growth); the whole conversion, file to file, which stops
// at the line store; and one long line full of tags, where a rebuild of the line per tag would show.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/opening/markup_conversion.h"
#include "core/opening/text_decoding.h"
#include "core/shell/files.h"

namespace tomelet::bench {
namespace {

const QString kMarkupPath = QStringLiteral(TOMELET_CORPUS_DIR "/html/pg2600-war-and-peace.xhtml.htm");

QByteArray readMarkup() {
    QFile file(kMarkupPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QStringList& markupLines() {
    static const QStringList lines = splitTextLines(decodeText(readMarkup()));
    return lines;
}

void BM_MarkupReadFile(benchmark::State& state) {
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray data = readMarkup();
        bytes = data.size();
        benchmark::DoNotOptimize(data.constData());
    }
    if (bytes == 0) state.SkipWithError("War and Peace (XHTML) is missing from the corpus");
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_MarkupReadFile)->Unit(benchmark::kMillisecond);

void BM_MarkupDecodeAndSplit(benchmark::State& state) {
    const QByteArray data = readMarkup();
    for (auto _ : state) benchmark::DoNotOptimize(splitTextLines(decodeText(data)).size());
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_MarkupDecodeAndSplit)->Unit(benchmark::kMillisecond);

// Every line of the book (the line store set aside), in prefixes of 1/8 to 8/8 of its lines.
void BM_MarkupToTextLines(benchmark::State& state) {
    const QStringList& all = markupLines();
    const QStringList lines = all.mid(0, all.size() * state.range(0) / 8);
    qint64 characters = 0;
    for (const QString& line : lines) characters += line.size();
    for (auto _ : state) benchmark::DoNotOptimize(markupToTextLines(lines).size());
    state.SetComplexityN(characters);
    state.counters["lines"] = double(lines.size());
    state.SetItemsProcessed(state.iterations() * characters);
}
BENCHMARK(BM_MarkupToTextLines)
    ->DenseRange(1, 8, 1)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_MarkupConvertFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString target = dir.path() + "/pg2600.txt";
    qsizetype written = 0;
    for (auto _ : state) {
        const MarkupConversion result = convertMarkupFile(kMarkupPath, target);
        if (!result.wroteText()) {
            state.SkipWithError("the conversion failed");
            return;
        }
        written = result.textLines;
    }
    state.counters["text lines"] = double(written);
}
BENCHMARK(BM_MarkupConvertFile)->Unit(benchmark::kMillisecond);

// One line of n tagged words: "<b>w</b> " n times.
void BM_RemoveTagsLongLine(benchmark::State& state) {
    const QString line = QStringLiteral("<b>w</b> ").repeated(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(removeMarkupTags(line).size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RemoveTagsLongLine)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN);

}  // namespace
}  // namespace tomelet::bench
