// The heart-rate chart on its own: a layer, a virtual scheduler and a motion the test sets,
// with no workout screen around it.

#include "app/plugins/HeartChart.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/headless/VirtualScheduler.h"

namespace pacelink::plugins {
namespace {

constexpr double kWidth = 512;
constexpr double kHeight = 320;

// The test drives time by hand: nothing moves until the scheduler is advanced, and the chart asks
// for the current motion through a callback, so assigning the field is enough to halt or end it.
class HeartChartTest : public ::testing::Test {
protected:
    HeartChartTest() { chart->create(layer, kWidth, kHeight); }

    // Picks the markers out of the frame by name, in child order. The tests rely on the newest
    // being last when they call back(). An expired frame gives an empty list.
    std::vector<std::shared_ptr<display::Object>> markers() const {
        std::vector<std::shared_ptr<display::Object>> found;
        const auto frame = chart->frame().lock();
        if (!frame) return found;
        for (const auto& child : frame->children()) {
            if (child->name == "heartMarker") found.push_back(child);
        }
        return found;
    }

    double rightEdge() const {
        const auto background = chart->background().lock();
        return background->x + background->width;
    }

    virtualports::VirtualScheduler scheduler;
    HeartChart::Motion motion = HeartChart::Motion::Moving;
    std::shared_ptr<display::Group> layer = std::make_shared<display::Group>();
    // Declared last on purpose: it is built from the scheduler above it and destroyed before it,
    // so the chart never outlives the scheduler it holds timers on. The callback reads the motion
    // field at the time of the call.
    std::unique_ptr<HeartChart> chart = std::make_unique<HeartChart>(scheduler, [this] { return motion; });
};

TEST_F(HeartChartTest, StartsHiddenAndPlacesAMarkerByItsRateAboveForty) {
    EXPECT_FALSE(layer->isVisible);
    const auto background = chart->background().lock();
    ASSERT_TRUE(background);
    struct Case {
        int bpm;
        bool marker;
        double rise;
    };
    // The rise is 0.81 points for each beat above 40, so 80 gives 40 * 0.81 = 32.4. A rate of
    // exactly 40 places no marker, which makes 41 the lowest one drawn.
    for (const Case& c : {Case{0, false, 0}, Case{40, false, 0}, Case{41, true, 0.81}, Case{80, true, 32.4},
                          Case{200, true, 129.6}}) {
        SCOPED_TRACE(c.bpm);
        // Emptying the layer and creating the chart again gives each case a frame with no markers,
        // so the count below reflects one call alone.
        layer->removeAll();
        chart->create(layer, kWidth, kHeight);
        chart->addMarker(c.bpm);
        const auto placed = markers();
        ASSERT_EQ(placed.size(), c.marker ? 1u : 0u);
        if (!c.marker) continue;
        EXPECT_DOUBLE_EQ(placed[0]->x, rightEdge());
        // y grows downwards, so a higher rate has a smaller y and the rise is the background's y
        // minus the marker's.
        EXPECT_NEAR(chart->background().lock()->y - placed[0]->y, c.rise, 1e-9);
    }
}

TEST_F(HeartChartTest, RatesBeforeTheNewestMarkerMovesUpdateItInsteadOfAddingOne) {
    const double bottom = chart->background().lock()->y;
    // No time passes in this loop, so the first marker is still waiting for its first step and
    // takes over each later rate.
    for (int n = 0; n < 1000; ++n) chart->addMarker(60 + n % 50);
    chart->addMarker(80);
    ASSERT_EQ(markers().size(), 1u);
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    EXPECT_NEAR(bottom - markers()[0]->y, 32.4, 1e-9);
    EXPECT_DOUBLE_EQ(markers()[0]->x, rightEdge());

    // Still waiting just before its first step; from that step on a rate is a marker of its
    // own, and at the console's pace every frame is.
    scheduler.advance(HeartChart::kMarkerFirstMoveMs - 1);
    chart->addMarker(90);
    ASSERT_EQ(markers().size(), 1u);
    // (90 - 40) * 0.81 = 40.5, so the waiting marker took the new rate.
    EXPECT_NEAR(bottom - markers()[0]->y, 40.5, 1e-9);
    scheduler.advance(1);
    chart->addMarker(100);
    EXPECT_EQ(markers().size(), 2u);
    for (int n = 0; n < 5; ++n) {
        scheduler.advance(1500);
        // Counted after the advance, so that only the call to addMarker can change the number. The
        // 1500 ms are longer than the first wait, hence the previous marker has already moved.
        const std::size_t before = markers().size();
        chart->addMarker(70 + n);
        ASSERT_EQ(markers().size(), before + 1);
        // The rate is 70 + n, which is 30 + n above the floor of 40.
        EXPECT_NEAR(bottom - markers().back()->y, 0.81 * (30 + n), 1e-9);
    }
}

TEST_F(HeartChartTest, MarkersOfEveryPhaseShareOneTimerAndEachStepsOnItsOwnGrid) {
    // Placed 3 ms and 7 ms off the first one's 10 ms grid, and one on it.
    const std::int64_t placedMs[] = {0, 503, 1007, 1500};
    std::vector<std::shared_ptr<display::Object>> placed;
    for (const std::int64_t at : placedMs) {
        // advance takes a duration while the table holds absolute times, so the current time is
        // subtracted.
        scheduler.advance(at - scheduler.nowMs());
        chart->addMarker(90);
        placed.push_back(markers().back());
        EXPECT_EQ(scheduler.pendingCount(), 1u);
    }
    for (const std::int64_t probe : {1599, 1600, 1605, 1609, 1610, 2003, 2400}) {
        scheduler.advance(probe - scheduler.nowMs());
        SCOPED_TRACE(probe);
        EXPECT_EQ(scheduler.pendingCount(), 1u);
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const std::int64_t moving = probe - placedMs[i] - HeartChart::kMarkerFirstMoveMs;
            // The first step falls when moving reaches 0, and one more follows per full step time.
            // The marker placed at 503 has moving = 1002 at 1605, giving 1 + 100 = 101 steps. The
            // negative case needs its own branch because integer division truncates towards zero:
            // -1 / 10 is 0 and would count a step too early.
            const double steps = moving < 0 ? 0 : static_cast<double>(1 + moving / HeartChart::kMarkerStepMs);
            EXPECT_DOUBLE_EQ(placed[i]->x, rightEdge() - steps) << "marker " << i;
        }
    }
}

TEST_F(HeartChartTest, HaltedMarkersWaitOnOneTimerAndSetOffTogether) {
    chart->addMarker(90);
    scheduler.advance(HeartChart::kMarkerFirstMoveMs + 50);
    motion = HeartChart::Motion::Halted;
    for (int n = 0; n < 200; ++n) {
        chart->addMarker(60 + n % 50);
        // Each round outlasts the first wait, so even under a halt the next rate gets a marker of
        // its own: 200 here plus the one already moving make 201.
        scheduler.advance(HeartChart::kMarkerFirstMoveMs + 10);
    }
    const auto standing = markers();
    ASSERT_EQ(standing.size(), 201u);
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    std::vector<double> before;
    for (const auto& marker : standing) before.push_back(marker->x);
    scheduler.advance(5000);
    for (std::size_t i = 0; i < standing.size(); ++i) EXPECT_DOUBLE_EQ(standing[i]->x, before[i]);

    motion = HeartChart::Motion::Moving;
    // A single step time is enough for all of them, whether they had moved before the halt or not.
    // Time spent halted is not caught up.
    scheduler.advance(HeartChart::kMarkerStepMs);
    for (std::size_t i = 0; i < standing.size(); ++i) EXPECT_DOUBLE_EQ(standing[i]->x, before[i] - 1);
}

TEST_F(HeartChartTest, EndedMarkersStandForGoodAndTheirTimersStop) {
    chart->addMarker(90);
    scheduler.advance(500);
    const auto marker = markers().at(0);
    const double at = marker->x;
    motion = HeartChart::Motion::Ended;
    scheduler.advance(100);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    // Going back to moving must not revive the marker: its timer was dropped at the end, and
    // nothing schedules a new one.
    motion = HeartChart::Motion::Moving;
    scheduler.advance(60000);
    EXPECT_DOUBLE_EQ(marker->x, at);
    EXPECT_TRUE(marker->isInTree());
}

TEST_F(HeartChartTest, AMarkerLeavesFortyPointsFromTheLeftEdge) {
    chart->addMarker(90);
    const auto marker = markers().at(0);
    // Step k falls at 100 + (k - 1) * 10 ms. With a travel of 400, step 400 lands exactly on the
    // margin and the marker stays; step 401, at 4100 ms, passes it and removes the marker.
    const double travel = rightEdge() - (chart->background().lock()->x + HeartChart::kMarkerEndMargin);
    // The first step comes after 100 ms, and the step that crosses the margin is the
    // whole travel plus one.
    const std::int64_t crossingMs =
        HeartChart::kMarkerFirstMoveMs + static_cast<std::int64_t>(travel) * HeartChart::kMarkerStepMs;
    scheduler.advance(crossingMs - 1);
    EXPECT_TRUE(marker->isInTree());
    scheduler.advance(1);
    EXPECT_FALSE(marker->isInTree());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(HeartChartTest, TimersOfAResetOrDestroyedChartDoNothing) {
    // A moving marker and standing ones, so that both kinds of timer are pending.
    const auto pendingBoth = [this] {
        motion = HeartChart::Motion::Moving;
        chart->addMarker(90);
        scheduler.advance(HeartChart::kMarkerFirstMoveMs);
        motion = HeartChart::Motion::Halted;
        chart->addMarker(100);
        scheduler.advance(HeartChart::kMarkerFirstMoveMs);
        // Set back without letting time pass, so that a timer surviving the reset would move a
        // marker and show up in its x.
        motion = HeartChart::Motion::Moving;
    };
    pendingBoth();
    std::vector<double> before;
    for (const auto& marker : markers()) before.push_back(marker->x);
    chart->reset();
    scheduler.advance(1000);
    const auto afterReset = markers();
    // A reset stops the timers but leaves the markers on the layer where they stood.
    ASSERT_EQ(afterReset.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_DOUBLE_EQ(afterReset[i]->x, before[i]);

    pendingBoth();
    // This is the unique_ptr's reset, which destroys the chart, unlike the chart's own reset()
    // above. Callbacks left in the scheduler would then run against a dead object.
    chart.reset();
    scheduler.advance(1000);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

}  // namespace
}  // namespace pacelink::plugins
