#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "core/pages/line_breaker.h"
#include "core/pages/precomputed_lines.h"

namespace tomelet {

// What the workers of one layout did, for benchmarks and tests.
struct LineBreakStats {
    int workers = 0;
    // Chunks of paragraphs whose lines the caller took from a worker.
    int chunksFromWorkers = 0;
    // Chunks the caller broke itself: no worker had begun them when it came to them, or one was too
    // slow with them.
    int chunksByCaller = 0;
    // Chunks the caller broke for later while it waited for a worker.
    int chunksHelped = 0;
    // Paragraphs whose lines came from a worker.
    qint64 paragraphsFromWorkers = 0;
    // The caller's longest stay with a chunk a worker was still breaking (waiting, and helping with
    // other chunks meanwhile), all such stays together, and how many there were.
    std::chrono::nanoseconds longestWait{0};
    std::chrono::nanoseconds totalWait{0};
    int waits = 0;
};

// Breaks the paragraphs of a text into lines in worker threads, ahead of the caller, and hands the
// lines over to the caller's measuring box in the order of the text.
//
// The text is cut into chunks of whole paragraphs, a few thousand characters each, planned as the
// workers go; each worker takes the next chunk and breaks it with its own copy of the caller's
// breaker. The caller breaks the start of the text itself (the caller's part, which
// startAllFrom() may end sooner), so that the first pages come as soon as they would without
// workers (which start only then, see startWorkers()), and every paragraph
// longer than kLongestWorkerParagraph: such a paragraph is fed to the box in pieces and broken
// from where the last page was cut, so its lines are the box's own to make.
//
// When the caller comes to a chunk that no worker has begun it breaks it itself, with a copy of the
// breaker of its own, the whole chunk at once as a worker does (in its box only when it has no
// workers, or when it is stopping). When
// it comes to one a worker is still breaking, it helps meanwhile: it breaks the next chunk no one
// has begun, as a worker would, with a copy of the breaker of its own (but not one that ends in a
// long paragraph, so that helping keeps the caller away only briefly), unless a worker is idle:
// then the workers are waiting for the caller to move on, not the other way. With nothing to help
// with it waits. Helping and waiting end after kPatience (helping may overrun it by one chunk):
// then the caller breaks the chunk itself and the worker's lines are dropped. Workers run at most
// a window of chunks ahead of the caller, so that lines not yet wanted take little memory.
//
// Its functions are called on the caller's thread, the one that made it; the workers are threads of
// its own.
class LineBreakWorkers : public PrecomputedLines {
public:
    // Paragraphs longer than this are never given to a worker.
    static constexpr qsizetype kLongestWorkerParagraph = 30000;
    // The size a chunk grows to (it ends with a whole paragraph).
    static constexpr qsizetype kChunkSize = 4096;
    // How long the caller stays with one chunk a worker is still breaking.
    static constexpr std::chrono::milliseconds kPatience{3};
    // How many chunks each worker may run ahead of the caller.
    static constexpr int kChunksAheadPerWorker = 24;
    // How many chunks one planning step plans at most.
    static constexpr int kChunksPerPlan = 4;

    // Workers for the paragraphs of `text` that begin at or after `callerPart`; the caller breaks
    // those before it. Each worker, and the caller when it helps, breaks with a copy of `breaker`,
    // made here. No thread runs before startWorkers().
    LineBreakWorkers(const QString& text, const LineBreaker& breaker, int workers, qsizetype callerPart);
    // Stops the workers and waits for them (see stop()).
    ~LineBreakWorkers() override;
    LineBreakWorkers(const LineBreakWorkers&) = delete;
    LineBreakWorkers& operator=(const LineBreakWorkers&) = delete;

    // Starts every worker (the first one starts the others). Asking for lines beyond the caller's
    // part starts them.
    void startWorkers();
    // Ends the caller's part at `position` when that is sooner, and starts every worker: the caller
    // has broken the text up to about there and is about to do something else for a while (show
    // the first pages), so the workers take on the rest at once. Only before any worker runs.
    void startAllFrom(qsizetype position);

    std::span<const BrokenLine> linesOf(qsizetype start, qsizetype end) override;

