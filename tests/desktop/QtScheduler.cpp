/*
 * Checks the order and timing in which a QtScheduler runs its callbacks: by deadline, ties in the
 * order set, never early, and with slack late enough to share another timer's wake. Most tests let
 * the callbacks append names to one list, spin the event loop until the list shows they are done,
 * and compare its content. The frame test instead supplies its own clock and reads the planned
 * wake without running the loop.
 */
#include "desktop/adapters/QtScheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/headless/RecordingLog.h"
#include "support/EventLoop.h"

namespace pacelink::desktop {
namespace {

using testing::spinUntil;

class QtSchedulerTest : public ::testing::Test {
protected:
    // The guard refers to the log and the scheduler is built on the guard, so these three must
    // stay declared in this order.
    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    QtScheduler scheduler{guard};
    std::vector<std::string> ran;

    // The name is captured by value, so a temporary may be passed; the list is reached through the
    // fixture, which must outlive the callback.
    std::function<void()> record(const std::string& name) {
        return [this, name] { ran.push_back(name); };
    }
};

TEST_F(QtSchedulerTest, RunsByDeadlineAndTiesInTheOrderSet) {
    // The long delay leaves room for a slow machine; only the order is checked.
    scheduler.after(400, record("late"));
    scheduler.after(0, record("first"));
    scheduler.after(0, record("second"));
    // Taken literally, -5 would give a deadline before that of "first" and run ahead of it. The
    // expected order treats it as a tie with the zero delays, between "second" and "third".
    scheduler.after(-5, record("negative counts as now"));
    scheduler.after(0, record("third"));
    EXPECT_TRUE(ran.empty()) << "a timer ran inside after()";
    ASSERT_TRUE(spinUntil([&] { return ran.size() == 5; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "negative counts as now", "third", "late"}));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(QtSchedulerTest, ATimerSetInsideACallbackRunsAfterThoseAlreadyDue) {
    scheduler.after(0, [&] {
        ran.push_back("outer");
        // Due as soon as it is set, but "sibling" was set earlier with the same delay and so comes
        // first.
        scheduler.after(0, record("inner"));
    });
    scheduler.after(0, record("sibling"));
    ASSERT_TRUE(spinUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "sibling", "inner"}));
}

TEST_F(QtSchedulerTest, CancelledTimersNeverRun) {
    // The callbacks capture both ids by reference, because after() returns an id only once its
    // callback has been handed over. The ids are filled in before the loop first runs.
    ports::Scheduler::TimerId victim = 0;
    ports::Scheduler::TimerId self = 0;
    scheduler.after(0, [&] {
        ran.push_back("canceller");
        scheduler.cancel(victim);
    });
    // Due at the same time as its canceller, so cancel() has to stop even a timer that is already
    // due.
    victim = scheduler.after(0, record("victim"));
    self = scheduler.after(0, [&] {
        ran.push_back("self");
        scheduler.cancel(self);  // already running: nothing to cancel
    });
    const auto early = scheduler.after(50, record("cancelled before the loop ran"));
    scheduler.cancel(early);
    // Cancelling an id that belongs to no pending timer must leave the others alone.
    scheduler.cancel(0);
    scheduler.cancel(987654);
    // At 100 ms this comes after the 50 ms of the timer cancelled above, which would therefore be
    // in the list before the wait ends.
    scheduler.after(100, record("last"));
    ASSERT_TRUE(spinUntil([&] { return !ran.empty() && ran.back() == "last"; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"canceller", "self", "last"}));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(QtSchedulerTest, NeverRunsATimerBeforeItsDeadline) {
    std::vector<std::pair<std::int64_t, std::int64_t>> dueAndRun;
    for (int ms : {1, 5, 20, 35}) {
        // Read before the timer is set, so it cannot be later than the deadline the scheduler
        // works out for itself. The callback copies it, as it lasts for one pass of the loop only.
        const std::int64_t due = scheduler.nowMs() + ms;
        scheduler.after(ms, [&, due] { dueAndRun.emplace_back(due, scheduler.nowMs()); });
    }
    ASSERT_TRUE(spinUntil([&] { return dueAndRun.size() == 4; }));
    for (const auto& [due, at] : dueAndRun) EXPECT_GE(at, due);
}

TEST_F(QtSchedulerTest, ASlackTimerRunsInTheTurnOfAnEarlierWakeAfterItsDeadline) {
    // The slack is far longer than the wait, so the slack timer can only have run this
    // early by sharing the strict timer's wake, and it runs first, by its deadline.
    scheduler.afterWithin(1, 600000, record("slack"));
    scheduler.after(30, record("strict"));
    ASSERT_TRUE(spinUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"slack", "strict"}));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(QtSchedulerTest, ASlackTimerAloneRunsOnceItsSlackIsSpentAndCancelsLikeAnyOther) {
    // Its slack ends at 5 ms, before the 20 ms of "alone", so it would be heard first if cancel()
    // missed it.
    const auto cancelled = scheduler.afterWithin(0, 5, record("cancelled"));
    scheduler.afterWithin(0, 20, record("alone"));
    scheduler.cancel(cancelled);
    ASSERT_TRUE(spinUntil([&] { return !ran.empty(); }));
    EXPECT_EQ(ran, std::vector<std::string>{"alone"});
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(QtSchedulerFrames, ATimerThatMayRunLateWakesTheLoopOnTheLastFrameWithinItsSlack) {
    struct Case {
        const char* what;
        std::int64_t now, ms, slack, wake;
    };
    const std::int64_t frame = QtScheduler::kFrameMs;
    // The wake is the last multiple of kFrameMs from now + ms to now + ms + slack, or the end of
    // that span if it holds none. With now 13 and ms 10 the deadline is 23: a slack of 5 ends at
    // 28 with no frame between, giving 28, while a slack of 60000 ends at 60023, giving 60000. The
    // figures need a kFrameMs above 28 that divides 60000.
    const Case cases[] = {
        {"no slack: on its deadline", 13, 10, 0, 23},
        {"a frame of slack: on the frame after its deadline", 13, 10, frame, frame},
        {"a deadline on a frame: on the next, as late as allowed", 0, frame, frame, 2 * frame},
        {"a slack that reaches no frame: once it is spent", 13, 10, 5, 28},
        {"a long slack: on the last frame before it ends", 13, 10, 60000, 60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        virtualports::RecordingLog log;
        ports::ErrorGuard guard{log};
        std::int64_t now = c.now;
        // This clock stands still, so the planned wake can be compared as an exact number.
        QtScheduler scheduler(guard, [&now] { return now; });
        scheduler.afterWithin(c.ms, c.slack, [] {});
        EXPECT_EQ(scheduler.nextWakeMs(), c.wake);
    }
}

TEST_F(QtSchedulerTest, AThrowingCallbackIsLoggedAndTheNextStillRuns) {
    scheduler.after(0, [] { throw std::runtime_error("tick failed"); });
    scheduler.after(0, record("next"));
    ASSERT_TRUE(spinUntil([&] { return !ran.empty(); }));
    EXPECT_TRUE(log.contains("Handling the unhandled error tick failed"));
}

TEST_F(QtSchedulerTest, DestroyingTheSchedulerDropsWhatIsPending) {
    auto shortLived = std::make_unique<QtScheduler>(guard);
    shortLived->after(0, record("dropped"));
    shortLived.reset();
    // Due 20 ms later than the dropped one was, so a callback that outlived its scheduler would be
    // in the list first.
    scheduler.after(20, record("survivor"));
    ASSERT_TRUE(spinUntil([&] { return !ran.empty(); }));
    EXPECT_EQ(ran, std::vector<std::string>{"survivor"});
}

}  // namespace
}  // namespace pacelink::desktop
