// The queue in front of a peer that does not read: it keeps the newest lines, in order,
// and counts what it pushed out.

#include "desktop/bridges/SendQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pacelink::desktop {
namespace {

std::vector<std::string> drain(SendQueue& queue) {
    std::vector<std::string> lines;
    while (!queue.empty()) lines.push_back(queue.pop());
    return lines;
}

TEST(SendQueue, AFullQueueDropsTheOldestAndKeepsTheOrder) {
    SendQueue queue;
    const std::size_t pushed = SendQueue::kLongestQueue + 5;
    std::size_t droppedPushes = 0;
    for (std::size_t i = 0; i < pushed; ++i) {
        if (queue.push(std::to_string(i)) == SendQueue::Pushed::DroppedOldest) ++droppedPushes;
    }
    EXPECT_EQ(queue.size(), SendQueue::kLongestQueue);
    EXPECT_EQ(queue.droppedLines(), 5u);
    EXPECT_EQ(droppedPushes, 5u);
    const std::vector<std::string> lines = drain(queue);
    ASSERT_EQ(lines.size(), SendQueue::kLongestQueue);
    EXPECT_EQ(lines.front(), "5");
    EXPECT_EQ(lines.back(), std::to_string(pushed - 1));
}

TEST(SendQueue, ANewPeerStartsWithNothingQueuedAndNothingDropped) {
    SendQueue queue;
    for (std::size_t i = 0; i <= SendQueue::kLongestQueue; ++i) queue.push("old");
    queue.reset();
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.droppedLines(), 0u);
    EXPECT_EQ(queue.push("new"), SendQueue::Pushed::Kept);
    EXPECT_EQ(drain(queue), (std::vector<std::string>{"new"}));
}

}  // namespace
}  // namespace pacelink::desktop
