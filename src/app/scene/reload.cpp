#include "app/scene/reload.h"

#include "app/plugins/UIBase.h"

namespace pacelink::scene {

void Reload::create(display::Group& view) {
    auto cover = view.make<display::Rect>(app_.stage.contentWidth(), app_.stage.contentHeight());
    cover->anchorX = 0;
    cover->anchorY = 0;
    cover->fill = {0.2, 0.2, 0.2, 1};
}

void Reload::show(scenes::Phase phase) {
    if (phase != scenes::Phase::Did) return;
    const std::string previous = app_.scenes.previousName();
    // The app outlives every timer it sets, so the timer holds the app, not this screen.
    app::App& app = app_;
    app.ports.scheduler.after(kWaitMs, [&app, previous] {
        if (app.scenes.currentName() != "reload") return;
        app.ui().hideOtherScene();
        app.scenes.gotoScene(previous, scenes::Transition::SlideUp);
    });
}

}  // namespace pacelink::scene
