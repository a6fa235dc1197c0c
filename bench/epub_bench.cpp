// The cost of turning an EPUB book into text, on War and Peace as an EPUB 2 (1.2 MB of ZIP, 3.4 MB
// of XHTML), against the conversion of the same novel as one XHTML file (BM_MarkupConvertFile in
// markup_bench.cpp; goal: the EPUB within 1.5 times that). Each step on its own: opening the archive
// and inflating its documents; the text of the largest document once inflated (decoding, the lines
// broken at the block ends, the markup conversion); the whole conversion, file to file.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "convert_file_bench.h"
#include "core/opening/epub_archive.h"
#include "core/opening/epub_book.h"
#include "core/opening/epub_xhtml.h"

namespace tomelet::bench {
namespace {

const QString kEpubPath = QStringLiteral(TOMELET_CORPUS_DIR "/epub/pg2600-war-and-peace.pandoc-epub2.epub");
const QString kLargestDocument = QStringLiteral("EPUB/text/ch003.xhtml");

QByteArray readEpub() {
    QFile file(kEpubPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BM_EpubInflate(benchmark::State& state) {
    const QByteArray epub = readEpub();
    if (epub.isEmpty()) {
        state.SkipWithError("War and Peace (EPUB 2) is missing from the corpus");
        return;
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        const auto archive = ZipArchive::open(epub, {});
        const ZipArchive::Entry entry = archive->read(kLargestDocument);
        bytes = entry.bytes.size();
        benchmark::DoNotOptimize(entry.bytes.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_EpubInflate)->Unit(benchmark::kMillisecond);

void BM_EpubDocumentText(benchmark::State& state) {
    const QByteArray epub = readEpub();
    if (epub.isEmpty()) {
        state.SkipWithError("War and Peace (EPUB 2) is missing from the corpus");
        return;
    }
    const QByteArray xhtml = ZipArchive::open(epub, {})->read(kLargestDocument).bytes;
    for (auto _ : state) benchmark::DoNotOptimize(xhtmlToTextLines(decodeXhtml(xhtml)).lines.size());
    state.SetBytesProcessed(state.iterations() * xhtml.size());
}
BENCHMARK(BM_EpubDocumentText)->Unit(benchmark::kMillisecond);

void BM_EpubConvertFile(benchmark::State& state) {
    convertFileRounds(state, [](const QString& target) { return convertEpubFile(kEpubPath, target); });
}
BENCHMARK(BM_EpubConvertFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tomelet::bench
