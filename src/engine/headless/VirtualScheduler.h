#pragma once
// Virtual time for tests and the scripted driver. Nothing runs until the owner moves time:
// `advance(ms)` runs every callback that falls due inside the step in deadline order, ties
// in the order they were set, including callbacks set during the step; `runUntilIdle()`
// runs what is due now without moving time. Callbacks run through the error guard when
// one is given.

#include <cstdint>
#include <functional>
#include <queue>
#include <unordered_map>
#include <vector>

#include "engine/ports/ErrorGuard.h"
#include "engine/ports/Scheduler.h"

namespace pacelink::headless {

class VirtualScheduler : public ports::Scheduler {
public:
    explicit VirtualScheduler(ports::ErrorGuard* guard = nullptr, std::int64_t startMs = 0);

    std::int64_t nowMs() const override { return now_; }
    TimerId after(std::int64_t ms, std::function<void()> fn) override;
    void cancel(TimerId id) override;

    void advance(std::int64_t ms);
    void runUntilIdle();
    std::size_t pendingCount() const { return callbacks_.size(); }

private:
    struct Due {
        std::int64_t deadline;
        TimerId id;
        bool operator>(const Due& other) const {
            return deadline != other.deadline ? deadline > other.deadline : id > other.id;
        }
    };

    // Runs the earliest timer due at or before `limit`; false when there is none.
    bool runNext(std::int64_t limit);

    ports::ErrorGuard* guard_;
    std::int64_t now_;
    TimerId nextId_ = 1;
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> queue_;
    std::unordered_map<TimerId, std::function<void()>> callbacks_;
};

}  // namespace pacelink::headless
