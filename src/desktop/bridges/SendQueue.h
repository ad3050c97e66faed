#pragma once
// The lines waiting to go to one peer that reads them more slowly than they are made, such
// as the simulated console's answers to an app that has stopped reading its socket. It holds
// at most `kLongestQueue` lines: a line pushed onto a full queue pushes out the oldest,
// which is counted, because for a console the newest reading is the one worth keeping and
// a peer that never reads must not make the sender grow without end. Plain C++; one queue
// per connection, used from one thread.

#include <cstddef>
#include <deque>
#include <string>

namespace pacelink::desktop {

class SendQueue {
public:
    static constexpr std::size_t kLongestQueue = 1000;

    enum class Pushed { Kept, DroppedOldest };

    Pushed push(std::string line);
    // The oldest line, taken off the queue; the queue must not be empty.
    std::string pop();
    bool empty() const { return lines_.empty(); }
    std::size_t size() const { return lines_.size(); }
    // The lines pushed out since the last reset.
    std::size_t droppedLines() const { return dropped_; }
    void reset();

private:
    std::deque<std::string> lines_;
    std::size_t dropped_ = 0;
};

}  // namespace pacelink::desktop
