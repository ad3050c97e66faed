#include "desktop/adapters/QtScheduler.h"

#include <algorithm>

namespace pacelink::desktop {

QtScheduler::QtScheduler(ports::ErrorGuard& guard, MonotonicClock clock)
    : guard_(guard), clock_(std::move(clock)) {
    elapsed_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { runDue(); });
}

QtScheduler::TimerId QtScheduler::after(std::int64_t ms, std::function<void()> fn) {
    return afterWithin(ms, 0, std::move(fn));
}

QtScheduler::TimerId QtScheduler::afterWithin(std::int64_t ms, std::int64_t slackMs,
                                              std::function<void()> fn) {
    const TimerId id = nextId_++;
    const std::int64_t deadline = nowMs() + std::max<std::int64_t>(ms, 0);
    const std::int64_t latest = deadline + std::max<std::int64_t>(slackMs, 0);
    // The last frame within the slack, so that late timers of every phase share its wake.
    const std::int64_t frame = latest / kFrameMs * kFrameMs;
    const std::int64_t wake = frame >= deadline ? frame : latest;
    queue_.emplace(deadline, id);
    wakes_.emplace(wake, id);
    callbacks_.emplace(id, Pending{deadline, wake, std::move(fn)});
    arm();
    return id;
}

void QtScheduler::cancel(TimerId id) {
    auto found = callbacks_.find(id);
    if (found == callbacks_.end()) return;
    queue_.erase(std::make_pair(found->second.deadline, id));
    wakes_.erase(std::make_pair(found->second.wake, id));
    callbacks_.erase(found);
    arm();
}

bool QtScheduler::runDue() {
    // Everything due by now runs in this turn, in order, slack or not, but nothing set
    // during the turn: a callback that keeps setting zero-delay timers must not keep the
    // loop from input.
    const std::int64_t now = nowMs();
    const TimerId firstSetDuringTurn = nextId_;
    bool ran = false;
    while (!queue_.empty() && queue_.begin()->first <= now && queue_.begin()->second < firstSetDuringTurn) {
        const TimerId id = queue_.begin()->second;
        queue_.erase(queue_.begin());
        auto found = callbacks_.find(id);
        wakes_.erase(std::make_pair(found->second.wake, id));
        std::function<void()> fn = std::move(found->second.fn);
        callbacks_.erase(found);
        guard_.run(fn);
        ran = true;
    }
    arm();
    return ran;
}

void QtScheduler::arm() {
    if (wakes_.empty()) {
        timer_.stop();
        return;
    }
    // Re-arming costs a round through the event dispatcher; the app sets timers far more
    // often than it changes the next wake.
    const std::int64_t wake = wakes_.begin()->first;
    if (timer_.isActive() && armedFor_ == wake) return;
    armedFor_ = wake;
    const std::int64_t wait = std::max<std::int64_t>(wake - nowMs(), 0);
    // Re-arming while a callback runs is fine: the timer is single-shot and restarts.
    timer_.start(static_cast<int>(std::min<std::int64_t>(wait, 24 * 3600 * 1000)));
}

}  // namespace pacelink::desktop
