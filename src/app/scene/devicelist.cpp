#include "app/scene/devicelist.h"

#include "app/plugins/UIBase.h"

namespace pacelink::scene {

void Devicelist::create(display::Group& view) { app_.ui().navbar(view, app_.str("showdevicelist"), "theme_5"); }

void Devicelist::show(scenes::Phase phase) {
    if (phase != scenes::Phase::Did) return;
    app::App& app = app_;
    app.ports.scheduler.after(500, [&app] {
        if (app.scenes.currentName() == "devicelist") app.ui().hideOtherScene();
    });
    if (!app_.state.isSim) app_.ports.bridge.showDeviceList();
}

void Devicelist::hide(scenes::Phase phase) {
    if (phase == scenes::Phase::Will) app_.ui().hideDevices();
}

void Devicelist::destroy() {
    app_.state.canTouch = false;
    app_.ui().enableTouchAfter(3000);
}

}  // namespace pacelink::scene
