#pragma once

#include <QString>
#include <span>

#include "core/pages/line_breaker.h"

namespace tomelet {

// Lines of whole paragraphs broken ahead of time, elsewhere, by a breaker that breaks as the box's
// own does. Positions count characters of the text poured into the box since it was last emptied.
class PrecomputedLines {
public:
    virtual ~PrecomputedLines() = default;

    // The lines of the paragraph whose text runs from `start` to `end` (where its line break stands,
    // or where the text poured in ends), line starts counted from `start`; empty when there are none
    // to offer, and the box then breaks the paragraph itself. Asked for paragraphs in the order of the
    // text; what it gives stays valid until it is asked again.
    virtual std::span<const BrokenLine> linesOf(qsizetype start, qsizetype end) = 0;
};

}  // namespace tomelet
