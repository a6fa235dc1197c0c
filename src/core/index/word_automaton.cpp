#include "core/index/word_automaton.h"

#include <QChar>
#include <algorithm>
#include <deque>

namespace tomelet {

namespace {

constexpr std::uint32_t kNoChild = 0xFFFFFFFFu;

}  // namespace

WordAutomaton::WordAutomaton(const std::vector<std::u16string_view>& words, const std::vector<qsizetype>& ids)
    : m_fold(words) {
    size_t totalLength = 0;
    for (std::u16string_view word : words) {
        totalLength += word.size();
        m_longest = std::max(m_longest, static_cast<qsizetype>(word.size()));
    }
    m_classes = m_fold.count();

    // The trie, in a dense table of children.
    const size_t classes = static_cast<size_t>(m_classes);
    std::vector<std::uint32_t> child((totalLength + 1) * classes, kNoChild);
    m_ends.assign(1, {});
    for (size_t w = 0; w < words.size(); ++w) {
        std::uint32_t node = 0;
        for (char16_t unit : words[w]) {
            const std::uint16_t cls = m_fold.ofFolded(unit);
            std::uint32_t& next = child[node * classes + cls];
            if (next == kNoChild) {
                next = static_cast<std::uint32_t>(m_ends.size());
                m_ends.emplace_back();
            }
            node = next;
        }
        m_ends[node].push_back(ids[w]);
    }
    const size_t nodes = m_ends.size();

    // Fail links and moves, breadth first: a missing child moves where the fail node moves.
    std::vector<std::uint32_t> fail(nodes, 0);
    m_moreEnds.assign(nodes, 0);
    std::vector<std::uint32_t>& move = m_next;
    move.assign(nodes * classes, 0);
    std::deque<std::uint32_t> queue;
    for (size_t c = 0; c < classes; ++c) {
        const std::uint32_t next = child[c];
        if (next != kNoChild && c != 0) {
            move[c] = next;
            queue.push_back(next);
        }
    }
    while (!queue.empty()) {
        const std::uint32_t node = queue.front();
        queue.pop_front();
        const std::uint32_t f = fail[node];
        m_moreEnds[node] = m_ends[f].empty() ? m_moreEnds[f] : f;
        for (size_t c = 1; c < classes; ++c) {
            const std::uint32_t next = child[node * classes + c];
            if (next == kNoChild) {
                move[node * classes + c] = move[f * classes + c];
            } else {
                fail[next] = move[f * classes + c];
                move[node * classes + c] = next;
                queue.push_back(next);
            }
        }
    }

    // Moves as offsets into the table, marked where words end.
    for (std::uint32_t& to : m_next) {
        const bool ends = !m_ends[to].empty() || m_moreEnds[to] != 0;
        to = static_cast<std::uint32_t>(to * classes) | (ends ? kEnds : 0);
    }
}

bool WordAutomaton::report(std::uint32_t node, Sightings& sightings) const {
    for (; node != 0; node = m_moreEnds[node])
        for (qsizetype id : m_ends[node])
            if (sightings.see(id)) return true;
    return false;
}

bool WordAutomaton::step(std::uint32_t& state, std::uint16_t cls, Sightings& sightings) const {
    const std::uint32_t next = m_next[state + cls];
    state = next & ~kEnds;
    return (next & kEnds) && report(state / static_cast<std::uint32_t>(m_classes), sightings);
}

bool WordAutomaton::readRange(const char16_t* data, qsizetype size, qsizetype from, qsizetype to,
                              std::uint32_t& state, Sightings& sightings) const {
    const std::uint16_t* classOf = m_fold.table();
    const std::uint32_t* next = m_next.data();
    std::uint32_t current = state;
    for (qsizetype i = from; i < to; ++i) {
        const std::uint16_t cls = classOf[data[i]];
        if (cls != FoldClasses::kSurrogate) [[likely]] {
            const std::uint32_t to = next[current + cls];
            current = to & ~kEnds;
            if (to & kEnds) [[unlikely]] {
                if (report(current / static_cast<std::uint32_t>(m_classes), sightings)) return true;
            }
            continue;
        }
        // A surrogate pair folds as one code point; a lone surrogate stands for itself. (The state
        // goes through a copy, so that the loop above keeps its own in a register.)
        std::uint32_t slowState = current;
        const char16_t unit = data[i];
        bool complete = false;
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
            const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(unit, data[i + 1]));
            ++i;
            if (QChar::requiresSurrogates(f))
                complete = step(slowState, m_fold.ofFolded(QChar::highSurrogate(f)), sightings) ||
                           step(slowState, m_fold.ofFolded(QChar::lowSurrogate(f)), sightings);
            else
                complete = step(slowState, m_fold.ofFolded(static_cast<char16_t>(f)), sightings);
        } else {
            complete = step(slowState, m_fold.ofFolded(unit), sightings);
        }
        if (complete) return true;
        current = slowState;
    }
    state = current;
    return false;
}

