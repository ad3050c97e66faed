#pragma once
// The app's icons: the menu carousel, the title bar, the workout overlay, the small actions
// of the history, settings and route screens, the heart and its chart, and the pictures of
// the route-planning pages.

#include <QString>

namespace pacelink::artwork {

void drawIcons(const QString& out);

}  // namespace pacelink::artwork
