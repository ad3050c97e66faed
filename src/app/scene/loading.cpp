#include "app/scene/loading.h"

#include <algorithm>

#include "engine/display/Shapes.h"

namespace pacelink::scene {

void Loading::create(display::Group& view) {
    // One of four pictures, varied by the wall clock so that each start may show another.
    const int picture = static_cast<int>(clock_.wallSeconds() % 4) + 1;
    const double width = stage_.contentWidth();
    const double height = stage_.contentHeight();
    // The pictures are 4:3; scaled evenly they fill the visible width and at least the height.
    const double scaledWidth = std::max(width, height * 4 / 3);
    auto image = view.make<display::Image>("images/loading/" + std::to_string(picture) + ".jpg", scaledWidth,
                                           scaledWidth * 3 / 4);
    image->name = "loadingImage";
    image->anchorY = 0;
    image->x = width / 2;
    image->y = 0;
    image->addTouchListener([this](const display::TouchEvent& event) {
        if (event.phase == display::TouchPhase::Began) toMenu();
        return true;
    });
}

void Loading::show(scenegraph::Phase phase) {
    // The wait starts with the screen, so that the menu is there 2.5 s plus its fade later.
    if (phase != scenegraph::Phase::Will) return;
    // A touch may have left already; the wait then finds `leaving_` set.
    lifetime_.after(kShowMs, [this] { toMenu(); });
}

void Loading::toMenu() {
    if (leaving_) return;
    leaving_ = true;
    scenes_.gotoScene("menu", scenegraph::Transition::Fade);
}

}  // namespace pacelink::scene
