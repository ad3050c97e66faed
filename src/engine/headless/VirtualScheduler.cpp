#include "engine/headless/VirtualScheduler.h"

#include <algorithm>
#include <utility>

namespace pacelink::headless {

VirtualScheduler::VirtualScheduler(ports::ErrorGuard* guard, std::int64_t startMs) : guard_(guard), now_(startMs) {}

VirtualScheduler::TimerId VirtualScheduler::after(std::int64_t ms, std::function<void()> fn) {
    const TimerId id = nextId_++;
    queue_.push(Due{now_ + std::max<std::int64_t>(ms, 0), id});
    callbacks_.emplace(id, std::move(fn));
    return id;
}

void VirtualScheduler::cancel(TimerId id) { callbacks_.erase(id); }

bool VirtualScheduler::runNext(std::int64_t limit) {
    while (!queue_.empty() && queue_.top().deadline <= limit) {
        const Due due = queue_.top();
        queue_.pop();
        auto found = callbacks_.find(due.id);
        if (found == callbacks_.end()) continue;  // cancelled
        std::function<void()> fn = std::move(found->second);
        callbacks_.erase(found);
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
    while (runNext(now_)) {
    }
}

}  // namespace pacelink::headless
