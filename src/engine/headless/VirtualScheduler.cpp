/*
 * Keeps timers against a clock that moves only when the owner runs timers or advances it. Setting
 * a timer stores its callback in a slot and puts a small entry with the deadline and an order
 * number on the fresh heap. advance() and runUntilIdle() both repeat runNext(), which takes the
 * earlier of the heap's front and the sorted run's back. Cancelling only empties the slot; the
 * stale entry is skipped when it comes up.
 */
#include "engine/headless/VirtualScheduler.h"

#include <algorithm>
#include <utility>

namespace pacelink::virtualports {

VirtualScheduler::VirtualScheduler(ports::ErrorGuard* guard, std::int64_t startMs)
    : guard_(guard), now_(startMs) {}

VirtualScheduler::TimerId VirtualScheduler::after(std::int64_t ms, std::function<void()> fn) {
    std::uint32_t slot = 0;
    if (freeSlots_.empty()) {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    } else {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    }
    Slot& entry = slots_[slot];
    entry.fn = std::move(fn);
    entry.armed = true;
    ++pending_;
    // A negative delay counts as 0, so a new deadline never lies before the current time.
    fresh_.push_back(Due{now_ + std::max<std::int64_t>(ms, 0), sequence_++, slot, entry.generation});
    std::push_heap(fresh_.begin(), fresh_.end(), std::greater<Due>());
    return idOf(slot, entry.generation);
}

VirtualScheduler::TimerId VirtualScheduler::afterWithin(std::int64_t ms, std::int64_t slackMs,
                                                        std::function<void()> fn) {
    return after(slackTimersLate_ ? ms + std::max<std::int64_t>(slackMs, 0) : ms, std::move(fn));
}

void VirtualScheduler::release(std::uint32_t slot) {
    Slot& entry = slots_[slot];
    entry.armed = false;
    ++entry.generation;
    --pending_;
}

void VirtualScheduler::cancel(TimerId id) {
    // The low half is the slot plus one: slot 0 in generation 2 has the id 0x200000001, and a low
    // half of 0 names no timer.
    const auto low = static_cast<std::uint32_t>(id & 0xFFFFFFFFu);
    if (low == 0 || low > slots_.size()) return;
    const std::uint32_t slot = low - 1;
    Slot& entry = slots_[slot];
    if (!entry.armed || entry.generation != static_cast<std::uint32_t>(id >> 32)) return;
    entry.fn = nullptr;
    release(slot);
    // The slot is reused only once its queue entry has been popped, so that entry can never
    // be mistaken for a newer timer in the same slot.
}

void VirtualScheduler::settleFresh() {
    constexpr std::size_t kMinimumMerge = 1024;
    // With 80,000 sorted entries the merge waits for 10,000 fresh ones; up to 8,192 sorted entries
    // the floor of 1,024 applies.
    if (fresh_.size() < std::max(kMinimumMerge, sorted_.size() / 8)) return;
    std::sort(fresh_.begin(), fresh_.end(), std::greater<Due>());
    std::vector<Due> merged;
    merged.reserve(sorted_.size() + fresh_.size());
    std::merge(sorted_.begin(), sorted_.end(), fresh_.begin(), fresh_.end(), std::back_inserter(merged),
               std::greater<Due>());
    sorted_ = std::move(merged);
    fresh_.clear();
}

bool VirtualScheduler::runNext(std::int64_t limit) {
    settleFresh();
    while (!sorted_.empty() || !fresh_.empty()) {
        const bool fromFresh = sorted_.empty() || (!fresh_.empty() && sorted_.back() > fresh_.front());
        const Due due = fromFresh ? fresh_.front() : sorted_.back();
        if (due.deadline > limit) return false;
        if (fromFresh) {
            std::pop_heap(fresh_.begin(), fresh_.end(), std::greater<Due>());
            fresh_.pop_back();
        } else {
            sorted_.pop_back();
        }
        Slot& entry = slots_[due.slot];
        if (entry.generation != due.generation) {
            freeSlots_.push_back(due.slot);  // cancelled
            continue;
        }
        // The callback leaves its slot before it runs, since it may set timers that grow slots_ or
        // reuse this very slot, and cancelling its own id must then match nothing.
        std::function<void()> fn = std::move(entry.fn);
        entry.fn = nullptr;
        release(due.slot);
        freeSlots_.push_back(due.slot);
        now_ = std::max(now_, due.deadline);
        if (guard_) {
            guard_->run(fn);
        } else if (fn) {
            fn();
        }
        return true;
    }
    return false;
}

void VirtualScheduler::advance(std::int64_t ms) {
    const std::int64_t target = now_ + std::max<std::int64_t>(ms, 0);
    while (runNext(target)) {
    }
    now_ = target;
}

void VirtualScheduler::runUntilIdle() {
    // A zero-delay timer set by one of these callbacks is due at once and runs in this loop too.
    while (runNext(now_)) {
    }
}

}  // namespace pacelink::virtualports
