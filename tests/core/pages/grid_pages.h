#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "core/pages/grid_line_breaker.h"
#include "core/pages/line_box.h"
#include "core/pages/page_layout.h"

namespace tomelet::testing {

// A whole layout on a grid of character cells, as the place tests make them.
struct GridPages {
    std::vector<QString> pages;
    int target = 0;
    qsizetype length = 0;  // of the text laid out
    bool finished = false;
};

// `text` laid out by the single-thread engine on pages of `width` cells and `linesPerPage` lines with
// `spaces` before each page number, turning to `target`.
inline GridPages layOutOnGrid(QString text, int width, int linesPerPage, const QString& spaces,
                              const PageTarget& target = PageTarget()) {
    class Quiet : public PageLayoutHooks {
        void pageMade(int, int) override {}
        bool letEventsRun() override { return true; }
    } hooks;
    LineBox box(std::make_unique<GridLineBreaker>(width));
    GridPages result;
    int count = 0;
    PageLayoutEngine engine(box, result.pages, count);
    result.finished = engine.run(text, linesPerPage, spaces, target, hooks);
    result.target = engine.targetPage();
    result.length = text.size();
    result.pages.resize(static_cast<size_t>(count));
    return result;
}

}  // namespace tomelet::testing
