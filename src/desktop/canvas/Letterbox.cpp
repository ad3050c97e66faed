/*
 * Computes the scale and offsets that `toContent` and `toWindow` share.
 */
#include "desktop/canvas/Letterbox.h"

#include <algorithm>

namespace pacelink::desktop {

Letterbox Letterbox::fit(double contentWidth, double contentHeight, double windowWidth, double windowHeight) {
    if (contentWidth <= 0 || contentHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return {};
    Letterbox box;
    // Content of 100 by 100 in a 300 by 200 window gets scale 2, `offsetX` 50 and `offsetY` 0.
    box.scale = std::min(windowWidth / contentWidth, windowHeight / contentHeight);
    box.offsetX = (windowWidth - contentWidth * box.scale) / 2;
    box.offsetY = (windowHeight - contentHeight * box.scale) / 2;
    return box;
}

}  // namespace pacelink::desktop
