#include "core/pages/line_break_workers.h"

#include <algorithm>
#include <system_error>

#include "core/pages/line_box.h"

namespace tomelet {

namespace {
// A worker looks for a stop this often, in lines and in characters scanned.
constexpr size_t kLinesBetweenChecks = 32;
constexpr qsizetype kCharactersBetweenChecks = 1 << 16;
}  // namespace

LineBreakWorkers::LineBreakWorkers(const QString& text, const LineBreaker& breaker, int workers,
                                   qsizetype callerPart)
    : m_text(text),
      m_callerPart(std::clamp<qsizetype>(callerPart, 0, text.size() + 1)),
      m_window(static_cast<qsizetype>(std::max(workers, 1)) * kChunksAheadPerWorker) {
    m_planCursor = m_callerPart;
    m_cursorAtParagraph = m_planCursor == 0;
    for (int i = 0; i < workers; ++i) m_breakers.push_back(breaker.copy());
    if (workers > 0) m_helper = breaker.copyForThisThread();
}

LineBreakWorkers::~LineBreakWorkers() { stop(); }

void LineBreakWorkers::startWorkers() {
    if (m_started) return;
    m_started = true;
    if (m_breakers.empty()) return;
    // The caller starts one thread, and that one the others: starting a thread takes tens of
    // microseconds, and the caller has pages to show.
    std::vector<std::unique_ptr<LineBreaker>> others = std::move(m_breakers);
    m_breakers.clear();
    std::unique_ptr<LineBreaker> own = std::move(others.back());
    others.pop_back();
    try {
        m_first = std::thread([this, own = std::move(own), others = std::move(others)]() mutable {
            {
                std::lock_guard lock(m_mutex);
                ++m_stats.workers;
            }
            startOthers(others);
            others.clear();
            work(std::move(own));
        });
    } catch (const std::system_error&) {
        // No thread to be had: the caller breaks everything itself.
    }
}

void LineBreakWorkers::startOthers(std::vector<std::unique_ptr<LineBreaker>>& breakers) {
    for (std::unique_ptr<LineBreaker>& breaker : breakers) {
        if (stopping()) return;
        try {
            m_others.emplace_back(&LineBreakWorkers::work, this, std::move(breaker));
        } catch (const std::system_error&) {
            return;  // no more threads to be had: the others break what these leave
        }
        std::lock_guard lock(m_mutex);
        ++m_stats.workers;
    }
}

void LineBreakWorkers::startAllFrom(qsizetype position) {
    if (m_started) return;
    position = std::max<qsizetype>(position, 0);
    if (position < m_callerPart) {
        // No thread runs yet and nothing is planned: the plan starts over from here, with the next
        // paragraph (the one here, if one begins here, is left to the caller).
        m_callerPart = position;
        m_planCursor = position;
        m_cursorAtParagraph = position == 0;
    }
    startWorkers();
}

void LineBreakWorkers::stop() {
    m_started = true;
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_stopping.store(true, std::memory_order_relaxed);
    }
    m_workToDo.notify_all();
    m_chunkDone.notify_all();
    // The first worker starts the others: once it has ended, none is started any more.
    if (m_first.joinable()) m_first.join();
    for (std::thread& thread : m_others)
        if (thread.joinable()) thread.join();
    m_others.clear();
}

LineBreakStats LineBreakWorkers::stats() const {
    std::lock_guard lock(m_mutex);
    return m_stats;
}

qsizetype LineBreakWorkers::afterParagraph(qsizetype end) const {
    const qsizetype size = m_text.size();
    if (end >= size) return size + 1;
    const QChar* data = m_text.constData();
    return end + (data[end] == u'\r' && end + 1 < size && data[end + 1] == u'\n' ? 2 : 1);
}

