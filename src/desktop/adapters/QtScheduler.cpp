#include "desktop/adapters/QtScheduler.h"

#include <algorithm>

namespace pacelink::desktop {

QtScheduler::QtScheduler(ports::ErrorGuard& guard) : guard_(guard) {
    clock_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { runEarliest(); });
}

QtScheduler::TimerId QtScheduler::after(std::int64_t ms, std::function<void()> fn) {
    const TimerId id = nextId_++;
    const std::int64_t deadline = nowMs() + std::max<std::int64_t>(ms, 0);
    queue_.emplace(deadline, id);
    callbacks_.emplace(id, std::make_pair(deadline, std::move(fn)));
    arm();
    return id;
}

void QtScheduler::cancel(TimerId id) {
    auto found = callbacks_.find(id);
    if (found == callbacks_.end()) return;
    queue_.erase(std::make_pair(found->second.first, id));
    callbacks_.erase(found);
    arm();
}

void QtScheduler::runEarliest() {
    if (!queue_.empty() && queue_.begin()->first <= nowMs()) {
        const TimerId id = queue_.begin()->second;
        queue_.erase(queue_.begin());
        auto found = callbacks_.find(id);
        std::function<void()> fn = std::move(found->second.second);
        callbacks_.erase(found);
        guard_.run(fn);
    }
    arm();
}

void QtScheduler::arm() {
    if (queue_.empty()) {
        timer_.stop();
        return;
    }
    // Re-arming costs a round through the event dispatcher; the app sets timers far more
    // often than it changes the earliest one.
    const std::int64_t earliest = queue_.begin()->first;
    if (timer_.isActive() && armedFor_ == earliest) return;
    armedFor_ = earliest;
    const std::int64_t wait = std::max<std::int64_t>(earliest - nowMs(), 0);
    // Re-arming while a callback runs is fine: the timer is single-shot and restarts.
    timer_.start(static_cast<int>(std::min<std::int64_t>(wait, 24 * 3600 * 1000)));
}

}  // namespace pacelink::desktop
