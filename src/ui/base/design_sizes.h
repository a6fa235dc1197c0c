#pragma once

#include <QString>

namespace tomelet {

// The design font: the system's sans-serif face at 8.25 points.
QString designFace();
inline constexpr double kDesignFontSize = 8.25;

// Designed sizes in twips: the main window's outer size and the toolbar's height.
inline constexpr double kDesignWidth = 9270;
inline constexpr double kDesignHeight = 6480;
inline constexpr double kToolbarHeight = 630;

}  // namespace tomelet
