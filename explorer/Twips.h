#pragma once

#include <QRect>
#include <QtGlobal>

// A control's place in twips (1/1440 inch), single precision as designed.
struct TwipsRect {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;

    bool operator==(const TwipsRect&) const = default;
};

namespace Twips {

// twips × logicalDpi / 1440, rounded to the nearest pixel (15 twips a pixel at 96 DPI).
int toPixels(float twips, qreal logicalDpi);

// Each of left, top, width and height converted on its own, so that copies of
// one control keep one pixel size wherever they stand.
QRect toPixels(const TwipsRect& rect, qreal logicalDpi);

}  // namespace Twips
