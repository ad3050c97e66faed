#pragma once
// Timed changes of an object's alpha, position and scale (fade-ins, slides, the menu's
// carousel), interpolated linearly and landing exactly on the target values at the end.
//
// All running tweens share one scheduler chain that steps them about every 16 ms, and
// also exactly when one of them is due to start or end; with no tween running, no timer is
// pending. A tween reads its starting values when its delay has passed. It holds a weak
// handle: when its object dies it stops without a word and its completion is not called.
// A completion runs once, as its own scheduler callback at the end time, so it goes through
// the error guard on its own and may start or cancel tweens. Runs on the event thread; the
// Tweens object may die before its pending timer, which then does nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/display/Object.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/Scheduler.h"

namespace pacelink::display {

// Only the fields given move. The initialisers let callers name just those fields,
// `{.alpha = 1.0}`, without a warning about the others.
struct TweenTargets {
    std::optional<double> alpha = std::nullopt;
    std::optional<double> x = std::nullopt;
    std::optional<double> y = std::nullopt;
    std::optional<double> xScale = std::nullopt;
    std::optional<double> yScale = std::nullopt;
};

class Tweens {
public:
    using TweenId = std::uint64_t;  // 0 means none
    static constexpr std::int64_t kStepMs = 16;

    explicit Tweens(ports::Scheduler& scheduler);

    // Moves `object` to the targets over `timeMs`, starting after `delayMs`. `onComplete`
    // runs once the targets are reached. A missing object gives 0 and does nothing.
    TweenId to(const std::shared_ptr<Object>& object, TweenTargets targets, std::int64_t timeMs,
               std::int64_t delayMs = 0, std::function<void()> onComplete = nullptr);
    // Stops a tween where it is; its completion is not called. Unknown ids are ignored.
    void cancel(TweenId id);
    // Tweens that have neither ended nor been cancelled (their objects may have died).
    std::size_t runningCount() const;

private:
    struct Running {
        TweenId id = 0;
        std::weak_ptr<Object> object;
        TweenTargets targets;
        TweenTargets from;
        std::int64_t startMs = 0;
        std::int64_t timeMs = 0;
        bool started = false;
        std::function<void()> onComplete;
    };
    void tick();
    // Steps one tween to the current time; true when it has ended or its object is gone.
    bool advance(Running& tween, std::int64_t now);
    void arm();

    ports::Scheduler& scheduler_;
    TweenId nextId_ = 1;
    std::vector<Running> running_;  // by increasing id
    ports::Scheduler::TimerId timer_ = 0;
    std::int64_t timerDueMs_ = 0;
    // Last, so that the pending step ends before the tweens it would step.
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::display
