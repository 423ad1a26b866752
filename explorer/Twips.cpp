/*
 * Converts twips to pixels in double precision. lround takes halves away from zero, so 7.5 twips
 * at 96 DPI (0.5 pixel) gives 1.
 */
#include "explorer/Twips.h"

#include <cmath>

namespace Twips {

int toPixels(float twips, qreal logicalDpi) {
    return static_cast<int>(std::lround(static_cast<double>(twips) * logicalDpi / 1440.0));
}

QRect toPixels(const TwipsRect& rect, qreal logicalDpi) {
    return QRect(toPixels(rect.left, logicalDpi), toPixels(rect.top, logicalDpi),
                 toPixels(rect.width, logicalDpi), toPixels(rect.height, logicalDpi));
}

}  // namespace Twips
