// The cost of turning FB2, Kindle and Markdown books into text, each on its largest corpus book, file
// to file: War and Peace as AZW3 (against BM_EpubConvertFile and BM_MarkupConvertFile, the same novel
// as EPUB and as one XHTML file), Pride and Prejudice as FB2 and as Markdown (against its HTML edition
// through the markup conversion). Goal: each within 1.5 times the XHTML conversion of its text.
#include <benchmark/benchmark.h>

#include "convert_file_bench.h"
#include "core/opening/fb2_book.h"
#include "core/opening/kindle_book.h"
#include "core/opening/markdown_book.h"
#include "core/opening/markup_conversion.h"

namespace tomelet::bench {
namespace {

const QString kCorpus = QStringLiteral(TOMELET_CORPUS_DIR);

void BM_KindleConvertFile(benchmark::State& state) {
    convertFileRounds(state, [](const QString& target) {
        return convertKindleFile(kCorpus + "/mobi/pg2600-war-and-peace.calibre.azw3", target);
    });
}
BENCHMARK(BM_KindleConvertFile)->Unit(benchmark::kMillisecond);

void BM_Fb2ConvertFile(benchmark::State& state) {
    convertFileRounds(state, [](const QString& target) {
        return convertFb2File(kCorpus + "/fb2/pg1342-pride-and-prejudice.pandoc.fb2", target);
    });
}
BENCHMARK(BM_Fb2ConvertFile)->Unit(benchmark::kMillisecond);

void BM_MarkdownConvertFile(benchmark::State& state) {
    convertFileRounds(state, [](const QString& target) {
        return convertMarkdownFile(kCorpus + "/md/pg1342-pride-and-prejudice.pandoc.md", target);
    });
}
BENCHMARK(BM_MarkdownConvertFile)->Unit(benchmark::kMillisecond);

// The HTML edition of the same Pride and Prejudice, through the markup conversion.
void BM_PrideHtmlConvertFile(benchmark::State& state) {
    convertFileRounds(state, [](const QString& target) {
        return convertMarkupFile(kCorpus + "/html/pg1342-pride-and-prejudice.html5.htm", target);
    });
}
BENCHMARK(BM_PrideHtmlConvertFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tomelet::bench
