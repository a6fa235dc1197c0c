#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tomelet::testing {

// A hard-wrapped book: paragraphs of lines wrapped at 64 columns, an empty line between them. The
// words "Prince Andrew" come in every paragraph, in one paragraph of seven within a line, in the
// others parted by the wrap: "Prince" ends a line, "Andrew" begins the next. `after`, when given, may
// add lines after each paragraph's last line (before the empty line). Lines end in CR LF.
QString wrappedBook(int paragraphs, const std::function<void(int paragraph, QStringList& lines)>& after = {});

}  // namespace tomelet::testing
