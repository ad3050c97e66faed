// The timers of a suspended app: held while suspended, each run once at the release in
// the order it fell due, and a cancelled one never.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless/HoldingScheduler.h"
#include "engine/headless/RecordingLog.h"
#include "engine/headless/VirtualScheduler.h"

namespace pacelink::headless {
namespace {

struct Ran {
    std::string label;
    std::int64_t atMs;
    bool operator==(const Ran&) const = default;
};

class HoldingSchedulerTest : public ::testing::Test {
protected:
    std::function<void()> record(std::string label) {
        return [this, label] { runs.push_back({label, inner.nowMs()}); };
    }

    RecordingLog log;
    ports::ErrorGuard guard{log};
    VirtualScheduler inner{&guard};
    HoldingScheduler held{inner, guard};
    std::vector<Ran> runs;
};

TEST_F(HoldingSchedulerTest, TimersThatFallDueWhileHeldRunOnceAtTheReleaseInTheirOrder) {
    held.after(3000, record("late"));
    held.after(1000, record("early"));
    // A chain that re-arms itself every second runs once for all the seconds away.
    std::function<void()> tick = [&] {
        runs.push_back({"tick", inner.nowMs()});
        held.after(1000, tick);
    };
    held.after(500, tick);
    inner.after(2000, record("console"));
    held.hold();
    inner.advance(60000);
    EXPECT_EQ(runs, (std::vector<Ran>{{"console", 2000}}));
    EXPECT_EQ(held.nowMs(), 60000);

    held.release();
    inner.advance(1000);
    EXPECT_EQ(runs, (std::vector<Ran>{
                        {"console", 2000}, {"tick", 60000}, {"early", 60000}, {"late", 60000}, {"tick", 61000}}));
}

TEST_F(HoldingSchedulerTest, ACancelledTimerNeverRunsWhetherWaitingOrNot) {
    const auto waiting = held.after(1000, record("waiting"));
    const auto pending = held.after(5000, record("pending"));
    held.after(2000, [&] { held.cancel(pending); });
    held.hold();
    inner.advance(3000);
    held.cancel(waiting);
    held.release();
    inner.advance(5000);
    EXPECT_TRUE(runs.empty());
}

}  // namespace
}  // namespace pacelink::headless
