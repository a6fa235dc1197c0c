#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

#include "core/pages/hyphenation.h"
#include "core/pages/line_joining.h"

namespace tomelet {

// The text a layout made its pages of: the book's own text, or its joined text, either of them with
// soft hyphens put in when hyphenated.
struct LaidOutText {
    bool joined = false;
    qsizetype length = 0;  // characters of the text laid out
    // When joined: offsets between the book's own text and the joined one.
    std::shared_ptr<const LineJoinMap> map;
    // The book's own text as a layout reads it (textAsLaidOut): what text positions are offsets of.
    QString own{};
    bool hyphenated = false;
    // When hyphenated: offsets between the text before its soft hyphens were put in (the joined or
    // the own text) and the text laid out.
    std::shared_ptr<const SoftHyphenMap> hyphens{};
    // The hyphenation's language ("" when not hyphenated).
    QString language{};

    // The offset in the text laid out of offset `own` of the book's own text, and back.
    qsizetype laidOutOffset(qsizetype ownOffset) const {
        const qsizetype joinedAt = joined && map ? map->joinedOffset(ownOffset) : ownOffset;
        return hyphenated && hyphens ? hyphens->hyphenatedOffset(joinedAt) : joinedAt;
    }
    qsizetype ownOffset(qsizetype laidOutOffset) const {
        const qsizetype joinedAt =
            hyphenated && hyphens ? hyphens->originalOffset(laidOutOffset) : laidOutOffset;
        return joined && map ? map->originalOffset(joinedAt) : joinedAt;
    }
};

}  // namespace tomelet
