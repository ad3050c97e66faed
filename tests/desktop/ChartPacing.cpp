// The heart chart on the desktop's scheduler, with a clock the test moves: the loop wakes
// where the scheduler asks it to, and the window runs what is due before it draws, as the
// canvas does.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/plugins/HeartChart.h"
#include "desktop/adapters/QtScheduler.h"
#include "engine/headless/RecordingLog.h"

namespace pacelink::desktop {
namespace {

using plugins::HeartChart;

constexpr double kWidth = 512;
constexpr double kHeight = 320;

class ChartPacingTest : public ::testing::Test {
protected:
    ChartPacingTest() { chart.create(layer, kWidth, kHeight); }

    // Wakes the loop wherever the scheduler asks, up to `until`, and gives the wakes' times.
    std::vector<std::int64_t> runUntil(std::int64_t until) {
        std::vector<std::int64_t> wakes;
        for (std::int64_t wake = scheduler.nextWakeMs(); wake != 0 && wake <= until;
             wake = scheduler.nextWakeMs()) {
            now = wake;
            scheduler.runDue();
            wakes.push_back(wake);
        }
        now = until;
        return wakes;
    }

    // What the window does before it draws.
    void draw() { scheduler.runDue(); }

    void show() {
        layer->isVisible = true;
        chart.visibilityChanged();
    }

    std::shared_ptr<display::Object> addMarkerAt(std::int64_t at) {
        runUntil(at);
        chart.addMarker(90);
        return chart.frame().lock()->children().back();
    }

    // Where stepping a marker placed at `placedMs` once every 10 ms puts it at `at`.
    double gridX(std::int64_t placedMs, std::int64_t at) const {
        const auto background = chart.background().lock();
        const std::int64_t moving = at - placedMs - HeartChart::kMarkerFirstMoveMs;
        const std::int64_t steps = moving < 0 ? 0 : 1 + moving / HeartChart::kMarkerStepMs;
        return background->x + background->width - static_cast<double>(steps);
    }

    std::int64_t now = 0;
    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    QtScheduler scheduler{guard, [this] { return now; }};
    std::shared_ptr<display::Group> layer = std::make_shared<display::Group>();
    HeartChart chart{scheduler, [] { return HeartChart::Motion::Moving; }};
};

TEST_F(ChartPacingTest, ShownMarkersWakeTheLoopOnceAFrameAndStandOnTheirGridWheneverDrawn) {
    show();
    // Placed 3 ms and 7 ms off the first one's 10 ms grid, and off the frames too.
    const std::int64_t placedMs[] = {0, 503, 1007};
    std::vector<std::shared_ptr<display::Object>> markers;
    for (const std::int64_t at : placedMs) markers.push_back(addMarkerAt(at));

    const std::vector<std::int64_t> wakes = runUntil(2000);
    ASSERT_FALSE(wakes.empty());
    for (std::size_t i = 0; i < wakes.size(); ++i) {
        EXPECT_EQ(wakes[i] % QtScheduler::kFrameMs, 0) << "a wake off the frames at " << wakes[i];
        if (i > 0) {
            EXPECT_GE(wakes[i] - wakes[i - 1], QtScheduler::kFrameMs) << "two wakes in one frame";
        }
    }
    // Every frame from the newest marker's first step on has its wake, and no more.
    EXPECT_EQ(wakes.back(), 2000 / QtScheduler::kFrameMs * QtScheduler::kFrameMs);

    // The window draws whenever something changes, between frames too.
    for (const std::int64_t at : {2001, 2005, 2009, 2010, 2039, 2040, 2333}) {
        SCOPED_TRACE(at);
        runUntil(at);
        draw();
        for (std::size_t i = 0; i < markers.size(); ++i) {
            EXPECT_DOUBLE_EQ(markers[i]->x, gridX(placedMs[i], at)) << "marker " << i;
        }
    }
}

TEST_F(ChartPacingTest, AHiddenChartNeverWakesTheLoopAndIsOnItsGridWhenShown) {
    // A marker for each console frame, as a workout adds them while the chart is hidden.
    std::vector<std::pair<std::int64_t, std::shared_ptr<display::Object>>> markers;
    for (std::int64_t at = 0; at <= 9000; at += 1500) markers.emplace_back(at, addMarkerAt(at));
    EXPECT_TRUE(runUntil(10000).empty()) << "the hidden chart woke the loop";

    show();
    draw();
    const auto background = chart.background().lock();
    for (const auto& [placed, marker] : markers) {
        SCOPED_TRACE(placed);
        const double x = gridX(placed, now);
        if (x < background->x + HeartChart::kMarkerEndMargin) {
            EXPECT_FALSE(marker->isInTree()) << "a marker past the chart's end is still there";
        } else {
            ASSERT_TRUE(marker->isInTree());
            EXPECT_DOUBLE_EQ(marker->x, x);
        }
    }
    EXPECT_LE(scheduler.nextWakeMs() - now, QtScheduler::kFrameMs) << "shown again, it scrolls at once";
}

}  // namespace
}  // namespace pacelink::desktop
