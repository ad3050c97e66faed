#pragma once
// The event thread's timers on a Qt event loop. Construct, use and destroy it on the
// thread that runs the loop. Callbacks run one per turn of the loop, in deadline order and,
// for equal deadlines, in the order they were set, each through the error guard; the same
// order as the virtual scheduler's, so behaviour seen in tests holds on the desktop.
//
// One QTimer is armed for the earliest deadline instead of one timer per callback: the app
// sets a timer for nearly everything it repeats, and a queue keeps the order exact where
// separate timers would leave ties to the platform. Destroying the scheduler drops every
// pending callback without running it.

#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <set>
#include <unordered_map>
#include <utility>

#include "engine/ports/ErrorGuard.h"
#include "engine/ports/Scheduler.h"

namespace pacelink::desktop {

class QtScheduler : public ports::Scheduler {
public:
    explicit QtScheduler(ports::ErrorGuard& guard);
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    std::int64_t nowMs() const override { return clock_.elapsed(); }
    TimerId after(std::int64_t ms, std::function<void()> fn) override;
    void cancel(TimerId id) override;

    std::size_t pendingCount() const { return callbacks_.size(); }

private:
    void runEarliest();
    void arm();

    ports::ErrorGuard& guard_;
    QElapsedTimer clock_;
    QTimer timer_;
    TimerId nextId_ = 1;
    std::int64_t armedFor_ = 0;  // the deadline the timer was last started for
    // Keyed by deadline, then id, so the first entry is the next to run.
    std::set<std::pair<std::int64_t, TimerId>> queue_;
    std::unordered_map<TimerId, std::pair<std::int64_t, std::function<void()>>> callbacks_;
};

}  // namespace pacelink::desktop
