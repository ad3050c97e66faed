#pragma once
// Timed changes of an object's alpha, position and scale (fade-ins, slides, the menu's
// carousel), stepped on the scheduler about every 16 ms and landing exactly on the target
// values at the end. A tween holds a weak handle: when its object dies it stops without a
// word and its completion is not called.

#include <functional>
#include <memory>
#include <optional>

#include "engine/display/Object.h"
#include "engine/ports/Scheduler.h"

namespace pacelink::display {

struct TweenTargets {
    std::optional<double> alpha;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> xScale;
    std::optional<double> yScale;
};

class Tweens {
public:
    using TweenId = std::uint64_t;  // 0 means none

    explicit Tweens(ports::Scheduler& scheduler) : scheduler_(scheduler) {}

    // Moves `object` to the targets over `timeMs`, starting after `delayMs`. `onComplete`
    // runs once the targets are reached.
    TweenId to(const std::shared_ptr<Object>& object, TweenTargets targets, std::int64_t timeMs,
               std::int64_t delayMs = 0, std::function<void()> onComplete = nullptr);
    // Stops a tween where it is; its completion is not called. Unknown ids are ignored.
    void cancel(TweenId id);

private:
    ports::Scheduler& scheduler_;
    TweenId nextId_ = 1;
    // Implementation state (the running tweens by id) goes here.
};

}  // namespace pacelink::display
