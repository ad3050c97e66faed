#include "app/scene/reload.h"

#include "engine/display/Shapes.h"

namespace pacelink::scene {

void Reload::create(display::Group& view) {
    auto cover = view.make<display::Rect>(stage_.contentWidth(), stage_.contentHeight());
    cover->anchorX = 0;
    cover->anchorY = 0;
    cover->fill = {0.2, 0.2, 0.2, 1};
}

void Reload::show(scenegraph::Phase phase) {
    if (phase != scenegraph::Phase::Did) return;
    const std::string previous = scenes_.previousName();
    // The scene manager and the navigation belong to the app, which outlives every timer
    // it sets, so the timer holds them, not this screen.
    scenegraph::SceneManager& manager = scenes_;
    plugins::UIBase& ui = ui_;
    scheduler_.after(kWaitMs, [&manager, &ui, previous] {
        if (manager.currentName() != "reload") return;
        ui.hideOtherScene();
        manager.gotoScene(previous, scenegraph::Transition::SlideUp);
    });
}

}  // namespace pacelink::scene
