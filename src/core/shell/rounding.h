#pragma once

#include <cmath>

namespace tomelet {

// Rounds to the nearest whole number, an exact half to the even neighbour.
inline long long roundHalfEven(double value) { return std::llrint(std::nearbyint(value)); }

}  // namespace tomelet
