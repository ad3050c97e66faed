// Lines of the TCP console: whatever the socket's reads cut, the same lines come out.

#include "desktop/bridges/LineBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pacelink::desktop {
namespace {

// One feed may complete no line or several, so the results of all the pieces are joined in order
// before they are compared.
std::vector<std::string> feedAll(LineBuffer& buffer, const std::vector<std::string>& pieces) {
    std::vector<std::string> out;
    for (const std::string& piece : pieces) {
        for (std::string& line : buffer.feed(piece)) out.push_back(std::move(line));
    }
    return out;
}

TEST(LineBuffer, TheSameLinesWhereverTheStreamIsCut) {
    const std::string stream = "40009A4620\r\n\n  2001080029 \n";
    const std::vector<std::string> expected = {"40009A4620", "2001080029"};
    // Both ends are included, so an empty piece is also fed, once before the whole stream and once
    // after it.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        LineBuffer buffer;
        EXPECT_EQ(feedAll(buffer, {stream.substr(0, cut), stream.substr(cut)}), expected);
    }
    LineBuffer bytewise;
    std::vector<std::string> single;
    for (const char c : stream) single.emplace_back(1, c);
    EXPECT_EQ(feedAll(bytewise, single), expected);
}

TEST(LineBuffer, AnOverlongLineIsDroppedToItsEndAndTheNextOneCounts) {
    LineBuffer buffer;
    // Three times the limit with no line end, yet it counts as one dropped line.
    const std::string flood(LineBuffer::kLongestLine * 3, 'A');
    EXPECT_TRUE(buffer.feed(flood).empty());
    EXPECT_EQ(buffer.droppedLines(), 1u);
    // The text up to the line end still belongs to the dropped line. "2001" then starts a new one,
    // which the next piece completes to "2001080029".
    EXPECT_EQ(feedAll(buffer, {"tail of the flood\n2001", "080029\n"}),
              (std::vector<std::string>{"2001080029"}));
    EXPECT_EQ(buffer.droppedLines(), 1u);
}

TEST(LineBuffer, ResetForgetsAHalfLine) {
    LineBuffer buffer;
    EXPECT_TRUE(buffer.feed("2001").empty());
    buffer.reset();
    // Without the reset the kept half would run into this line and give "200140009A4620".
    EXPECT_EQ(buffer.feed("40009A4620\n"), (std::vector<std::string>{"40009A4620"}));
}

}  // namespace
}  // namespace pacelink::desktop
