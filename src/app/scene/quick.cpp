#include "app/scene/quick.h"

#include "app/plugins/PlayDelegate.h"
#include "app/plugins/UIBase.h"

namespace pacelink::scene {

void Quick::later(std::int64_t ms, std::function<void()> fn) {
    app_.ports.scheduler.after(ms, [token = std::weak_ptr<int>(alive_), fn = std::move(fn)] {
        if (!token.expired()) fn();
    });
}

void Quick::create(display::Group& view) {
    alive_ = std::make_shared<int>(0);
    auto& state = app_.state;
    const std::weak_ptr<int> token = alive_;

    state.sendStartCommand = [this, token] {
        if (token.expired()) return;
        later(kPollAfterStartMs, [this] { app::callHook(app_.state.loopSpeak); });
        app_.state.isStart = true;
        app_.play().countForStart();
    };
    // A free workout has no profile to redraw when a target moves.
    state.SLIDER_SPEED_OnChange = nullptr;
    state.SLIDER_INCLINE_OnChange = nullptr;
    state.SLIDER_RESISTANCE_OnChange = nullptr;

    app_.play().createPlayUI("quick", view, "green");

    app_.play().installReadDistance();
    state.readTime = [this, token](int time) {
        if (!token.expired()) app_.play().showTime(plugins::clockText(time));
    };
}

void Quick::show(scenes::Phase phase) {
    if (phase != scenes::Phase::Did) return;
    later(kSettleMs, [this] { app_.ui().hideOtherScene(); });
    // Ready and polling: the console's own start key can start the workout from here.
    app_.state.isStart = true;
    app_.state.isPause = true;
    const std::optional<std::string> body = app::callHook(app_.state.createCmd);
    if (!body) return;
    later(kFirstFrameMs, [this, frame = *body] { app::callHook(app_.state.speak, frame); });
}

void Quick::hide(scenes::Phase phase) {
    if (phase == scenes::Phase::Did) app_.scenes.removeHidden(scenes::RemoveMode::KeepModules);
}

void Quick::destroy() {
    app_.play().playViewDestroy();
    alive_.reset();
}

}  // namespace pacelink::scene