LineBreakWorkers::Plan LineBreakWorkers::plan(qsizetype from, bool atParagraphStart) const {
    const QChar* data = m_text.constData();
    const qsizetype size = m_text.size();
    qsizetype at = from;
    if (!atParagraphStart) {
        // Inside the caller's part: the first paragraph that begins after it.
        while (at < size && !isParagraphBreak(data[at])) {
            if (++at % kCharactersBetweenChecks == 0 && stopping()) return {at, at, size + 1};
        }
        at = afterParagraph(at);
    }
    Plan chunk{at, at, at};
    while (at <= size && at - chunk.begin < kChunkSize) {
        qsizetype end = at;
        const qsizetype limit = std::min(size, at + kLongestWorkerParagraph + 1);
        while (end < limit && !isParagraphBreak(data[end])) ++end;
        if (end - at > kLongestWorkerParagraph) {
            // A paragraph for the caller: it ends this chunk, or is passed over when it comes first.
            if (at > chunk.begin) break;
            while (end < size && !isParagraphBreak(data[end])) {
                if (++end % kCharactersBetweenChecks == 0 && stopping()) return {at, at, size + 1};
            }
            const qsizetype next = afterParagraph(end);
            return {next, next, next};
        }
        at = afterParagraph(end);
    }
    chunk.end = at;
    chunk.next = at;
    return chunk;
}

bool LineBreakWorkers::breakChunk(const Chunk& chunk, LineBreaker& breaker, Lines& into) const {
    const QChar* data = m_text.constData();
    const qsizetype size = m_text.size();
    if (chunk.begin < size)
        breaker.prepare(QStringView(data + chunk.begin, std::min(chunk.end, size) - chunk.begin));
    for (qsizetype at = chunk.begin; at < chunk.end && at <= size;) {
        qsizetype end = at;
        while (end < size && !isParagraphBreak(data[end])) ++end;
        if (end > at) {
            if (stopping() || chunk.dropped.load(std::memory_order_relaxed)) return false;
            Paragraph paragraph{at, end, into.lines.size(), 0};
            // The text stays alive and unchanged while the workers run: no copy is needed.
            breaker.start(QString::fromRawData(data + at, end - at));
            BrokenLine line;
            while (breaker.nextLine(line)) {
                into.lines.push_back(line);
                if (++paragraph.lineCount % kLinesBetweenChecks == 0 &&
                    (stopping() || chunk.dropped.load(std::memory_order_relaxed))) {
                    breaker.finish();
                    return false;
                }
            }
            breaker.finish();
            into.paragraphs.push_back(paragraph);
        }
        at = afterParagraph(end);
    }
    return true;
}

LineBreakWorkers::Chunk* LineBreakWorkers::takeChunk(bool ordinary) {
    while (m_next < m_chunks.size() && m_chunks[m_next].state != State::Pending) ++m_next;
    if (m_next >= m_chunks.size() || m_next >= m_at + static_cast<size_t>(m_window)) return nullptr;
    if (ordinary && m_chunks[m_next].end - m_chunks[m_next].begin > 2 * kChunkSize) return nullptr;
    Chunk& chunk = m_chunks[m_next++];
    chunk.state = State::Running;
    return &chunk;
}

void LineBreakWorkers::breakTaken(Chunk& chunk, LineBreaker& breaker, std::unique_lock<std::mutex>& lock) {
    Lines lines;
    lock.unlock();
    const bool whole = breakChunk(chunk, breaker, lines);
    if (!whole) lines = Lines();
    lock.lock();
    if (whole && chunk.state == State::Running) {
        chunk.result = std::move(lines);
        chunk.state = State::Done;
        m_chunkDone.notify_one();
    }
}

bool LineBreakWorkers::planMore(std::unique_lock<std::mutex>& lock) {
    if (m_planning || m_planCursor > m_text.size() || m_chunks.size() >= m_at + static_cast<size_t>(m_window))
        return false;
    m_planning = true;
    qsizetype from = m_planCursor;
    bool atParagraph = m_cursorAtParagraph;
    lock.unlock();
    std::vector<Plan> plans;
    for (int i = 0; i < kChunksPerPlan && from <= m_text.size(); ++i) {
        const Plan next = plan(from, atParagraph);
        if (next.end > next.begin) plans.push_back(next);
        from = next.next;
        atParagraph = true;
    }
    lock.lock();
    m_planning = false;
    m_planCursor = from;
    m_cursorAtParagraph = true;
    for (const Plan& next : plans) {
        m_chunks.emplace_back(next.begin, next.end);
        m_workToDo.notify_one();
    }
    return true;
}

