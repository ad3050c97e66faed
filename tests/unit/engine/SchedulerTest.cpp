// The virtual scheduler is the clock of every other test, so its ordering rules are
// checked here once: deadline order, ties in the order set, callbacks set during a step.
// So are the held timers of a suspended app over it: held while suspended, each run once
// at the release in the order it fell due, and a cancelled one never.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless/HoldingScheduler.h"
#include "engine/headless/RecordingLog.h"
#include "engine/headless/VirtualScheduler.h"

namespace pacelink::virtualports {
namespace {

struct Ran {
    std::string label;
    std::int64_t atMs;
    bool operator==(const Ran&) const = default;
};

class SchedulerTest : public ::testing::Test {
protected:
    // A callback that records its label and the virtual time it ran at.
    std::function<void()> record(std::string label) {
        return [this, label] { runs.push_back({label, scheduler.nowMs()}); };
    }

    VirtualScheduler scheduler;
    std::vector<Ran> runs;
};

TEST_F(SchedulerTest, RunsInDeadlineOrderWithTiesInTheOrderSet) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::int64_t, std::string>> timers;  // delay, label, in the order set
        std::vector<Ran> expected;
    };
    const std::vector<Case> cases = {
        {"deadline order", {{30, "c"}, {10, "a"}, {20, "b"}}, {{"a", 10}, {"b", 20}, {"c", 30}}},
        {"ties keep order",
         {{10, "x"}, {5, "w"}, {10, "y"}, {10, "z"}},
         {{"w", 5}, {"x", 10}, {"y", 10}, {"z", 10}}},
        {"negative is now", {{-5, "late"}, {0, "now"}}, {{"late", 0}, {"now", 0}}},
        {"beyond the step", {{100, "in"}, {101, "out"}}, {{"in", 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualScheduler fresh;
        std::vector<Ran> seen;
        for (const auto& [delay, label] : c.timers) {
            fresh.after(delay, [&seen, &fresh, label = label] { seen.push_back({label, fresh.nowMs()}); });
        }
        fresh.advance(100);
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(fresh.nowMs(), 100);
    }
}

TEST_F(SchedulerTest, CallbacksSetDuringAStepRunWhenTheyFallDueInsideIt) {
    scheduler.after(10, [this] {
        record("first")();
        scheduler.after(0, record("chained now"));
        scheduler.after(15, record("chained inside"));
        scheduler.after(91, record("chained outside"));
    });
    scheduler.after(10, record("tie set before"));
    scheduler.advance(100);
    const std::vector<Ran> expected = {
        {"first", 10}, {"tie set before", 10}, {"chained now", 10}, {"chained inside", 25}};
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    scheduler.advance(1);
    EXPECT_EQ(runs.back(), (Ran{"chained outside", 101}));
}

TEST_F(SchedulerTest, RunUntilIdleRunsWhatIsDueWithoutMovingTime) {
    scheduler.advance(50);
    scheduler.after(0, [this] {
        record("due")();
        scheduler.after(0, record("due again"));
    });
    scheduler.after(1, record("later"));
    scheduler.runUntilIdle();
    const std::vector<Ran> expected = {{"due", 50}, {"due again", 50}};
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(scheduler.nowMs(), 50);
    EXPECT_EQ(scheduler.pendingCount(), 1u);
}

TEST_F(SchedulerTest, CancelledTimersNeverRun) {
    const auto doomed = scheduler.after(20, record("doomed"));
    const auto alsoDoomed = scheduler.after(10, record("also doomed"));
    scheduler.after(10, [&] { scheduler.cancel(alsoDoomed); });  // set after it, same deadline
    scheduler.after(5, [&] { scheduler.cancel(doomed); });
    scheduler.after(30, record("kept"));
    scheduler.cancel(0);
    scheduler.cancel(12345);
    scheduler.advance(100);
    // The tie set first still runs before the cancelling one; the other is gone.
    const std::vector<Ran> expected = {{"also doomed", 10}, {"kept", 30}};
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(SchedulerTest, SlackTimersRunOnTheirDeadlineUnlessAskedToRunLate) {
    scheduler.afterWithin(10, 40, record("slack"));
    scheduler.after(20, record("strict"));
    scheduler.advance(100);
    EXPECT_EQ(runs, (std::vector<Ran>{{"slack", 10}, {"strict", 20}}));

    runs.clear();
    scheduler.runSlackTimersLate(true);
    scheduler.afterWithin(10, 40, record("slack"));
    scheduler.after(20, record("strict"));
    scheduler.afterWithin(5, -3, record("negative slack is none"));
    scheduler.advance(100);
    EXPECT_EQ(runs, (std::vector<Ran>{{"negative slack is none", 105}, {"strict", 120}, {"slack", 150}}));
}

TEST_F(SchedulerTest, TimerIdsAreNeverZeroOrReused) {
    std::vector<VirtualScheduler::TimerId> ids;
    for (int i = 0; i < 5; ++i) {
        ids.push_back(scheduler.after(0, [] {}));
        scheduler.runUntilIdle();
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_NE(ids[i], 0u);
        if (i > 0) {
            EXPECT_GT(ids[i], ids[i - 1]);
        }
    }
}

class HoldingSchedulerTest : public SchedulerTest {
protected:
    RecordingLog log;
    ports::ErrorGuard guard{log};
    HoldingScheduler held{scheduler, guard};
};

TEST_F(HoldingSchedulerTest, TimersThatFallDueWhileHeldRunOnceAtTheReleaseInTheirOrder) {
    held.after(3000, record("late"));
    held.after(1000, record("early"));
    // A chain that re-arms itself every second runs once for all the seconds away.
    std::function<void()> tick = [&] {
        runs.push_back({"tick", scheduler.nowMs()});
        held.after(1000, tick);
    };
    held.after(500, tick);
    scheduler.after(2000, record("console"));
    held.hold();
    scheduler.advance(60000);
    EXPECT_EQ(runs, (std::vector<Ran>{{"console", 2000}}));
    EXPECT_EQ(held.nowMs(), 60000);

    held.release();
    scheduler.advance(1000);
    EXPECT_EQ(runs, (std::vector<Ran>{
                        {"console", 2000}, {"tick", 60000}, {"early", 60000}, {"late", 60000}, {"tick", 61000}}));
}

TEST_F(HoldingSchedulerTest, ACancelledTimerNeverRunsWhetherWaitingOrNot) {
    const auto waiting = held.after(1000, record("waiting"));
    const auto pending = held.after(5000, record("pending"));
    held.after(2000, [&] { held.cancel(pending); });
    held.hold();
    scheduler.advance(3000);
    held.cancel(waiting);
    held.release();
    scheduler.advance(5000);
    EXPECT_TRUE(runs.empty());
}

}  // namespace
}  // namespace pacelink::virtualports

// Many pending timers take the bulk path (sorted in batches); timers set while they run,
// ties and cancellations must still come out exactly as with a few.
TEST(VirtualSchedulerTest, BulkTimersKeepDeadlineOrderTiesAndCancellations) {
    pacelink::virtualports::VirtualScheduler scheduler;
    std::vector<std::pair<std::int64_t, int>> ran;
    std::vector<pacelink::ports::Scheduler::TimerId> ids;
    std::uint64_t seed = 7;
    for (int i = 0; i < 5000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto delay = static_cast<std::int64_t>((seed >> 33) % 2000);
        ids.push_back(scheduler.after(delay, [&, i] {
            ran.emplace_back(scheduler.nowMs(), i);
            // A timer set while the bulk runs, due within the same advance.
            if (i % 100 == 0) scheduler.after(1, [&, i] { ran.emplace_back(scheduler.nowMs(), 100000 + i); });
        }));
    }
    for (int i = 0; i < 5000; i += 7) scheduler.cancel(ids[static_cast<std::size_t>(i)]);
    scheduler.cancel(ids[1]);  // twice: the second is a no-op
    scheduler.cancel(ids[1]);
    scheduler.advance(3000);

    std::size_t cancelled = 0;
    for (int i = 0; i < 5000; ++i) cancelled += (i % 7 == 0 || i == 1) ? 1 : 0;
    std::size_t chained = 0;
    for (int i = 0; i < 5000; i += 100) chained += (i % 7 == 0) ? 0 : 1;
    ASSERT_EQ(ran.size(), 5000 - cancelled + chained);
    for (std::size_t k = 1; k < ran.size(); ++k) {
        ASSERT_LE(ran[k - 1].first, ran[k].first) << "at " << k;
        // Timers of the first batch that share a deadline run in the order they were set.
        if (ran[k - 1].first == ran[k].first && ran[k - 1].second < 100000 && ran[k].second < 100000) {
            ASSERT_LT(ran[k - 1].second, ran[k].second);
        }
    }
    for (const auto& [at, i] : ran) ASSERT_FALSE(i < 100000 && (i % 7 == 0 || i == 1));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}