void WordAutomaton::read(QStringView text, Sightings& sightings) const {
    const char16_t* data = text.utf16();
    const qsizetype n = text.size();
    // A short text is read in one stream.
    if (n < kStreams * std::max<qsizetype>(m_longest, 64)) {
        std::uint32_t state = 0;
        readRange(data, n, 0, n, state, sightings);
        return;
    }
    // Otherwise as kStreams parts read side by side, so that the moves of one do not wait for those
    // of another. Each part runs on past its end by the longest word less one unit, so a word that
    // starts in a part ends in it; no part starts inside a surrogate pair.
    qsizetype begin[kStreams];
    qsizetype end[kStreams];
    std::uint32_t state[kStreams] = {};
    const qsizetype part = n / kStreams;
    qsizetype common = n;
    for (int j = 0; j < kStreams; ++j) {
        begin[j] = j * part;
        if (j > 0 && QChar::isLowSurrogate(data[begin[j]]) && QChar::isHighSurrogate(data[begin[j] - 1]))
            --begin[j];
        end[j] = j == kStreams - 1 ? n : std::min(n, (j + 1) * part + m_longest - 1);
        common = std::min(common, end[j] - begin[j]);
    }
    const std::uint16_t* classOf = m_fold.table();
    const std::uint32_t* next = m_next.data();
    const std::uint32_t classes = static_cast<std::uint32_t>(m_classes);
    const char16_t* p0 = data + begin[0];
    const char16_t* p1 = data + begin[1];
    const char16_t* p2 = data + begin[2];
    const char16_t* p3 = data + begin[3];
    std::uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    qsizetype i = 0;
    for (; i < common; ++i) {
        const std::uint16_t c0 = classOf[p0[i]], c1 = classOf[p1[i]], c2 = classOf[p2[i]],
                            c3 = classOf[p3[i]];
        // A surrogate in any part: every part goes on alone from here.
        if (std::max({c0, c1, c2, c3}) == FoldClasses::kSurrogate) [[unlikely]]
            break;
        const std::uint32_t t0 = next[s0 + c0], t1 = next[s1 + c1], t2 = next[s2 + c2], t3 = next[s3 + c3];
        s0 = t0 & ~kEnds;
        s1 = t1 & ~kEnds;
        s2 = t2 & ~kEnds;
        s3 = t3 & ~kEnds;
        if ((t0 | t1 | t2 | t3) & kEnds) [[unlikely]] {
            if (((t0 & kEnds) && report(s0 / classes, sightings)) ||
                ((t1 & kEnds) && report(s1 / classes, sightings)) ||
                ((t2 & kEnds) && report(s2 / classes, sightings)) ||
                ((t3 & kEnds) && report(s3 / classes, sightings)))
                return;
        }
    }
    state[0] = s0;
    state[1] = s1;
    state[2] = s2;
    state[3] = s3;
    for (int j = 0; j < kStreams; ++j)
        if (readRange(data, n, begin[j] + i, end[j], state[j], sightings)) return;
}

}  // namespace tomelet
