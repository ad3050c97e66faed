/*
 * A first-in, first-out queue that makes room before it appends: with 1000 lines waiting, push
 * discards the head, keeps the new line and returns DroppedOldest.
 */
#include "desktop/bridges/SendQueue.h"

#include <utility>

namespace pacelink::desktop {

SendQueue::Pushed SendQueue::push(std::string line) {
    Pushed pushed = Pushed::Kept;
    if (lines_.size() >= kLongestQueue) {
        lines_.pop_front();
        ++dropped_;
        pushed = Pushed::DroppedOldest;
    }
    lines_.push_back(std::move(line));
    return pushed;
}

std::string SendQueue::pop() {
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

void SendQueue::reset() {
    lines_.clear();
    dropped_ = 0;
}

}  // namespace pacelink::desktop
