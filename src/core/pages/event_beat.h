#pragma once

#include <chrono>
#include <functional>

namespace tomelet {

// Decides when a long loop on the window's thread (a layout, above all) lets pending events run:
// once a beat of work has passed since they last ran, and at once after something the user must
// see has changed (the first spread shown, the bookmark's spread turned to, the end reached).
// Letting them run after every unit of work instead costs a round trip to the display and a repaint
// each time, which slows a long loop down by far more than the work itself.
//
// The loop asks due() after each unit and, when it says yes, lets events run and then calls ran();
// the time the events take is not counted as work.
class EventBeat {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kBeat{15};

    // `now` tells the time; tests give a clock of their own.
    explicit EventBeat(std::chrono::milliseconds beat = kBeat,
                       std::function<Clock::time_point()> now = &Clock::now);

    // Something the user must see has just changed: events are due at once.
    void urgent() { m_urgent = true; }
    // True when events should run now.
    bool due() const;
    // Events have just run: the next beat of work starts now.
    void ran();

private:
    std::chrono::milliseconds m_beat;
    std::function<Clock::time_point()> m_now;
    Clock::time_point m_last;
    bool m_urgent = false;
};

}  // namespace tomelet
