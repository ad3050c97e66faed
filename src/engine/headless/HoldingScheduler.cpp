/*
 * Wraps each callback before handing it to the inner scheduler, so whether it runs or joins the
 * waiting line is decided when it falls due, not when it is set.
 */
#include "engine/headless/HoldingScheduler.h"

#include <algorithm>
#include <utility>

namespace pacelink::virtualports {

std::function<void()> HoldingScheduler::heldWhileSuspended(std::shared_ptr<TimerId> id, std::function<void()> fn) {
    return lifetime_.bind([this, id = std::move(id), fn = std::move(fn)] {
        if (held_) {
            waiting_.push_back({*id, fn});
            return;
        }
        fn();
    });
}

ports::Scheduler::TimerId HoldingScheduler::after(std::int64_t ms, std::function<void()> fn) {
    // The callback has to exist before the inner scheduler can give an id, so both share this
    // slot, filled when the call returns.
    auto id = std::make_shared<TimerId>(0);
    *id = inner_.after(ms, heldWhileSuspended(id, std::move(fn)));
    return *id;
}

ports::Scheduler::TimerId HoldingScheduler::afterWithin(std::int64_t ms, std::int64_t slackMs,
                                                        std::function<void()> fn) {
    auto id = std::make_shared<TimerId>(0);
    *id = inner_.afterWithin(ms, slackMs, heldWhileSuspended(id, std::move(fn)));
    return *id;
}

void HoldingScheduler::cancel(TimerId id) {
    inner_.cancel(id);
    std::erase_if(waiting_, [id](const Waiting& waiting) { return waiting.id == id; });
}

void HoldingScheduler::release() {
    held_ = false;
    // A timer that runs now may set or cancel others, so take them one at a time.
    while (!held_ && !waiting_.empty()) {
        Waiting next = std::move(waiting_.front());
        // Off the line before it runs, so a nested release cannot run it twice; if it calls hold,
        // the loop stops and the rest keep their places.
        waiting_.pop_front();
        guard_.run(next.fn);
    }
}

}  // namespace pacelink::virtualports
