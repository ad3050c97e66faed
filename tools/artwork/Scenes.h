#pragma once
// Full-screen pictures: the screen backgrounds "images/bg/<colour>.png" and the four loading
// pictures "images/loading/<n>.jpg", each a scene of one machine under the app's name.

#include <QString>

namespace pacelink::artwork {

void drawScenes(const QString& out);

}  // namespace pacelink::artwork
