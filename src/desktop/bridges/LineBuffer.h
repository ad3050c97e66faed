#pragma once
// Cuts a byte stream into lines, for the console served over TCP (one hex frame a line,
// each way) and for the commands typed to pacelink-sim. Each byte is looked at once. A
// line ends at "\n"; a "\r" before it and blanks around it are dropped, and empty lines
// are skipped. A line longer than `kLongestLine` can only come from a peer that does not
// speak the protocol: it is thrown away up to its end and counted, so that such a peer
// cannot make the buffer grow without end. Plain C++; one buffer per connection, used from
// one thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pacelink::desktop {

class LineBuffer {
public:
    static constexpr std::size_t kLongestLine = 1024;

    // The lines that `bytes` completes, in order.
    std::vector<std::string> feed(std::string_view bytes);
    void reset();
    std::size_t droppedLines() const { return dropped_; }

private:
    std::string partial_;
    bool skipping_ = false;
    std::size_t dropped_ = 0;
};

}  // namespace pacelink::desktop
