// The cost of reading RTF per megabyte: a real document of the corpus against a generated one that
// switches among many distinct code pages (\ansicpg, fonts with \cpg). The reader is meant to be
// linear whatever the code pages: the ratio of the two costs per megabyte should stay under 2.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <algorithm>
#include <vector>

#include "core/opening/rtf_reader.h"

namespace tomelet::bench {
namespace {

// The longest document of the corpus: a court decision written by a word processor, 753 KB with
// 200 000 characters of text, pictures and \bin data, tables, headers and footers.
const char* const kCorpusRtf = TOMELET_CORPUS_DIR "/rtf/striprtf-BVWGT_20241227_W258_2227269_1_00_01.rtf";

QByteArray corpusRtf() {
    QFile file(QString::fromUtf8(kCorpusRtf));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// About `size` bytes of prose in short runs, each in a code page of its own: a new \ansicpg (in a
// font without a code page), or a font with its own \cpg out of a table of 2000. Some of the pages
// are ones this system converts (Cyrillic, Greek, Shift-JIS, GBK, ...), so that real converters are
// made and used among the many pages that do not exist. With `onePage` the same file names CP1252
// wherever it named another page: the cost of the file's shape alone.
QByteArray manyCodePagesRtf(qsizetype size, bool onePage = false) {
    constexpr int kFonts = 2000;
    static const int kRealPages[] = {1250, 1251, 1253, 1254, 1255, 1256, 1257,
                                     437,  850,  866,  932,  936,  949,  950};
    const auto pageNumber = [&](int page) { return QByteArray::number(onePage ? 1252 : page); };
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    rtf += "{\\f0\\fnil Plain;}";  // no code page of its own: the document's applies
    for (int f = 1; f < kFonts; ++f) {
        const int page = f % 10 == 0 ? kRealPages[(f / 10) % std::size(kRealPages)] : 20000 + f;
        rtf += "{\\f" + QByteArray::number(f) + "\\fnil\\fcharset0\\cpg" + pageNumber(page) + " Font " +
               QByteArray::number(f) + ";}";
    }
    rtf += "}\n";
    int next = 40000;
    for (int i = 0; rtf.size() < size; ++i) {
        // Short runs, each under a new \ansicpg in the plain font, then one run in a font's \cpg.
        for (int run = 0; run < 6; ++run) {
            const int page = run == 0 && i % 2 == 0 ? kRealPages[(i / 2) % std::size(kRealPages)] : next++;
            rtf += "{\\f0\\ansicpg" + pageNumber(page) + " caf\\'e9 na\\'efve }";
        }
        rtf += "{\\f" + QByteArray::number(1 + i % (kFonts - 1)) +
               " r\\'e9sum\\'e9, \\'93a quoted word\\'94 and more of the sentence.}\\par\n";
    }
    rtf += "}";
    return rtf;
}

// Milliseconds per megabyte of one reading of `rtf`, the best of `rounds`.
double msPerMegabyte(const QByteArray& rtf, int rounds) {
    double best = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        QString text;
        benchmark::DoNotOptimize(rtfToPlainText(rtf, text));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        best = r == 0 ? ms : std::min(best, ms);
    }
    return best / (double(rtf.size()) / (1024.0 * 1024.0));
}

void BM_RtfReader(benchmark::State& state) {
    const QByteArray rtf = state.range(0) == 0 ? corpusRtf() : manyCodePagesRtf(state.range(1));
    if (rtf.isEmpty()) {
        state.SkipWithError("the corpus RTF file is missing");
        return;
    }
    state.SetLabel(state.range(0) == 0 ? "corpus: court decision, 753 KB" : "many code pages");
    for (auto _ : state) {
        QString text;
        benchmark::DoNotOptimize(rtfToPlainText(rtf, text));
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_RtfReader)->Args({0, 0})->Args({1, 2 << 20})->Unit(benchmark::kMillisecond);

// The two costs per megabyte side by side and their ratio (goal: under 2), for the size in the
// argument (bytes of the generated file); and the generated file in one code page, whose cost
// against the many pages' shows what the pages themselves cost (about 1).
void BM_RtfCodePageRatio(benchmark::State& state) {
    const QByteArray normal = corpusRtf();
    const QByteArray many = manyCodePagesRtf(state.range(0));
    const QByteArray one = manyCodePagesRtf(state.range(0), true);
    if (normal.isEmpty()) {
        state.SkipWithError("the corpus RTF file is missing");
        return;
    }
    double normalCost = 0, manyCost = 0, oneCost = 0;
    for (auto _ : state) {
        normalCost = msPerMegabyte(normal, 9);
        manyCost = msPerMegabyte(many, 5);
        oneCost = msPerMegabyte(one, 5);
    }
    state.counters["corpus_ms_per_MB"] = normalCost;
    state.counters["many_pages_ms_per_MB"] = manyCost;
    state.counters["ratio"] = manyCost / normalCost;
    state.counters["many_to_one_page"] = manyCost / oneCost;
}
BENCHMARK(BM_RtfCodePageRatio)->Arg(2 << 20)->Arg(7 << 20)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tomelet::bench
