#pragma once
// The event thread's timers. Every callback runs on the single event thread, one at a
// time, through the unhandled-error guard. Repetition is always a one-shot timer that
// schedules the next one; nothing here repeats by itself.

#include <cstdint>
#include <functional>

namespace pacelink::ports {

class Scheduler {
public:
    using TimerId = std::uint64_t;  // 0 means none
    virtual ~Scheduler() = default;
    virtual std::int64_t nowMs() const = 0;  // monotonic
    virtual TimerId after(std::int64_t ms, std::function<void()> fn) = 0;
    virtual void cancel(TimerId id) = 0;  // unknown id: no-op
};

}  // namespace pacelink::ports
