/*
 * Moves fields of display objects towards target values as time passes. A new tween is advanced
 * once straight away and joins running_ unless that ended it; arm then sets the shared timer for
 * the earliest moment a tween needs work. When it fires, tick advances the running tweens, drops
 * the ended ones and arms again. New tweens go to the end and tick keeps the order, so running_
 * stays sorted by id, as the binary search in cancel requires.
 */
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

Tweens::Tweens(ports::Scheduler& scheduler) : scheduler_(scheduler), lifetime_(scheduler) {}

Tweens::TweenId Tweens::to(const std::shared_ptr<Object>& object, TweenTargets targets, std::int64_t timeMs,
                           std::int64_t delayMs, std::function<void()> onComplete) {
    if (!object) return 0;
    Running tween;
    tween.id = nextId_++;
    tween.object = object;
    tween.targets = targets;
    tween.startMs = scheduler_.nowMs() + std::max<std::int64_t>(delayMs, 0);
    tween.timeMs = std::max<std::int64_t>(timeMs, 0);
    tween.onComplete = std::move(onComplete);
    // The id is copied because the tween may be moved away below. With neither delay nor duration
    // the targets are set before this call returns, and cancel no longer finds the id.
    const TweenId id = tween.id;
    // Without a delay the tween starts from the values the object has now, not from those
    // it will have at the next step.
    if (!advance(tween, scheduler_.nowMs())) running_.push_back(std::move(tween));
    arm();
    return id;
}

void Tweens::cancel(TweenId id) {
    const auto it = std::lower_bound(running_.begin(), running_.end(), id,
                                     [](const Running& tween, TweenId wanted) { return tween.id < wanted; });
    if (it != running_.end() && it->id == id) running_.erase(it);
}

std::size_t Tweens::runningCount() const {
    return running_.size();
}

bool Tweens::advance(Running& tween, std::int64_t now) {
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
    // A quarter of the way from 0.2 to 1.0 gives 0.4. At the end the target itself is stored, so
    // no rounding remains.
    forEachField(*object, tween.targets, tween.from,
                 [&](double& value, const auto& target, const auto& from) {
                     if (target) value = done ? *target : *from + (*target - *from) * progress;
                 });
    // Queued rather than called here, so that a completion cannot change running_ while tick walks
    // over it.
    if (done && tween.onComplete) scheduler_.after(0, std::move(tween.onComplete));
    return done;
}

void Tweens::tick() {
    // This timer has fired; if its id were kept, arm would take it for a pending one and set no
    // other.
    timer_ = 0;
    const std::int64_t now = scheduler_.nowMs();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < running_.size(); ++i) {
        if (advance(running_[i], now)) continue;
        if (kept != i) running_[kept] = std::move(running_[i]);
        ++kept;
    }
    running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(kept), running_.end());
    arm();
}

void Tweens::arm() {
    if (running_.empty()) return;
    const std::int64_t now = scheduler_.nowMs();
    std::int64_t due = std::numeric_limits<std::int64_t>::max();
    for (const Running& tween : running_) {
        // A tween of 40 ms begun at 0 is due at 16, 32 and 40, not 48.
        due = std::min(due,
                       tween.started ? std::min(now + kStepMs, tween.startMs + tween.timeMs) : tween.startMs);
    }
    if (timer_ != 0) {
        if (timerDueMs_ <= due) return;
        scheduler_.cancel(timer_);
    }
    timerDueMs_ = due;
    timer_ = lifetime_.after(due - now, [this] { tick(); });
}

}  // namespace pacelink::display
