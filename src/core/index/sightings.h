#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace tomelet {

// What one reading of a text has seen so far: the words seen (by the caller's numbers), each once.
struct Sightings {
    explicit Sightings(qsizetype wordCount) : seenIn(static_cast<size_t>(wordCount), 0) {}
    // Starts another reading: nothing seen yet, `wanted` words to look for.
    void startReading(qsizetype wanted) {
        if (++reading == 0) {  // wrapped: forget every old reading
            std::fill(seenIn.begin(), seenIn.end(), 0);
            reading = 1;
        }
        remaining = wanted;
        found.clear();
    }
    // Notes word `id`; true when every wanted word has now been seen.
    bool see(qsizetype id) {
        std::uint32_t& last = seenIn[static_cast<size_t>(id)];
        if (last != reading) {
            last = reading;
            found.push_back(id);
            --remaining;
        }
        return remaining <= 0;
    }

    std::vector<std::uint32_t> seenIn;  // per word, the reading that last saw it
    std::uint32_t reading = 0;
    qsizetype remaining = 0;
    std::vector<qsizetype> found;
};

}  // namespace tomelet
