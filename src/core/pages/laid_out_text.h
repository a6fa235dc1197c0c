#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

#include "core/pages/line_joining.h"

namespace tomelet {

// The text a layout made its pages of: the book's own text, or its joined text.
struct LaidOutText {
    bool joined = false;
    qsizetype length = 0;  // characters of the text laid out
    // When joined: offsets between the book's own text and the joined one.
    std::shared_ptr<const LineJoinMap> map;
    // The book's own text as a layout reads it (textAsLaidOut): what text positions are offsets of.
    QString own{};
};

}  // namespace tomelet
