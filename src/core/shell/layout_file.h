#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tomelet {

// LayOut.prf: 37 lines, one number each. Line 1 is the window state (0 normal, 1 minimised,
// 2 maximised); the others are positions and sizes of the main window's controls in twips.
inline constexpr int kLayoutLines = 37;

enum WindowStateValue : int { NormalWindow = 0, MinimizedWindow = 1, MaximizedWindow = 2 };

// One value per line; line n is element n - 1.
using LayoutValues = std::array<double, kLayoutLines>;
using ReadLayoutValues = std::array<std::optional<int>, kLayoutLines>;

// The 37 lines of a layout. Whole values are written without a decimal point; line 15 (half the
// window's width) may end in .5 and is written with one decimal; any other fraction is rounded.
QStringList layoutFileLines(const LayoutValues& values);

// Reads the lines of a layout file. Each value is a number with blanks around it allowed, rounded to
// a whole number (a half to the even neighbour) and kept only within -32768 to 32767; a missing
// line, a line that is no number, or a number out of range gives no value.
ReadLayoutValues parseLayoutFileLines(const QStringList& lines);

}  // namespace tomelet
