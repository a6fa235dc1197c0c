#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/pages/line_breaker.h"

namespace tomelet::testing {

// A line breaker for logic tests: every character is one cell wide and a line holds `width` cells;
// a line breaks after the last blank that fits (blanks hang past the end), or inside a word longer
// than a line. A line holding a '#' takes the room of two. Copies (the workers' breakers) count
// what they do in a record shared with the original; the original, or the copies working on other
// threads than the one that made the record, may be made slow, and those copies may be held.

class GridLineBreaker : public LineBreaker {
public:
    struct Record {
        std::atomic<int> copiesMade{0};
        std::atomic<int> copiesAlive{0};
        std::atomic<qint64> paragraphsByCopies{0};
        std::atomic<qsizetype> longestParagraphOfCopies{0};
        // Each line a copy makes on another thread than the one that made the record takes this
        // long: the workers are slow, the caller is not.
        std::chrono::microseconds copyLineDelay{0};
        // Each line the original makes takes this long: the caller's own box is slow.
        std::chrono::microseconds ownLineDelay{0};
        // While set, copies on other threads stop at their first line until it is cleared.
        std::atomic<bool> holdCopies{false};
        std::atomic<int> copiesHeld{0};
        const std::thread::id caller = std::this_thread::get_id();
    };

    explicit GridLineBreaker(int width, std::shared_ptr<Record> record = std::make_shared<Record>())
        : m_width(std::max(width, 1)), m_record(std::move(record)) {}
    ~GridLineBreaker() override {
        if (m_isCopy) --m_record->copiesAlive;
    }

    void start(const QString& paragraph) override {
        m_lines.clear();
        m_next = 0;
        if (m_isCopy) {
            ++m_record->paragraphsByCopies;
            qsizetype longest = m_record->longestParagraphOfCopies.load();
            while (paragraph.size() > longest &&
                   !m_record->longestParagraphOfCopies.compare_exchange_weak(longest, paragraph.size())) {
            }
        }
        const qsizetype n = paragraph.size();
        qsizetype lineBegin = 0;
        qsizetype lastBlank = -1;
        std::vector<qsizetype> starts{0};
        for (qsizetype i = 0; i < n;) {
            if (paragraph[i] == u' ') {
                lastBlank = i++;
                continue;
            }
            if (i - lineBegin >= m_width) {
                const qsizetype breakAt = lastBlank >= lineBegin ? lastBlank + 1 : i;
                starts.push_back(breakAt);
                lineBegin = breakAt;
                lastBlank = -1;
                i = breakAt;
                continue;
            }
            ++i;
        }
        for (size_t k = 0; k < starts.size(); ++k) {
            const qsizetype end = k + 1 < starts.size() ? starts[k + 1] : n;
            const bool tall = paragraph.mid(starts[k], end - starts[k]).contains(u'#');
            m_lines.push_back({starts[k], tall ? 2.0 : 1.0});
        }
    }
    bool nextLine(BrokenLine& line) override {
        if (m_next >= m_lines.size()) return false;
        const bool worker = m_isCopy && std::this_thread::get_id() != m_record->caller;
        if (worker && m_record->holdCopies) {
            ++m_record->copiesHeld;
            while (m_record->holdCopies) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (worker && m_record->copyLineDelay.count() > 0)
            std::this_thread::sleep_for(m_record->copyLineDelay);
        if (!m_isCopy && m_record->ownLineDelay.count() > 0)
            std::this_thread::sleep_for(m_record->ownLineDelay);
        line = m_lines[m_next++];
        return true;
    }
    void finish() override { m_lines.clear(); }
    qreal emptyLineRoom() const override { return 1; }
    std::unique_ptr<LineBreaker> copy() const override {
        auto copy = std::make_unique<GridLineBreaker>(m_width, m_record);
        copy->m_isCopy = true;
        ++m_record->copiesMade;
        ++m_record->copiesAlive;
        return copy;
    }

    Record& record() const { return *m_record; }

private:
    int m_width;
    std::shared_ptr<Record> m_record;
    bool m_isCopy = false;
    std::vector<BrokenLine> m_lines;
    size_t m_next = 0;
};

}  // namespace tomelet::testing
