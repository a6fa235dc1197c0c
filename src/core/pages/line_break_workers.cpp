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
    : m_text(text), m_window(static_cast<qsizetype>(std::max(workers, 1)) * kChunksAheadPerWorker) {
    m_planCursor = std::clamp<qsizetype>(callerPart, 0, m_text.size() + 1);
    m_cursorAtParagraph = m_planCursor == 0;
    for (int i = 0; i < workers; ++i) {
        std::unique_ptr<LineBreaker> copy = breaker.copy();
        try {
            m_threads.emplace_back(&LineBreakWorkers::work, this, std::move(copy));
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the caller breaks what the others leave
        }
    }
    m_stats.workers = static_cast<int>(m_threads.size());
}

LineBreakWorkers::~LineBreakWorkers() { stop(); }

void LineBreakWorkers::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_stopping.store(true, std::memory_order_relaxed);
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        if (thread.joinable()) thread.join();
    m_threads.clear();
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

void LineBreakWorkers::work(std::unique_ptr<LineBreaker> breaker) {
    Lines lines;
    std::unique_lock lock(m_mutex);
    while (!m_stopped) {
        while (m_next < m_chunks.size() && m_chunks[m_next].state != State::Pending) ++m_next;
        const size_t limit = m_at + static_cast<size_t>(m_window);
        if (m_next < m_chunks.size()) {
            if (m_next >= limit) {
                m_changed.wait(lock);
                continue;
            }
            Chunk& chunk = m_chunks[m_next++];
            chunk.state = State::Running;
            lock.unlock();
            const bool whole = breakChunk(chunk, *breaker, lines);
            lock.lock();
            if (whole && chunk.state == State::Running) {
                chunk.result = std::move(lines);
                chunk.state = State::Done;
                m_changed.notify_all();
            }
            lines = Lines();
            continue;
        }
        if (m_planCursor > m_text.size()) break;  // every chunk is planned and taken
        if (!m_planning && m_chunks.size() < limit) {
            m_planning = true;
            const qsizetype from = m_planCursor;
            const bool atParagraph = m_cursorAtParagraph;
            lock.unlock();
            const Plan next = plan(from, atParagraph);
            lock.lock();
            m_planning = false;
            m_planCursor = next.next;
            m_cursorAtParagraph = true;
            if (next.end > next.begin) m_chunks.emplace_back(next.begin, next.end);
            m_changed.notify_all();
            continue;
        }
        m_changed.wait(lock);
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
    std::unique_lock lock(m_mutex);
    if (m_stopped) return {};
    bool moved = false;
    while (m_at < m_chunks.size() && m_chunks[m_at].end <= start) {
        pass(m_chunks[m_at++]);
        m_paragraphAt = 0;
        moved = true;
    }
    if (moved) m_changed.notify_all();
    if (m_at >= m_chunks.size()) return {};
    Chunk& chunk = m_chunks[m_at];
    if (start < chunk.begin || start >= end) return {};
    if (start != chunk.begin && !isParagraphBreak(m_text[start - 1])) return {};

    if (chunk.state == State::Pending) {
        // No worker has come to it: the caller is as quick breaking it itself.
        chunk.state = State::Caller;
        ++m_stats.chunksByCaller;
        return {};
    }
    if (chunk.state == State::Running) {
        const auto began = std::chrono::steady_clock::now();
        m_changed.wait_for(lock, kPatience, [&] { return chunk.state != State::Running; });
        const auto waited = std::chrono::steady_clock::now() - began;
        m_stats.longestWait =
            std::max(m_stats.longestWait, std::chrono::duration_cast<std::chrono::nanoseconds>(waited));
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
