#include "app/scene/quick.h"

namespace pacelink::scene {

void Quick::create(display::Group& view) {
    lifetime_.reset();
    state_.sendStartCommand = lifetime_.bind([this] {
        lifetime_.after(kPollAfterStartMs, [this] { app::callHook(state_.loopSpeak); });
        state_.isStart = true;
        play_.countForStart();
    });
    // A free workout has no profile to redraw when a target moves.
    state_.SLIDER_SPEED_OnChange = nullptr;
    state_.SLIDER_INCLINE_OnChange = nullptr;
    state_.SLIDER_RESISTANCE_OnChange = nullptr;

    play_.createPlayUI("quick", view, "green");

    play_.installReadDistance();
    state_.readTime = lifetime_.bind([this](int time) { play_.showTime(plugins::clockText(time)); });
}

void Quick::show(scenegraph::Phase phase) {
    if (phase != scenegraph::Phase::Did) return;
    lifetime_.after(kSettleMs, [this] { ui_.hideOtherScene(); });
    // Ready and polling: the console's own start key can start the workout from here.
    state_.isStart = true;
    state_.isPause = true;
    const std::optional<std::string> body = app::callHook(state_.createCmd);
    if (!body) return;
    lifetime_.after(kFirstFrameMs, [this, frame = *body] { app::callHook(state_.speak, frame); });
}

void Quick::hide(scenegraph::Phase phase) {
    if (phase == scenegraph::Phase::Did) scenes_.removeHidden(scenegraph::RemoveMode::KeepModules);
}

void Quick::destroy() {
    play_.playViewDestroy();
    lifetime_.reset();
}

}  // namespace pacelink::scene
