#pragma once

#include <QDeadlineTimer>
#include <chrono>

namespace tomelet {

// How long a search runs before the windows get their turn: long enough that letting events run
// costs nothing next to the search, short enough that they repaint smoothly.
inline constexpr std::chrono::milliseconds kSearchSlice{15};

// Runs `search` (a PageWordSearch or an IndexUpdate) to its end in slices of about `slice`, calling
// `letEventsRun` after each slice, the last included. `letEventsRun` returns false to stop the
// search where it is (the pages it was started on are gone, say); then the answer is false, and
// true when the search has finished.
template <class Search, class LetEventsRun>
bool runInSlices(Search& search, LetEventsRun&& letEventsRun,
                 std::chrono::milliseconds slice = kSearchSlice) {
    while (true) {
        const bool finished = search.searchUntil(QDeadlineTimer(slice));
        if (!letEventsRun()) return finished;
        if (finished) return true;
    }
}

}  // namespace tomelet
