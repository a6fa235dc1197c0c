// The index searches on War and Peace, laid out by the layout engine in the design font on the
// reader's usual page, against plain QString::indexOf passes over the same pages: adding one word
// (a search of every page) and Update All with fifty entries. Each runs as the index form runs it,
// in slices with events let run between them. Then the cost of many stored words: loading up to
// 10,000 of them into the entry list and Update All on them, against the number of words. See
// README.md.
#include "index_bench.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QListWidget>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <numeric>
#include <vector>

#include "bench_timing.h"
#include "core/index/index_entry.h"
#include "core/index/index_file.h"
#include "core/index/index_update.h"
#include "core/index/page_word_search.h"
#include "core/index/search_slices.h"
#include "core/pages/page_layout.h"
#include "core/shell/files.h"
#include "core/shell/text_decoding.h"
#include "ui/pages/page_metrics.h"
#include "ui/pages/text_layout_box.h"

namespace tomelet::bench {

namespace {

// Fifty index words a reader of the book might keep: its people and places (with the translation's
// accents), things and ideas, a few common words that are on nearly every page, and two that are
// not in the book at all (their entries are lost on an update). Then two phrases, long words for the
// search.
// clang-format off
const char* const kWords[] = {
    "Pierre", "Natásha", "Andrew", "Nicholas", "Borís", "Kutúzov", "Napoleon", "Moscow", "Petersburg",
    "Smolénsk", "Borodinó", "Rostóv", "Bolkónski", "Denísov", "Dólokhov", "Anatole", "Hélène", "Sónya",
    "Mary", "Vasíli", "Kurágin", "Bagratión", "Alexander", "Austerlitz", "Freemason", "battle", "cavalry",
    "hussar", "regiment", "French", "Russia", "snow", "wolf", "duel", "ball", "wound", "letter", "prayer",
    "love", "death", "God", "peace", "war", "history", "freedom", "Karatáev", "Platón", "Tíkhon",
    "whale", "harpoon",
    "Prince Andrew Bolkónski", "the unexpected arrival of the Emperor"};
// clang-format on
constexpr int kIndexWords = 50;
constexpr int kPhrases = 2;
static_assert(std::size(kWords) == kIndexWords + kPhrases);

QStringList wordsOf(int from, int count) {
    QStringList words;
    for (int i = from; i < from + count; ++i) words.append(QString::fromUtf8(kWords[i]));
    return words;
}
QStringList benchWords() { return wordsOf(0, kIndexWords); }
QStringList benchPhrases() { return wordsOf(kIndexWords, kPhrases); }

class NoHooks : public PageLayoutHooks {
public:
    void pageMade(int, int) override {}
    bool letEventsRun() override { return true; }
};

// The pages the reader makes of the book in a window of about 1000 x 700 pixels: a page box of
// 472 x 655 pixels (lines 462 pixels wide), the design font (the system's sans-serif face at 8.25
// points, measured as the reader measures it), as bench/layout_bench.cpp lays it out.
std::vector<QString> layOutBook(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    QString text = decodeText(file.readAll());
    QFont upright(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    upright.setPointSizeF(8.25);
    QFont italic = upright;
    italic.setItalic(true);
    TextLayoutBox box(measuringFont(italic, upright), 472 - 2 * 1 - 2 * 4);
    std::vector<QString> pages;
    int pageCount = 0;
    PageLayoutEngine engine(box, pages, pageCount);
    NoHooks hooks;
    engine.run(text, linesPerPageFor(655, QFontMetrics(upright).height()),
               QStringLiteral("                         "), 0, hooks);
    pages.resize(static_cast<size_t>(pageCount));
    return pages;
}

// Lets events run as the index form does between slices, and notes the longest time the windows
// waited for their turn.
struct EventTurns {
    bool operator()() {
        const Clock::time_point now = Clock::now();
        longestWait = std::max(longestWait, std::chrono::duration<double, std::milli>(now - last).count());
        QCoreApplication::processEvents();
        last = Clock::now();
        ++turns;
        return true;
    }
    Clock::time_point last = Clock::now();
    double longestWait = 0;
    int turns = 0;
};

}  // namespace

// The measured runs. Not inlined, so that profiles show them apart.

// One plain pass: every page asked for the word, as QString does it.
[[gnu::noinline]] int measuredIndexOfPass(const std::vector<QString>& pages, const QString& word) {
    int hits = 0;
    for (const QString& page : pages) hits += page.indexOf(word, 0, Qt::CaseInsensitive) >= 0 ? 1 : 0;
    return hits;
}

// Adding a word, as AddAWord does it: the search of every page in slices, events between them, the
// entry built.
[[gnu::noinline]] QString measuredAddWord(const std::vector<QString>& pages, const QString& word,
                                          EventTurns& turns) {
    PageWordSearch search(pages, {word});
    runInSlices(search, turns);
    return indexEntry(word, search.pagesOf(0));
}

// Update All, as UpdateAllWords does it: every entry's word in one search in slices, events
// between them, the outcomes applied to the list.
[[gnu::noinline]] QStringList measuredUpdateAll(const std::vector<QString>& pages, const QStringList& entries,
                                                EventTurns& turns, QStringList& lost) {
    IndexUpdate update(pages, entries);
    runInSlices(update, turns);
    return entriesAfterUpdate(entries, update.outcomes(), &lost);
}

// Loading the stored words as LoadPreviousIndex does it: the preference file read, the entries put
// in order, the entry list filled at once.
[[gnu::noinline]] int measuredLoadWords(const QString& prfPath, QListWidget& list) {
    const std::optional<QStringList> stored = readIndexEntries(prfPath);
    list.clear();
    list.addItems(withEntries({}, stored.value_or(QStringList())));
    return list.count();
}

// The same entries put in as the form once did it: one at a time, each at its sorted place in a
// copy of the whole list read from the list box. For comparison.
[[gnu::noinline]] int measuredLoadOneAtATime(const QStringList& entries, QListWidget& list) {
    list.clear();
    for (const QString& entry : entries) {
        QStringList listed;
        listed.reserve(list.count());
        for (int i = 0; i < list.count(); ++i) listed.append(list.item(i)->text());
        list.insertItem(static_cast<int>(sortedPlace(listed, entry)), entry);
    }
    return list.count();
}

// Update All on the entries in the list box, as UpdateAllWords does it: the entries read from the
// list, one search of every page in slices, the outcomes applied, the list filled anew.
[[gnu::noinline]] int measuredUpdateList(const std::vector<QString>& pages, QListWidget& list,
                                         EventTurns& turns) {
    QStringList entries;
    entries.reserve(list.count());
    for (int i = 0; i < list.count(); ++i) entries.append(list.item(i)->text());
    QStringList lost;
    const QStringList updated = measuredUpdateAll(pages, entries, turns, lost);
    list.clear();
    list.addItems(updated);
    return list.count();
}

namespace {

QStringList entriesOf(const std::vector<QString>& pages, const QStringList& words) {
    QStringList entries;
    for (const QString& word : words) {
        EventTurns turns;
        const QString entry = measuredAddWord(pages, word, turns);
        entries = withEntry(entries, entry.isEmpty() ? unnumberedEntry(word) : entry);
    }
    return entries;
}

// The distinct words of the pages (runs of letters, two or more, told apart ignoring case), in the
// order they first occur: words the book holds, as many as asked for or as there are.
QStringList distinctWords(const std::vector<QString>& pages, int count) {
    QStringList words;
    QSet<QString> seen;
    for (const QString& page : pages) {
        qsizetype start = -1;
        for (qsizetype i = 0; i <= page.size() && words.size() < count; ++i) {
            const bool letter = i < page.size() && page[i].isLetter();
            if (letter && start < 0) start = i;
            if (letter || start < 0) continue;
            const QString word = page.mid(start, i - start);
            start = -1;
            if (word.size() < 2 || seen.contains(word.toCaseFolded())) continue;
            seen.insert(word.toCaseFolded());
            words.append(word);
        }
        if (words.size() >= count) break;
    }
    return words;
}

// A book preference file whose index block holds `words`, in a directory that lasts as long as it.
struct StoredWords {
    explicit StoredWords(const QStringList& words) {
        QStringList lines = {QStringLiteral("Title = War and Peace"), QStringLiteral("Bookmark = 0"),
                             QStringLiteral("Notes:"), QStringLiteral("Notes End:"),
                             QStringLiteral("Index words:")};
        lines += words;
        lines.append(QStringLiteral("Index End:"));
        path = dir.path() + QStringLiteral("/BK0.PRF");
        if (writeFileWhole(path, encodeTextLines(lines)).failed) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(2);
        }
    }
    QTemporaryDir dir;
    QString path;
};

constexpr int kManyWords = 10000;

void manyWordsReport(const std::vector<QString>& pages, int rounds) {
    const QStringList all = distinctWords(pages, kManyWords);
    std::printf(
        "many stored words (distinct words of the book, in the order they first occur), median of %d:\n"
        "   words |   load ms   us/word | update all ms  us/word | one at a time: load ms  us/word\n",
        rounds);
    QListWidget list;
    for (int count = kManyWords / 8; count <= static_cast<int>(all.size()); count *= 2) {
        const QStringList words = all.mid(0, count);
        const StoredWords stored(words);
        std::vector<double> loads;
        std::vector<double> updates;
        for (int round = 0; round < rounds; ++round) {
            Clock::time_point start = Clock::now();
            benchmark::DoNotOptimize(measuredLoadWords(stored.path, list));
            loads.push_back(millisecondsSince(start));
            EventTurns turns;
            start = Clock::now();
            benchmark::DoNotOptimize(measuredUpdateList(pages, list, turns));
            updates.push_back(millisecondsSince(start));
        }
        // Once: it is slow.
        QStringList unnumbered;
        for (const QString& word : words) unnumbered.append(unnumberedEntry(word));
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(measuredLoadOneAtATime(unnumbered, list));
        const double oneAtATime = millisecondsSince(start);
        const double load = median(loads);
        const double update = median(updates);
        std::printf("  %6d | %9.2f %9.2f | %13.2f %8.2f | %22.2f %8.2f\n", count, load, 1e3 * load / count,
                    update, 1e3 * update / count, oneAtATime, 1e3 * oneAtATime / count);
    }
    std::printf("  (the time a word takes stays level when the cost is linear in the number of words)\n\n");
    std::fflush(stdout);
}

}  // namespace

void indexReport(const QString& bookPath, int rounds) {
    const std::vector<QString> pages = layOutBook(bookPath);
    const std::vector<QString> half(pages.begin(),
                                    pages.begin() + static_cast<std::ptrdiff_t>(pages.size() / 2));
    const auto charactersOf = [](const std::vector<QString>& list) {
        qsizetype n = 0;
        for (const QString& page : list) n += page.size();
        return static_cast<double>(n);
    };
    const QStringList words = benchWords();
    const QStringList searched = words + benchPhrases();
    std::printf(
        "Index search: %s laid out by the layout engine, %zu pages, %.0f characters of page text;\n"
        "searches run in slices of %lld ms, events let run after each\n",
        qPrintable(bookPath.section(u'/', -1)), pages.size(), charactersOf(pages),
        static_cast<long long>(kSearchSlice.count()));

    // Warm: the tables made once, the caches.
    for (const QString& word : searched) measuredIndexOfPass(pages, word);
    const QStringList entries = entriesOf(pages, words);
    const QStringList halfEntries = entriesOf(half, words);

    std::map<QString, std::vector<double>> passTimes;
    std::map<QString, std::vector<double>> addTimes;
    std::vector<double> updateTimes;
    std::vector<double> halfUpdateTimes;
    double longestWait = 0;
    int slices = 0;
    qsizetype lostCount = 0;
    for (int round = 0; round < rounds; ++round) {
        // Interleaved, and in turns first, so that drift in the machine's speed falls on both.
        for (const QString& word : searched) {
            for (int side = 0; side < 2; ++side) {
                const Clock::time_point start = Clock::now();
                if ((side == 0) == (round % 2 == 0)) {
                    benchmark::DoNotOptimize(measuredIndexOfPass(pages, word));
                    passTimes[word].push_back(millisecondsSince(start));
                } else {
                    EventTurns turns;
                    benchmark::DoNotOptimize(measuredAddWord(pages, word, turns));
                    addTimes[word].push_back(millisecondsSince(start));
                }
            }
        }
        EventTurns turns;
        QStringList lost;
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(measuredUpdateAll(pages, entries, turns, lost));
        updateTimes.push_back(millisecondsSince(start));
        longestWait = std::max(longestWait, turns.longestWait);
        slices = turns.turns;
        lostCount = lost.size();

        EventTurns halfTurns;
        start = Clock::now();
        benchmark::DoNotOptimize(measuredUpdateAll(half, halfEntries, halfTurns, lost));
        halfUpdateTimes.push_back(millisecondsSince(start));
    }

    std::vector<double> passes;
    std::vector<double> ratios;
    double passSum = 0;
    double addSum = 0;
    QString slowestWord;
    for (const QString& word : words) {
        const double pass = median(passTimes[word]);
        const double add = median(addTimes[word]);
        passes.push_back(pass);
        passSum += pass;
        addSum += add;
        if (ratios.empty() || add / pass > *std::max_element(ratios.begin(), ratios.end()))
            slowestWord = word;
        ratios.push_back(add / pass);
    }
    const double passMean = passSum / static_cast<double>(words.size());
    const double update = median(updateTimes);
    const double halfUpdate = median(halfUpdateTimes);

    std::printf(
        "\nplain pass, page.indexOf(word, 0, Qt::CaseInsensitive) on every page, median per word:\n"
        "  %lld words: mean %.2f ms, fastest %.2f ms, slowest %.2f ms\n",
        static_cast<long long>(words.size()), passMean, *std::min_element(passes.begin(), passes.end()),
        *std::max_element(passes.begin(), passes.end()));
    std::printf(
        "add one word (the search of every page, the entry built), median per word, against the\n"
        "word's own plain pass (goal 1.5 or less):\n"
        "  all %lld words %.3f x (time over time), median word %.3f x, slowest word %.3f x (%s)\n",
        static_cast<long long>(words.size()), addSum / passSum, median(ratios),
        *std::max_element(ratios.begin(), ratios.end()), qPrintable(slowestWord));
    for (const QString& phrase : benchPhrases()) {
        const double pass = median(passTimes[phrase]);
        const double add = median(addTimes[phrase]);
        std::printf("  \"%s\": %.2f ms against %.2f ms, %.3f x\n", qPrintable(phrase), add, pass, add / pass);
    }
    std::printf(
        "update all, %lld entries (%lld of them lost), median %.2f ms (goal 1.5 or less):\n"
        "  %.3f x one plain pass (of the mean word)\n"
        "  %.4f x the %lld plain passes of a word-by-word update\n",
        static_cast<long long>(entries.size()), static_cast<long long>(lostCount), update, update / passMean,
        update / passSum, static_cast<long long>(words.size()));
    std::printf(
        "  linear in the text: %.2f ns a character on the first half of the pages (%.2f ms), %.2f ns on\n"
        "  the whole book\n",
        1e6 * halfUpdate / charactersOf(half), halfUpdate, 1e6 * update / charactersOf(pages));
    std::printf(
        "  events let run after %d slice(s); the longest the windows waited for their turn: %.1f ms\n\n",
        slices, longestWait);
    std::fflush(stdout);

    manyWordsReport(pages, rounds);
}

namespace {

const std::vector<QString>& benchPages() {
    static const std::vector<QString> pages =
        layOutBook(QStringLiteral(TOMELET_CORPUS_DIR "/books/pg2600-war-and-peace.txt"));
    return pages;
}

void BM_IndexOfPass(benchmark::State& state) {
    const std::vector<QString>& pages = benchPages();
    const QString word = QString::fromUtf8(kWords[state.range(0)]);
    state.SetLabel(word.toStdString());
    for (auto _ : state) benchmark::DoNotOptimize(measuredIndexOfPass(pages, word));
}
BENCHMARK(BM_IndexOfPass)->Arg(0)->Arg(48)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_IndexAddWord(benchmark::State& state) {
    const std::vector<QString>& pages = benchPages();
    const QString word = QString::fromUtf8(kWords[state.range(0)]);
    state.SetLabel(word.toStdString());
    for (auto _ : state) {
        EventTurns turns;
        benchmark::DoNotOptimize(measuredAddWord(pages, word, turns));
    }
}
BENCHMARK(BM_IndexAddWord)->Arg(0)->Arg(48)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_IndexUpdateAll(benchmark::State& state) {
    const std::vector<QString>& pages = benchPages();
    const QStringList entries = entriesOf(pages, benchWords());
    for (auto _ : state) {
        EventTurns turns;
        QStringList lost;
        benchmark::DoNotOptimize(measuredUpdateAll(pages, entries, turns, lost));
    }
    state.counters["entries"] = static_cast<double>(entries.size());
}
BENCHMARK(BM_IndexUpdateAll)->Unit(benchmark::kMillisecond);

// Loading, and then Update All on, N stored words: distinct words of the book.
void BM_IndexLoadStoredWords(benchmark::State& state) {
    const StoredWords stored(distinctWords(benchPages(), static_cast<int>(state.range(0))));
    QListWidget list;
    for (auto _ : state) benchmark::DoNotOptimize(measuredLoadWords(stored.path, list));
    state.counters["words"] = static_cast<double>(list.count());
}
BENCHMARK(BM_IndexLoadStoredWords)->Arg(1250)->Arg(kManyWords)->Unit(benchmark::kMillisecond);

void BM_IndexUpdateAllStoredWords(benchmark::State& state) {
    const StoredWords stored(distinctWords(benchPages(), static_cast<int>(state.range(0))));
    QListWidget list;
    for (auto _ : state) {
        state.PauseTiming();
        measuredLoadWords(stored.path, list);
        state.ResumeTiming();
        EventTurns turns;
        benchmark::DoNotOptimize(measuredUpdateList(benchPages(), list, turns));
    }
    state.counters["words"] = static_cast<double>(list.count());
}
BENCHMARK(BM_IndexUpdateAllStoredWords)->Arg(1250)->Arg(kManyWords)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tomelet::bench
