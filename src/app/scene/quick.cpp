#include "app/scene/quick.h"

namespace pacelink::scene {

void Quick::later(std::int64_t ms, std::function<void()> fn) {
    scheduler_.after(ms, [token = std::weak_ptr<int>(alive_), fn = std::move(fn)] {
        if (!token.expired()) fn();
    });
}

void Quick::create(display::Group& view) {
    alive_ = std::make_shared<int>(0);
    const std::weak_ptr<int> token = alive_;

    state_.sendStartCommand = [this, token] {
        if (token.expired()) return;
        later(kPollAfterStartMs, [this] { app::callHook(state_.loopSpeak); });
        state_.isStart = true;
        play_.countForStart();
    };
    // A free workout has no profile to redraw when a target moves.
    state_.SLIDER_SPEED_OnChange = nullptr;
    state_.SLIDER_INCLINE_OnChange = nullptr;
    state_.SLIDER_RESISTANCE_OnChange = nullptr;

    play_.createPlayUI("quick", view, "green");

    play_.installReadDistance();
    state_.readTime = [this, token](int time) {
        if (!token.expired()) play_.showTime(plugins::clockText(time));
    };
}

void Quick::show(scenes::Phase phase) {
    if (phase != scenes::Phase::Did) return;
    later(kSettleMs, [this] { ui_.hideOtherScene(); });
    // Ready and polling: the console's own start key can start the workout from here.
    state_.isStart = true;
    state_.isPause = true;
    const std::optional<std::string> body = app::callHook(state_.createCmd);
    if (!body) return;
    later(kFirstFrameMs, [this, frame = *body] { app::callHook(state_.speak, frame); });
}

void Quick::hide(scenes::Phase phase) {
    if (phase == scenes::Phase::Did) scenes_.removeHidden(scenes::RemoveMode::KeepModules);
}

void Quick::destroy() {
    play_.playViewDestroy();
    alive_.reset();
}

}  // namespace pacelink::scene
