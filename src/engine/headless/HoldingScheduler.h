#pragma once
// The timers of a suspended app, as a phone keeps them: while held, a timer of the inner
// scheduler that falls due does not run but waits; `release` runs the waiting ones once
// each, in the order they fell due, and from then on timers run as they fall due again.
// Time itself goes on moving: nowMs is the inner scheduler's.
//
// Ids are the inner scheduler's; cancelling a timer that waits takes it out of the line.
// Thread: the inner scheduler's event thread. The inner scheduler and the guard must
// outlive this object; timers set through it that fall due after it has gone do nothing.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "engine/ports/ErrorGuard.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/Scheduler.h"

namespace pacelink::virtualports {

class HoldingScheduler : public ports::Scheduler {
public:
    HoldingScheduler(ports::Scheduler& inner, ports::ErrorGuard& guard)
        : inner_(inner), guard_(guard), lifetime_(inner) {}
    HoldingScheduler(const HoldingScheduler&) = delete;
    HoldingScheduler& operator=(const HoldingScheduler&) = delete;

    std::int64_t nowMs() const override { return inner_.nowMs(); }
    TimerId after(std::int64_t ms, std::function<void()> fn) override;
    TimerId afterWithin(std::int64_t ms, std::int64_t slackMs, std::function<void()> fn) override;
    void cancel(TimerId id) override;

    void hold() { held_ = true; }
    void release();
    bool isHeld() const { return held_; }

private:
    struct Waiting {
        TimerId id;
        std::function<void()> fn;
    };
    // The timer's callback as the inner scheduler runs it; `id` is filled in once known.
    std::function<void()> heldWhileSuspended(std::shared_ptr<TimerId> id, std::function<void()> fn);

    ports::Scheduler& inner_;
    ports::ErrorGuard& guard_;
    bool held_ = false;
    std::deque<Waiting> waiting_;
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::virtualports
