#pragma once
// The event thread's timers. Every callback runs on the single event thread, one at a
// time, through the unhandled-error guard. Repetition is always a one-shot timer that
// schedules the next one; nothing here repeats by itself.

#include <cstdint>
#include <functional>
#include <utility>

namespace pacelink::ports {

class Scheduler {
public:
    using TimerId = std::uint64_t;  // 0 means none
    virtual ~Scheduler() = default;
    virtual std::int64_t nowMs() const = 0;  // monotonic
    virtual TimerId after(std::int64_t ms, std::function<void()> fn) = 0;
    // A timer that may run up to `slackMs` after its deadline, so that a platform can wake
    // once for several of them. Only for callbacks that make up for lateness by reading the
    // clock, such as animation. Without a platform of that kind it is an ordinary timer.
    virtual TimerId afterWithin(std::int64_t ms, std::int64_t slackMs, std::function<void()> fn) {
        static_cast<void>(slackMs);
        return after(ms, std::move(fn));
    }
    virtual void cancel(TimerId id) = 0;  // unknown id: no-op
};

}  // namespace pacelink::ports
