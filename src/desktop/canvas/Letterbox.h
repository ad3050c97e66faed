#pragma once
// How the content area sits in a window: scaled evenly by the largest factor that fits,
// and centred, so that bands are left on two opposite sides (or none). Plain C++; pure.

#include "engine/display/Object.h"

namespace pacelink::desktop {

struct Letterbox {
    double scale = 1;
    double offsetX = 0;  // window units from the window's left edge to the content's
    double offsetY = 0;

    // A content area or window without area gives the identity, which maps nothing away.
    static Letterbox fit(double contentWidth, double contentHeight, double windowWidth, double windowHeight);

    display::Point toContent(display::Point window) const {
        return {(window.x - offsetX) / scale, (window.y - offsetY) / scale};
    }
    display::Point toWindow(display::Point content) const {
        return {offsetX + content.x * scale, offsetY + content.y * scale};
    }
};

}  // namespace pacelink::desktop
