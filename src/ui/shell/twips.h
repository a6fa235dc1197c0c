#pragma once

namespace tomelet {

// Twips are 1440 to the inch; a pixel is 1440 divided by the screen's logical DPI (15 at 96 DPI).
double twipsPerPixel();
// Twips to whole pixels, the nearest whole number, a half to the even neighbour.
int toPixels(double twips);
double toTwips(double pixels);

}  // namespace tomelet
