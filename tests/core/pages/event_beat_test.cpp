#include "core/pages/event_beat.h"

#include <gtest/gtest.h>

#include <string>

namespace tomelet {
namespace {

using namespace std::chrono_literals;

// Steps on a beat of 15 ms with a clock the test moves: "+n" lets n ms of work pass, "?" expects no,
// "!" expects yes, "u" marks something urgent, "r" says events ran (and takes `eventsTake`).
void play(const std::string& steps, std::chrono::milliseconds eventsTake = 0ms) {
    EventBeat::Clock::time_point now{};
    EventBeat beat(15ms, [&] { return now; });
    for (size_t i = 0; i < steps.size(); ++i) {
        const char op = steps[i];
        if (op == '+') {
            size_t used = 0;
            now += std::chrono::milliseconds(std::stoi(steps.substr(i + 1), &used));
            i += used;
        } else if (op == '?') {
            EXPECT_FALSE(beat.due()) << steps << " at " << i;
        } else if (op == '!') {
            EXPECT_TRUE(beat.due()) << steps << " at " << i;
        } else if (op == 'u') {
            beat.urgent();
        } else if (op == 'r') {
            now += eventsTake;
            beat.ran();
        }
    }
}

TEST(EventBeat, DueOnceABeatOfWorkHasPassed) {
    play("?+14?+1!");         // not before 15 ms of work, then yes
    play("+40!!r?+14?+1!");   // it stays due until events have run; then the beat starts again
    play("+5?+5?+5!r+15!r");  // many small units add up
}

TEST(EventBeat, UrgentIsDueAtOnceAndOnlyUntilEventsRan) {
    play("u!r?+14?u!r?+15!");  // the first spread at once; the next beat counts from then
    play("+10u!+1!r?");
}

TEST(EventBeat, TheTimeEventsTakeIsNotCountedAsWork) { play("+15!r?+14?+1!", 50ms); }

}  // namespace
}  // namespace tomelet
