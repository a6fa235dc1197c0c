// The cost of turning markup into text, on War and Peace in XHTML (4 MB), against the cost of reading
// the file at all. Each step is measured on its own: reading the bytes; decoding them and splitting
// the lines (what opening any text book costs); the one reading of the markup that takes out its
// tags, comments, declarations and style sheets and decodes its entities (growing prefixes of the
// book, to fit the growth); the whole conversion, file to file, every line of the book; one long line
// full of tags and entities, where a rebuild of the line per tag would show; and lines of markup that
// never ends, where searching again for each unended comment or element would show.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "convert_file_bench.h"
#include "core/opening/markup_conversion.h"
#include "core/shell/files.h"
#include "core/shell/text_decoding.h"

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

// The lines of the book, in prefixes of 1/8 to 8/8 of them.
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
    convertFileRounds(state, [](const QString& target) { return convertMarkupFile(kMarkupPath, target); });
}
BENCHMARK(BM_MarkupConvertFile)->Unit(benchmark::kMillisecond);

// One line of n tagged words with an entity each: "<b>w</b>&rsquo; " n times.
void BM_MarkupLongLine(benchmark::State& state) {
    const QStringList lines = {QStringLiteral("<b>w</b>&rsquo; ").repeated(state.range(0))};
    for (auto _ : state) benchmark::DoNotOptimize(markupToTextLines(lines).size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MarkupLongLine)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN);

// n lines, each opening markup that never ends: style and script elements, a "<" that no ">" closes,
// and in turn a CDATA section, a declaration or a comment, each taking the rest of its line.
void BM_MarkupNeverEnded(benchmark::State& state) {
    const QString endings[] = {QStringLiteral("<![CDATA[ e"), QStringLiteral("<!x e"),
                               QStringLiteral("<!-- e")};
    QStringList lines;
    for (qsizetype i = 0; i < state.range(0); ++i)
        lines.append(QStringLiteral("a <style>b <script>c <b d ") + endings[i % 3]);
    for (auto _ : state) benchmark::DoNotOptimize(markupToTextLines(lines).size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MarkupNeverEnded)->RangeMultiplier(4)->Range(1 << 8, 1 << 16)->Complexity(benchmark::oN);

}  // namespace
}  // namespace tomelet::bench