void LineBreakWorkers::work(std::unique_ptr<LineBreaker> breaker) {
    std::unique_lock lock(m_mutex);
    while (!m_stopped) {
        if (Chunk* chunk = takeChunk()) {
            breakTaken(*chunk, *breaker, lock);
            continue;
        }
        // A chunk no one has begun, beyond the window: wait until the caller moves on.
        const bool pendingBeyond = m_next < m_chunks.size();
        if (!pendingBeyond && m_planCursor > m_text.size() && !m_planning) break;  // nothing more to come
        if (!pendingBeyond && planMore(lock)) continue;
        ++m_idleWorkers;
        m_workToDo.wait(lock);
        --m_idleWorkers;
    }
    lock.unlock();
    // The breaker's font engines belong to this thread: it goes with it.
    breaker.reset();
}

void LineBreakWorkers::pass(Chunk& chunk) {
    switch (chunk.state) {
        case State::Running:
            chunk.dropped.store(true, std::memory_order_relaxed);
            break;
        case State::Done:
            chunk.result = Lines();
            break;
        default:
            break;
    }
    chunk.state = State::Passed;
}

std::span<const BrokenLine> LineBreakWorkers::linesOf(qsizetype start, qsizetype end) {
    if (start >= m_callerPart) startWorkers();
    std::unique_lock lock(m_mutex);
    if (m_stopped) return {};
    // Each chunk passed makes room in the window for one more: a worker is woken for each.
    int passed = 0;
    while (m_at < m_chunks.size() && m_chunks[m_at].end <= start) {
        pass(m_chunks[m_at++]);
        m_paragraphAt = 0;
        ++passed;
    }
    for (int i = 0; i < std::min(passed, m_idleWorkers); ++i) m_workToDo.notify_one();
    if (m_at >= m_chunks.size()) return {};
    Chunk& chunk = m_chunks[m_at];
    if (start < chunk.begin || start >= end) return {};
    if (start != chunk.begin && !isParagraphBreak(m_text[start - 1])) return {};

    if (chunk.state == State::Pending) {
        // No worker has come to it: the caller breaks it now, the whole chunk at once as a worker
        // would (a breaker given many paragraphs at once may be quicker with them than its box,
        // which is given one at a time).
        ++m_stats.chunksByCaller;
        if (!m_helper) {
            chunk.state = State::Caller;
            return {};
        }
        chunk.state = State::Running;
        breakTaken(chunk, *m_helper, lock);
        if (chunk.state != State::Done) {
            chunk.state = State::Caller;
            return {};
        }
    }
    if (chunk.state == State::Running) {
        // Help while the worker finishes, unless a worker is idle: then the caller is what holds
        // the others up, and its chunk will not be long. Wait only when there is nothing to help
        // with. Helping and waiting end at the deadline (helping may overrun it by one chunk).
        const auto began = std::chrono::steady_clock::now();
        const auto deadline = began + kPatience;
        while (chunk.state == State::Running && !m_stopped && std::chrono::steady_clock::now() < deadline) {
            if (m_helper && m_idleWorkers == 0) {
                if (Chunk* later = takeChunk(true)) {
                    breakTaken(*later, *m_helper, lock);
                    ++m_stats.chunksHelped;
                    continue;
                }
                if (m_next >= m_chunks.size() && planMore(lock)) continue;
            }
            m_chunkDone.wait_until(lock, deadline, [&] { return chunk.state != State::Running; });
        }
        const auto stayed =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began);
        m_stats.longestWait = std::max(m_stats.longestWait, stayed);
        m_stats.totalWait += stayed;
        ++m_stats.waits;
        if (chunk.state == State::Running) {
            chunk.dropped.store(true, std::memory_order_relaxed);
            chunk.state = State::Caller;
            ++m_stats.chunksByCaller;
            return {};
        }
    }
    if (chunk.state != State::Done) return {};
    if (!chunk.used) {
        chunk.used = true;
        ++m_stats.chunksFromWorkers;
    }

    const std::vector<Paragraph>& paragraphs = chunk.result.paragraphs;
    while (m_paragraphAt < paragraphs.size() && paragraphs[m_paragraphAt].start < start) ++m_paragraphAt;
    if (m_paragraphAt >= paragraphs.size()) return {};
    const Paragraph& paragraph = paragraphs[m_paragraphAt];
    if (paragraph.start != start || paragraph.end != end) return {};
    ++m_stats.paragraphsFromWorkers;
    return {chunk.result.lines.data() + paragraph.firstLine, paragraph.lineCount};
}

}  // namespace tomelet
