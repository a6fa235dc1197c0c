/*
 * Measures work from the last ran() or construction.
 */
#include "core/pages/event_beat.h"

namespace tomelet {

// m_last calls m_now, so m_now must stay declared before it.
EventBeat::EventBeat(std::chrono::milliseconds beat, std::function<Clock::time_point()> now)
    : m_beat(beat), m_now(std::move(now)), m_last(m_now()) {}

bool EventBeat::due() const { return m_urgent || m_now() - m_last >= m_beat; }

void EventBeat::ran() {
    m_urgent = false;
    m_last = m_now();
}

}  // namespace tomelet
