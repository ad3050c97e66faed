// Tweens: interpolation in scheduler time, exact end values, one completion, and the
// weak handle that stops a tween whose object died.

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/display/Shapes.h"
#include "engine/display/Tween.h"
#include "engine/headless/RecordingLog.h"
#include "engine/headless/VirtualScheduler.h"

namespace pacelink::display {
namespace {

// Runs tweens on a virtual clock, so a test moves time by hand and reads the fields at an exact
// millisecond. The members are built from top to bottom, each taking the one above it: the log
// goes into the guard, the guard into the scheduler, the scheduler into the tweens. Their order
// therefore matters, both for building and for the reverse order of destruction. A test starts a
// tween, advances the scheduler, then checks the fields, the completions and the timers still
// pending; an error thrown by a completion shows up as a line in the log.
class TweenTest : public ::testing::Test {
protected:
    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    virtualports::VirtualScheduler scheduler{&guard};
    Tweens tweens{scheduler};
    std::shared_ptr<Rect> rect = std::make_shared<Rect>(10, 10);
};

TEST_F(TweenTest, EachFieldMovesLinearlyAndLandsExactlyOnItsTarget) {
    struct Case {
        const char* name;
        TweenTargets targets;
        // A pointer to member lets one loop body set and read a different field in each case.
        double Object::*field;
        double from, to;
    };
    const std::vector<Case> cases = {
        {"alpha", {.alpha = 0.0}, &Object::alpha, 1, 0},
        {"x", {.x = 300.0}, &Object::x, 100, 300},
        {"y", {.y = -80.0}, &Object::y, 20, -80},
        {"xScale", {.xScale = 1.05}, &Object::xScale, 0.7, 1.05},
        {"yScale", {.yScale = 0.525}, &Object::yScale, 1, 0.525},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = std::make_shared<Rect>(10, 10);
        object.get()->*c.field = c.from;
        std::vector<std::int64_t> completions;
        // The scheduler's time runs on from case to case, so completion times are taken relative
        // to this start.
        const std::int64_t start = scheduler.nowMs();
        tweens.to(object, c.targets, 800, 0, [&] { completions.push_back(scheduler.nowMs() - start); });
        scheduler.advance(400);
        EXPECT_NEAR(object.get()->*c.field, (c.from + c.to) / 2, 1e-9);
        // At 799 ms the latest step was the one at 784 ms, so x, for example, stands at 100 + 200
        // * 784 / 800 = 296, still short of 300.
        scheduler.advance(399);
        EXPECT_NE(object.get()->*c.field, c.to);
        EXPECT_TRUE(completions.empty());
        scheduler.advance(1);
        // Compared exactly, unlike the halfway value: the last step must leave the target itself,
        // not a sum that rounding may put slightly off.
        EXPECT_EQ(object.get()->*c.field, c.to);
        EXPECT_EQ(completions, (std::vector<std::int64_t>{800}));
        scheduler.advance(1000);
        EXPECT_EQ(completions.size(), 1u);
        EXPECT_EQ(scheduler.pendingCount(), 0u);
    }
}

TEST_F(TweenTest, OnlyTheNamedFieldsMove) {
    rect->x = 5;
    rect->alpha = 0.5;
    // Targets left out of the braces stay unset, and their fields must not be written. The alpha
    // of 0.5 set above would reveal a tween that put back a default.
    tweens.to(rect, {.x = 105.0, .yScale = 2.0}, 100);
    scheduler.advance(100);
    EXPECT_EQ(rect->x, 105);
    EXPECT_EQ(rect->yScale, 2);
    EXPECT_EQ(rect->alpha, 0.5);
    EXPECT_EQ(rect->y, 0);
    EXPECT_EQ(rect->xScale, 1);
}

TEST_F(TweenTest, StepsComeAboutEvery16MsAndOnlyWhileSomethingRuns) {
    std::vector<std::int64_t> changes;
    tweens.to(rect, {.x = 100.0}, 100);
    // Advancing one millisecond at a time gives the exact time of each change.
    for (int ms = 1; ms <= 100; ++ms) {
        const double before = rect->x;
        scheduler.advance(1);
        if (rect->x != before) changes.push_back(scheduler.nowMs());
        EXPECT_LE(scheduler.pendingCount(), 1u);
    }
    // Steps of 16 ms, and the exact end at 100 ms, which is not a multiple of 16.
    EXPECT_EQ(changes, (std::vector<std::int64_t>{16, 32, 48, 64, 80, 96, 100}));
    EXPECT_EQ(rect->x, 100);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(TweenTest, ADelayedTweenStartsFromTheValuesAtTheEndOfTheDelay) {
    std::int64_t completedAt = -1;
    tweens.to(rect, {.x = 200.0}, 100, 500, [&] { completedAt = scheduler.nowMs(); });
    scheduler.advance(250);
    EXPECT_EQ(rect->x, 0);
    rect->x = 100;  // moved by something else during the delay
    scheduler.advance(250);
    EXPECT_EQ(rect->x, 100);
    scheduler.advance(50);
    // The run began at 500 ms from x = 100, so 48 ms of 100 gives 100 + 100 * 48 / 100 = 148.
    EXPECT_NEAR(rect->x, 148, 1e-9);  // the step at 548 ms
    scheduler.advance(50);
    EXPECT_EQ(rect->x, 200);
    EXPECT_EQ(completedAt, 600);
}

TEST_F(TweenTest, ZeroTimeSetsTheTargetsAtOnceAndCompletesOnTheNextTurn) {
    int completions = 0;
    tweens.to(rect, {.alpha = 0.25}, 0, 0, [&] { ++completions; });
    // The field changes inside the call, but the completion waits for the scheduler, so the
    // caller's next lines run before it.
    EXPECT_EQ(rect->alpha, 0.25);
    EXPECT_EQ(completions, 0);
    scheduler.runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tweens.runningCount(), 0u);
}

TEST_F(TweenTest, CancelStopsWhereItIsWithoutCompleting) {
    bool completed = false;
    const auto id = tweens.to(rect, {.x = 160.0}, 160, 0, [&] { completed = true; });
    const auto other = tweens.to(rect, {.y = 160.0}, 160);
    scheduler.advance(80);
    tweens.cancel(id);
    // Cancelling twice, cancelling 0 and cancelling an unknown id must all do nothing, and the
    // other tween must run on to its end.
    tweens.cancel(id);
    tweens.cancel(0);
    tweens.cancel(987654);
    scheduler.advance(200);
    EXPECT_NEAR(rect->x, 80, 1e-9);
    EXPECT_EQ(rect->y, 160);
    EXPECT_FALSE(completed);
    tweens.cancel(other);  // already over
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(TweenTest, ADeadObjectStopsItsTweenSilently) {
    bool completed = false;
    Handle<Object> handle = rect;
    tweens.to(rect, {.alpha = 0.0}, 800, 0, [&] { completed = true; });
    scheduler.advance(100);
    rect.reset();
    // Expiry while the tween is running proves that the tween holds no owning reference to its
    // object.
    EXPECT_TRUE(handle.expired());
    scheduler.advance(1000);
    EXPECT_FALSE(completed);
    EXPECT_EQ(tweens.runningCount(), 0u);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    // Without an object no tween starts, and the id returned is 0, which cancel accepts as a
    // no-op.
    EXPECT_EQ(tweens.to(nullptr, {.alpha = 0.0}, 100), 0u);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(TweenTest, CompletionsMayChainTweensAndAFailingOneHarmsNoOther) {
    auto other = std::make_shared<Rect>(10, 10);
    std::vector<std::string> events;
    // Both tweens end at 50 ms. The exception from this one must reach the log and still let the
    // other completion run.
    tweens.to(rect, {.x = 10.0}, 50, 0, [&] { throw std::runtime_error("completion broke"); });
    tweens.to(other, {.x = 10.0}, 50, 0, [&] {
        events.push_back("other done");
        // Started from inside a completion at 50 ms, so it ends at 100 ms.
        tweens.to(other, {.x = 0.0}, 50, 0,
                  [&] { events.push_back("back at " + std::to_string(scheduler.nowMs())); });
    });
    scheduler.advance(200);
    EXPECT_EQ(events, (std::vector<std::string>{"other done", "back at 100"}));
    EXPECT_EQ(other->x, 0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Handling the unhandled error completion broke"}));
}

TEST_F(TweenTest, TweensAlreadyRunningKeepTheirPaceWhenAShortOneJoins) {
    tweens.to(rect, {.x = 320.0}, 320);
    scheduler.advance(5);
    auto other = std::make_shared<Rect>(10, 10);
    std::int64_t shortDone = -1;
    // Starts at 5 ms and ends at 8 ms, before the long tween's first step at 16 ms, so the timer
    // has to come early for it.
    tweens.to(other, {.alpha = 0.0}, 3, 0, [&] { shortDone = scheduler.nowMs(); });
    scheduler.advance(3);
    EXPECT_EQ(shortDone, 8);
    EXPECT_EQ(other->alpha, 0);
    scheduler.advance(312);
    EXPECT_EQ(rect->x, 320);
}

TEST_F(TweenTest, TheTweensObjectMayDieBeforeItsTimer) {
    auto shortLived = std::make_unique<Tweens>(scheduler);
    bool completed = false;
    shortLived->to(rect, {.x = 50.0}, 100, 0, [&] { completed = true; });
    scheduler.advance(20);
    // A timer is still pending here. When its time comes it must neither touch the destroyed
    // tweens nor move x, which stopped at the 16 ms step with a value of 8.
    shortLived.reset();
    scheduler.advance(200);
    EXPECT_FALSE(completed);
    EXPECT_LT(rect->x, 50);
}

}  // namespace
}  // namespace pacelink::display
