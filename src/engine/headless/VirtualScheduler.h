#pragma once
// Virtual time for tests and the scripted driver. Nothing runs until the owner moves time:
// `advance(ms)` runs every callback that falls due inside the step in deadline order, ties
// in the order they were set, including callbacks set during the step; `runUntilIdle()`
// runs what is due now without moving time. Callbacks run through the error guard when
// one is given. Timers set with a slack run on their deadline too, unless the owner asks
// for them to run as late as they allow, to see how code copes with a platform that
// uses the slack.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/ports/ErrorGuard.h"
#include "engine/ports/Scheduler.h"

namespace pacelink::virtualports {

class VirtualScheduler : public ports::Scheduler {
public:
    explicit VirtualScheduler(ports::ErrorGuard* guard = nullptr, std::int64_t startMs = 0);

    std::int64_t nowMs() const override { return now_; }
    TimerId after(std::int64_t ms, std::function<void()> fn) override;
    TimerId afterWithin(std::int64_t ms, std::int64_t slackMs, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    void runSlackTimersLate(bool late) { slackTimersLate_ = late; }

    void advance(std::int64_t ms);
    void runUntilIdle();
    std::size_t pendingCount() const { return pending_; }

private:
    // A timer id names a slot and the generation of its use, so that cancelling finds the
    // slot without a lookup and an id that already ran or was cancelled matches nothing.
    struct Slot {
        std::function<void()> fn;
        std::uint32_t generation = 0;
        bool armed = false;
    };
    struct Due {
        std::int64_t deadline;
        std::uint64_t sequence;  // ties run in the order they were set
        std::uint32_t slot;
        std::uint32_t generation;
        bool operator>(const Due& other) const {
            return deadline != other.deadline ? deadline > other.deadline : sequence > other.sequence;
        }
    };

    static TimerId idOf(std::uint32_t slot, std::uint32_t generation) {
        return (static_cast<TimerId>(generation) << 32) | (static_cast<TimerId>(slot) + 1);
    }
    // Runs the earliest timer due at or before `limit`; false when there is none.
    bool runNext(std::int64_t limit);
    void release(std::uint32_t slot);
    // Moves the fresh timers into the sorted run once there are enough of them to be
    // worth a merge, so that bulk sets cost a sort instead of a heap operation each.
    void settleFresh();

    ports::ErrorGuard* guard_;
    std::int64_t now_;
    bool slackTimersLate_ = false;
    std::uint64_t sequence_ = 0;
    std::size_t pending_ = 0;
    // Pending timers live in two places: `sorted_`, latest first so that the earliest is at
    // the back, and `fresh_`, a min-heap of those set since the last merge.
    std::vector<Due> sorted_;
    std::vector<Due> fresh_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
};

}  // namespace pacelink::virtualports
