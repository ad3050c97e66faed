#pragma once
// The event thread's timers on a Qt event loop. Construct, use and destroy it on the
// thread that runs the loop. Callbacks run in deadline order and, for equal deadlines, in
// the order they were set, each through the error guard; the same order as the virtual
// scheduler's, so behaviour seen in tests holds on the desktop.
//
// One QTimer is armed for the earliest wake instead of one timer per callback: the app
// sets a timer for nearly everything it repeats, and a queue keeps the order exact where
// separate timers would leave ties to the platform. A timer set with a slack wakes the
// loop only when its slack is spent, and runs earlier whenever the loop wakes for another
// timer after its deadline: the chart markers of a workout step every 10 ms and make up
// for lateness, so they share a few wakes a second instead of a hundred. Each turn runs
// everything then due. Destroying the scheduler drops every pending callback without
// running it.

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
    TimerId afterWithin(std::int64_t ms, std::int64_t slackMs, std::function<void()> fn) override;
    void cancel(TimerId id) override;

    std::size_t pendingCount() const { return callbacks_.size(); }

private:
    void runDue();
    void arm();

    ports::ErrorGuard& guard_;
    QElapsedTimer clock_;
    QTimer timer_;
    TimerId nextId_ = 1;
    std::int64_t armedFor_ = 0;  // the wake the timer was last started for
    struct Pending {
        std::int64_t deadline;
        std::int64_t wake;  // the deadline plus the slack
        std::function<void()> fn;
    };
    // Keyed by deadline, then id, so the first entry is the next to run.
    std::set<std::pair<std::int64_t, TimerId>> queue_;
    // Keyed by wake, then id, so the first entry is when the loop must wake.
    std::set<std::pair<std::int64_t, TimerId>> wakes_;
    std::unordered_map<TimerId, Pending> callbacks_;
};

}  // namespace pacelink::desktop
