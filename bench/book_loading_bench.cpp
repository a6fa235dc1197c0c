#include "book_loading_bench.h"

#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "bench_window.h"
#include "core/pages/open_book.h"
#include "core/pages/page_layout.h"
#include "core/shell/files.h"
#include "core/shell/text_decoding.h"
#include "silent_prompts.h"
#include "ui/opening/book_opening.h"
#include "ui/pages/book_pages.h"
#include "ui/shell/book_main_parts.h"

namespace tomelet::bench {
namespace {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Resets the peak resident set to the present one.
void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// The longest gaps between the beats of a timer every 5 ms on the window's thread: how long its
// events waited at most.
class Ping {
public:
    Ping() {
        m_timer.setInterval(5);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // The longest gap so far, the time until now counted as one, in ms; starts a new stretch.
    double takeLongest() {
        const qint64 now = m_clock.nsecsElapsed();
        const double longest = std::max(m_longest, now - m_last) / 1e6;
        m_longest = 0;
        m_last = now;
        return longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

struct Opening {
    double loadedMs = 0, firstSpreadMs = 0, wholeMs = 0, loadStallMs = 0, layoutStallMs = 0, peakRatio = 0;
    // The same book laid out again (its old pages let go of first): the whole time and the longest stall.
    double againMs = 0, againStallMs = 0;
    long peakMb = 0;
    int pages = 0;
};

// Opens `path` as the reader does from "Opening Book" on: the text read into the open book (on the
// window's thread as before when `before`, else as the opening reads it now), then the layout.
Opening open(BookMain& main, const QString& path, bool before) {
    OpenBook& book = parts(main).RTFPage();
    book.setText(QString());
    book.pageStore().clear();
    book.pageStore().shrink_to_fit();
    book.forgetPages();
    malloc_trim(0);
    const long baseKb = statusKb("VmRSS");
    resetPeak();
    parts(main).state().BookIsListed = false;
    Opening result;
    QElapsedTimer clock;
    bool shown = false;
    const QMetaObject::Connection spread = QObject::connect(&book, &OpenBook::spreadShown, [&] {
        if (!shown) result.firstSpreadMs = clock.nsecsElapsed() / 1e6;
        shown = true;
    });
    Ping ping;
    clock.start();
    if (before) {
        // The road of the reader before: the bytes read and decoded, then the line breaks rewritten,
        // all on the window's thread.
        QCoreApplication::processEvents();
        book.setText(decodeTextInSteps(readRegularFile(path).value_or(QByteArray())));
        parts(main).state().BookIsOpen = true;
    } else if (!parts(main).opening().SuccessfullyOpenedFile(path, PlainTextKind)) {
        std::printf("could not open %s\n", qPrintable(path));
    }
    result.loadedMs = clock.nsecsElapsed() / 1e6;
    result.loadStallMs = ping.takeLongest();
    parts(main).pages().LoadPageArray();
    result.wholeMs = clock.nsecsElapsed() / 1e6;
    result.layoutStallMs = ping.takeLongest();
    QObject::disconnect(spread);
    result.pages = book.PageCount();
    result.peakMb = (statusKb("VmHWM") - baseKb) / 1024;
    const double utf16Mb = book.text().size() * 2.0 / (1 << 20);
    result.peakRatio = utf16Mb > 0 ? result.peakMb / utf16Mb : 0;
    ping.takeLongest();
    clock.restart();
    parts(main).pages().LoadPageArray();
    result.againMs = clock.nsecsElapsed() / 1e6;
    result.againStallMs = ping.takeLongest();
    return result;
}

}  // namespace

void bookLoadingReport(const QString& bookPath, const std::vector<int>& megabytes) {
    QFile source(bookPath);
    if (!source.open(QIODevice::ReadOnly)) {
        std::printf("book loading: %s is missing (the shared corpus is not there)\n", qPrintable(bookPath));
        return;
    }
    QByteArray piece = source.readAll();
    if (piece.startsWith("\xEF\xBB\xBF")) piece.remove(0, 3);
    SilentPrompts prompts;
    BookMain main(prompts);
    bench::showMaximised(main);
    std::printf(
        "\nOpening a generated book in the shown main window (%s, %d x %d); stalls are the longest "
        "gaps of a 5 ms timer:\n",
        qPrintable(QGuiApplication::platformName()), main.width(), main.height());
    for (const int mb : megabytes) {
        QTemporaryFile file;
        if (!file.open()) return;
        const qint64 size = qint64(mb) << 20;
        for (qint64 written = 0; written < size; written += piece.size())
            file.write(piece.constData(), std::min<qint64>(piece.size(), size - written));
        file.flush();
        {
            // The reading and the decoding alone, on this thread: the two steps of before, the one
            // pass of now.
            QElapsedTimer clock;
            clock.start();
            const QByteArray bytes = readRegularFile(file.fileName()).value_or(QByteArray());
            const double readMs = clock.nsecsElapsed() / 1e6;
            clock.restart();
            QString text = decodeTextInSteps(bytes);
            const double stepsMs = clock.nsecsElapsed() / 1e6;
            text = QString();
            clock.restart();
            text = decodeText(bytes);
            const double onePassMs = clock.nsecsElapsed() / 1e6;
            text = QString();
            // Read and decoded as a book is opened: counted while read, its beginning told on the way.
            double toldMs = 0;
            const TextBeginning beginning{kTextBeginning,
                                          [&](QString) { toldMs = clock.nsecsElapsed() / 1e6; }};
            clock.restart();
            text = readTextFile(file.fileName(), nullptr, &beginning).value_or(QString());
            std::printf(
                "%5d MB read %.1f ms, decoded in steps %.1f ms, in one pass %.1f ms; read and decoded %.1f "
                "ms, "
                "the beginning told at %.1f ms\n",
                mb, readMs, stepsMs, onePassMs, clock.nsecsElapsed() / 1e6, toldMs);
        }
        for (const bool before : {true, false}) {
            const Opening o = open(main, file.fileName(), before);
            std::printf(
                "%5d MB %-7s %7d pages  text in %7.1f ms  first spread %8.1f ms  whole %8.1f ms  longest "
                "stall: loading "
                "%7.1f ms, layout %6.1f ms  peak memory %6ld MB = %.2fx the text's UTF-16  laid out again "
                "%8.1f ms, longest stall %6.1f ms\n",
                mb, before ? "before" : "now", o.pages, o.loadedMs, o.firstSpreadMs, o.wholeMs, o.loadStallMs,
                o.layoutStallMs, o.peakMb, o.peakRatio, o.againMs, o.againStallMs);
            std::fflush(stdout);
        }
    }
    main.hide();
}

}  // namespace tomelet::bench
