#include "app/scene/devicelist.h"

namespace pacelink::scene {

void Devicelist::create(display::Group& view) { ui_.navbar(view, i18n_.str("showdevicelist"), "theme_5"); }

void Devicelist::show(scenegraph::Phase phase) {
    if (phase != scenegraph::Phase::Did) return;
    // The scene manager and the navigation belong to the app, which outlives every timer
    // it sets, so the timer holds them, not this screen.
    scenegraph::SceneManager& manager = scenes_;
    plugins::UIBase& ui = ui_;
    scheduler_.after(500, [&manager, &ui] {
        if (manager.currentName() == "devicelist") ui.hideOtherScene();
    });
    if (!state_.isSim) bridge_.showDeviceList();
}

void Devicelist::hide(scenegraph::Phase phase) {
    if (phase == scenegraph::Phase::Will) ui_.hideDevices();
}

void Devicelist::destroy() {
    state_.canTouch = false;
    ui_.enableTouchAfter(3000);
}

}  // namespace pacelink::scene
