#pragma once

class QWidget;

namespace tomelet {

// Twips are 1440 to the inch; a pixel is 1440 divided by the screen's logical DPI (15 at 96 DPI).
double twipsPerPixel();
// Twips to whole pixels, the nearest whole number, a half to the even neighbour.
int toPixels(double twips);
double toTwips(double pixels);
// Places `widget` at a position and size given in twips (a negative size counts as none).
void setGeometryInTwips(QWidget& widget, double left, double top, double width, double height);

}  // namespace tomelet
