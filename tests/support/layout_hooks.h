#pragma once

// Hooks for running the page layout engines in tests.

#include <utility>
#include <vector>

#include "core/pages/page_layout.h"

namespace tomelet::testing {

// Lets a layout run to its end and records nothing.
class NoHooks : public PageLayoutHooks {
public:
    void pageMade(int, int) override {}
    bool letEventsRun() override { return true; }
};

// Records each page the engine reports (the page count, and the bookmark's page known by then),
// and stops the layout once `stopAfterPages` pages have been reported (never when negative).
class RecordingHooks : public PageLayoutHooks {
public:
    void pageMade(int pageCount, int target) override { made.push_back({pageCount, target}); }
    bool letEventsRun() override {
        return stopAfterPages < 0 || static_cast<int>(made.size()) < stopAfterPages;
    }

    std::vector<std::pair<int, int>> made;
    int stopAfterPages = -1;
};

}  // namespace tomelet::testing
