// What an EPUB conversion costs in memory and in time on hostile books, each measured in a process
// of its own (a child forked for the case), so that nothing the parent holds counts:
// - BM_EpubPeakMemory/0: one document of 200 MB of XHTML (paragraphs of text), converted file to
//   file; /1: three documents of 200 MB each, which the 512 MB limit on all that is inflated
//   refuses at the third. Reported: the peak resident set the conversion added (VmHWM after
//   clear_refs, less the resident set at its start), the bytes inflated, and their ratio (goal:
//   about 2 or less).
// - BM_EpubUnmatchedEndTags/N: a paragraph, N spans left open, a word and N end tags that close
//   nothing open ("</b>"): each end tag must cost the same however deep the open elements are
//   (goal: linear in N, the fitted line flat).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/opening/epub_book.h"
#include "core/opening/epub_xhtml.h"
#include "support/zip_writer.h"

namespace tomelet::bench {
namespace {

constexpr qsizetype kDocumentBytes = qsizetype(200) << 20;

const QByteArray kContainer = R"(<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
<rootfiles><rootfile full-path="OPS/book.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>)";

QByteArray packageOf(int documents) {
    QByteArray manifest, spine;
    for (int i = 0; i < documents; ++i) {
        manifest += "<item id=\"d" + QByteArray::number(i) + "\" href=\"c" + QByteArray::number(i) +
                    ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
        spine += "<itemref idref=\"d" + QByteArray::number(i) + "\"/>\n";
    }
    return "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">\n"
           "<metadata/><manifest>\n" +
           manifest + "</manifest><spine>\n" + spine + "</spine></package>\n";
}

// A chapter of about `bytes` bytes: paragraphs of prose, as a long novel's single document is.
QByteArray longChapter(qsizetype bytes) {
    const QByteArray paragraph =
        "<p>Well, Prince, so Genoa and Lucca are now just family estates of the Buonapartes. But I "
        "warn you, if you don't tell me that this means war, I will believe it.</p>\n";
    const QByteArray head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
        "<head><title>c</title></head>\n<body>\n";
    const QByteArray tail = "</body></html>\n";
    return head + paragraph.repeated((bytes - head.size() - tail.size()) / paragraph.size()) + tail;
}

QByteArray bookOf(int documents) {
    const QByteArray chapter = longChapter(kDocumentBytes);
    QList<ZipPart> parts{{"mimetype", "application/epub+zip", false},
                         {"META-INF/container.xml", kContainer},
                         {"OPS/book.opf", packageOf(documents)}};
    for (int i = 0; i < documents; ++i)
        parts.append(ZipPart{QStringLiteral("OPS/c%1.xhtml").arg(i), chapter});
    return zipArchiveBytes(parts);
}

long statusKilobytes(const char* field) {
    FILE* file = std::fopen("/proc/self/status", "r");
    if (!file) return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, file))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            std::sscanf(line + length + 1, " %ld", &value);
    std::fclose(file);
    return value;
}

struct ChildReport {
    long addedKilobytes = -1;
    int outcome = -1;
};

// Converts the book in a forked child and answers what its peak resident set grew by.
ChildReport convertInChild(const QString& epubPath, const QString& target) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        ChildReport report;
        if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", refs);
            std::fclose(refs);
        }
        const long start = statusKilobytes("VmRSS");
        const EpubConversion conversion = convertEpubFile(epubPath, target);
        report.addedKilobytes = statusKilobytes("VmHWM") - start;
        report.outcome = int(conversion.text.outcome);
        if (write(fds[1], &report, sizeof report) != sizeof report) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    ChildReport report;
    if (child < 0 || read(fds[0], &report, sizeof report) != sizeof report) report = {};
    close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return report;
}

void BM_EpubPeakMemory(benchmark::State& state) {
    const bool refused = state.range(0) == 1;
    const int documents = refused ? 3 : 1;
    QTemporaryDir dir;
    const QString epubPath = dir.path() + "/big.epub";
    {
        QFile file(epubPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(bookOf(documents)) < 0) {
            state.SkipWithError("could not write the book");
            return;
        }
    }
    // What the conversion inflates: every document up to the one the limit refuses.
    const double inflated = double(refused ? ZipLimits().totalBytes : kDocumentBytes);
    ChildReport report;
    for (auto _ : state) {
        QFile::remove(dir.path() + "/big.txt");
        report = convertInChild(epubPath, dir.path() + "/big.txt");
    }
    const int wanted = int(refused ? EpubOutcome::TooLarge : EpubOutcome::Converted);
    if (report.outcome != wanted) {
        state.SkipWithError("the conversion did not end as it should");
        return;
    }
    const double peak = double(report.addedKilobytes) * 1024;
    state.counters["peak_MB"] = peak / (1 << 20);
    state.counters["inflated_MB"] = inflated / (1 << 20);
    state.counters["peak_per_inflated"] = peak / inflated;
}
BENCHMARK(BM_EpubPeakMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EpubUnmatchedEndTags(benchmark::State& state) {
    const int n = int(state.range(0));
    const QString xhtml = QStringLiteral("<p>") + QStringLiteral("<span>").repeated(n) +
                          QStringLiteral("text") + QStringLiteral("</b>").repeated(n);
    for (auto _ : state) benchmark::DoNotOptimize(xhtmlToTextLines(xhtml).lines.size());
    state.SetComplexityN(n);
}
BENCHMARK(BM_EpubUnmatchedEndTags)
    ->RangeMultiplier(2)
    ->Range(25000, 200000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tomelet::bench
