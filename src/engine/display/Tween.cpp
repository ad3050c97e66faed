#include "engine/display/Tween.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace pacelink::display {

namespace {

// The fields a tween can move, each with its target and its starting value.
template <class Fn>
void forEachField(Object& object, TweenTargets& targets, TweenTargets& from, Fn fn) {
    fn(object.alpha, targets.alpha, from.alpha);
    fn(object.x, targets.x, from.x);
    fn(object.y, targets.y, from.y);
    fn(object.xScale, targets.xScale, from.xScale);
    fn(object.yScale, targets.yScale, from.yScale);
}

}  // namespace

Tweens::Tweens(ports::Scheduler& scheduler) : state_(std::make_shared<State>(scheduler)) {}

Tweens::TweenId Tweens::to(const std::shared_ptr<Object>& object, TweenTargets targets, std::int64_t timeMs,
                           std::int64_t delayMs, std::function<void()> onComplete) {
    if (!object) return 0;
    State& state = *state_;
    Running tween;
    tween.id = state.nextId++;
    tween.object = object;
    tween.targets = targets;
    tween.startMs = state.scheduler.nowMs() + std::max<std::int64_t>(delayMs, 0);
    tween.timeMs = std::max<std::int64_t>(timeMs, 0);
    tween.onComplete = std::move(onComplete);
    const TweenId id = tween.id;
    // Without a delay the tween starts from the values the object has now, not from those
    // it will have at the next step.
    if (!advance(state, tween, state.scheduler.nowMs())) state.running.push_back(std::move(tween));
    arm(state_);
    return id;
}

void Tweens::cancel(TweenId id) {
    auto& running = state_->running;
    const auto it = std::lower_bound(running.begin(), running.end(), id,
                                     [](const Running& tween, TweenId wanted) { return tween.id < wanted; });
    if (it != running.end() && it->id == id) running.erase(it);
}

std::size_t Tweens::runningCount() const {
    return state_->running.size();
}

bool Tweens::advance(State& state, Running& tween, std::int64_t now) {
    const auto object = tween.object.lock();
    if (!object) return true;
    if (now < tween.startMs) return false;
    if (!tween.started) {
        tween.started = true;
        forEachField(*object, tween.targets, tween.from, [](double& value, const auto& target, auto& from) {
            if (target) from = value;
        });
    }
    const double progress =
        tween.timeMs > 0 ? std::min(1.0, static_cast<double>(now - tween.startMs) / tween.timeMs) : 1.0;
    const bool done = progress >= 1.0;
    forEachField(*object, tween.targets, tween.from,
                 [&](double& value, const auto& target, const auto& from) {
                     if (target) value = done ? *target : *from + (*target - *from) * progress;
                 });
    if (done && tween.onComplete) state.scheduler.after(0, std::move(tween.onComplete));
    return done;
}

void Tweens::tick(const std::shared_ptr<State>& state) {
    state->timer = 0;
    const std::int64_t now = state->scheduler.nowMs();
    auto& running = state->running;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < running.size(); ++i) {
        if (advance(*state, running[i], now)) continue;
        if (kept != i) running[kept] = std::move(running[i]);
        ++kept;
    }
    running.erase(running.begin() + static_cast<std::ptrdiff_t>(kept), running.end());
    arm(state);
}

void Tweens::arm(const std::shared_ptr<State>& state) {
    if (state->running.empty()) return;
    const std::int64_t now = state->scheduler.nowMs();
    std::int64_t due = std::numeric_limits<std::int64_t>::max();
    for (const Running& tween : state->running) {
        due = std::min(due,
                       tween.started ? std::min(now + kStepMs, tween.startMs + tween.timeMs) : tween.startMs);
    }
    if (state->timer != 0) {
        if (state->timerDueMs <= due) return;
        state->scheduler.cancel(state->timer);
    }
    std::weak_ptr<State> weak = state;
    state->timerDueMs = due;
    state->timer = state->scheduler.after(due - now, [weak] {
        if (const auto alive = weak.lock()) tick(alive);
    });
}

}  // namespace pacelink::display
