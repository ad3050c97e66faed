#pragma once
// The event thread's timers on a Qt event loop. Construct, use and destroy it on the
// thread that runs the loop. Callbacks run in deadline order and, for equal deadlines, in
// the order they were set, each through the error guard; the same order as the virtual
// scheduler's, so behaviour seen in tests holds on the desktop.
//
// One QTimer is armed for the earliest wake instead of one timer per callback: the app
// sets a timer for nearly everything it repeats, and a queue keeps the order exact where
// separate timers would leave ties to the platform. A timer set with a slack wakes the
// loop on the last display frame (a grid of `kFrameMs` from the scheduler's start) within
// its slack, or when the slack is spent where no frame falls within it, and it runs earlier
// whenever the loop wakes for another timer after its deadline. So animation that makes up
// for lateness, such as the heart chart's markers stepping every 10 ms, wakes the loop once
// a frame whatever the phases of its steps, and not at all for a long slack while it is not
// shown. Each turn runs everything then due; so does `runDue`, which the window calls
// before it draws, so that what it draws stands where running every timer on its deadline
// puts it. Destroying the scheduler drops every pending callback without running it.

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
    // The milliseconds since the scheduler started; a test passes its own clock.
    using MonotonicClock = std::function<std::int64_t()>;
    // The display's pace for timers that may run late: 25 frames a second, which scrolls the
    // heart chart smoothly and keeps the event thread's wakes low.
    static constexpr std::int64_t kFrameMs = 40;

    explicit QtScheduler(ports::ErrorGuard& guard, MonotonicClock clock = {});
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    std::int64_t nowMs() const override { return clock_ ? clock_() : elapsed_.elapsed(); }
    TimerId after(std::int64_t ms, std::function<void()> fn) override;
    TimerId afterWithin(std::int64_t ms, std::int64_t slackMs, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    // Runs now, in order, every callback whose deadline has passed, slack or not; false when
    // none had.
    bool runDue();

    std::size_t pendingCount() const { return callbacks_.size(); }
    // When the loop is next woken for a timer (0: never).
    std::int64_t nextWakeMs() const { return wakes_.empty() ? 0 : wakes_.begin()->first; }

private:
    void arm();

    ports::ErrorGuard& guard_;
    MonotonicClock clock_;
    QElapsedTimer elapsed_;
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