    // Stops every worker between two lines and waits until all have ended; lines not handed over
    // are dropped. Nothing is handed over after it.
    void stop();

    // What has happened so far.
    LineBreakStats stats() const;

private:
    enum class State { Pending, Running, Done, Caller, Passed };

    struct Paragraph {
        qsizetype start = 0;
        qsizetype end = 0;
        size_t firstLine = 0;
        size_t lineCount = 0;
    };

    struct Lines {
        std::vector<Paragraph> paragraphs;
        std::vector<BrokenLine> lines;
    };

    // Whole paragraphs: the first begins at `begin`, the paragraph after the last at `end`.
    struct Chunk {
        Chunk(qsizetype b, qsizetype e) : begin(b), end(e) {}
        const qsizetype begin;
        const qsizetype end;
        State state = State::Pending;
        // The caller has taken lines from it.
        bool used = false;
        // Set when the chunk's lines are no longer wanted; its worker stops at the next line.
        std::atomic<bool> dropped{false};
        Lines result;
    };

    // The next chunk from paragraph start `from`: empty when it starts with a paragraph too long
    // for the workers, which `next` then leads past.
    struct Plan {
        qsizetype begin = 0;
        qsizetype end = 0;
        qsizetype next = 0;
    };

    void work(std::unique_ptr<LineBreaker> breaker);
    // Run by the first worker: starts a worker with each of `breakers`, unless the workers stop.
    void startOthers(std::vector<std::unique_ptr<LineBreaker>>& breakers);
    // The next chunk no one has begun, within the window, marked as running; null when none, or
    // when `ordinary` and it is larger than two kChunkSize (it ends in a long paragraph).
    Chunk* takeChunk(bool ordinary = false);
    // Breaks `chunk` (taken by takeChunk) with the lock released, and hands its lines over.
    void breakTaken(Chunk& chunk, LineBreaker& breaker, std::unique_lock<std::mutex>& lock);
    // Plans the next few chunks with the lock released, unless another thread is planning, every
    // chunk is planned or the window is full. False when it did not plan.
    bool planMore(std::unique_lock<std::mutex>& lock);
    Plan plan(qsizetype from, bool atParagraphStart) const;
    bool breakChunk(const Chunk& chunk, LineBreaker& breaker, Lines& into) const;
    qsizetype afterParagraph(qsizetype end) const;
    void pass(Chunk& chunk);
    bool stopping() const { return m_stopping.load(std::memory_order_relaxed); }

    // The text, kept alive and unchanged for the workers.
    const QString m_text;
    qsizetype m_callerPart;
    const qsizetype m_window;
    // The workers' breakers until they start, and the caller's own; the caller's alone, as are the
    // first worker's thread and whether the workers have been started (or none will be).
    std::vector<std::unique_ptr<LineBreaker>> m_breakers;
    std::unique_ptr<LineBreaker> m_helper;
    bool m_started = false;

    mutable std::mutex m_mutex;
    // Workers wait on m_workToDo for a chunk to take (the caller moved on, or chunks were planned),
    // each woken for one chunk, not all at once; the caller waits on m_chunkDone for a worker to
    // finish the chunk it stays with.
    std::condition_variable m_workToDo;
    std::condition_variable m_chunkDone;
    bool m_stopped = false;
    std::atomic<bool> m_stopping{false};
    std::deque<Chunk> m_chunks;
    // The next chunk a worker may take.
    size_t m_next = 0;
    // Planning goes on at m_planCursor (a paragraph start when m_cursorAtParagraph, else anywhere
    // in a paragraph); beyond the text once every chunk is planned. One thread plans at a time.
    qsizetype m_planCursor = 0;
    bool m_cursorAtParagraph = false;
    bool m_planning = false;
    // Workers waiting for something to do.
    int m_idleWorkers = 0;
    // The caller is at chunk m_at, at its paragraph m_paragraphAt.
    size_t m_at = 0;
    size_t m_paragraphAt = 0;
    LineBreakStats m_stats;

    // The first worker, started by the caller, and the others, started by the first (which alone
    // touches m_others until stop() has joined it).
    std::thread m_first;
    std::vector<std::thread> m_others;
};

}  // namespace tomelet
