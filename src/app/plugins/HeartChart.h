#pragma once
// The heart-rate chart of the workout screen: a picture on a layer of its own, hidden until
// the heart button shows it, and a marker for every heart rate above 40 beats, shown only
// where it lies on the picture. A marker
// enters at the chart's right edge, as high above its bottom as the rate is above 40, waits
// 100 ms, then moves one point left every 10 ms and goes at 40 points from the left edge.
// A rate that comes while the newest marker still waits at the edge moves that marker to
// its own height instead of adding another, so a flood of frames at one instant costs one
// marker and one timer.
//
// Contract:
// - Thread: the event thread only.
// - Ownership: the workout screen owns one chart for the app's run and builds it anew into
//   each workout's layer with `create`: a frame clipped to the picture, holding the picture
//   and the markers. They belong to the screen's root group; the chart holds weak handles
//   only, so a marker whose screen is gone is left alone.
// - Timers: one timer drives every marker, set for the earliest step that any marker has
//   due, with a slack that lets the platform wake at its own pace: a display frame while
//   the chart shows, and up to a minute while nobody sees it, so that a platform that
//   gathers late timers runs the hidden chart's steps only at the wakes it has anyway. A
//   step that runs late takes the steps it missed, so whenever the markers are drawn after
//   the timers due have run, they stand where stepping each on its own 10 ms grid puts
//   them; a virtual scheduler, which runs each timer on its
//   deadline, steps them exactly so. Markers that stand while the chart is halted are
//   looked at every 10 ms by the same timer, however many pile up. The timer ends with
//   `reset` (which `create` also does) and with the chart; `visibilityChanged` re-arms it
//   with the slack of the chart's new state.
// - Motion: the chart asks `motion` at every step. Halted markers stand where they are and
//   set off together on the same step; once Ended they stand for good.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/display/Group.h"
#include "engine/display/Shapes.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/Scheduler.h"

namespace pacelink::plugins {

class HeartChart {
public:
    enum class Motion { Moving, Halted, Ended };

    static constexpr std::int64_t kMarkerFirstMoveMs = 100;
    static constexpr std::int64_t kMarkerStepMs = 10;
    // How late a marker's step may come, so that the platform can wake once for several
    // steps: a display frame while the chart shows, far more while nobody sees it.
    static constexpr std::int64_t kMarkerSlackShownMs = 40;
    static constexpr std::int64_t kMarkerSlackHiddenMs = 60000;
    // Heart rates up to this draw no marker; each beat above it lifts one by 0.81.
    static constexpr int kChartFloorBpm = 40;
    static constexpr double kChartPointsPerBeat = 0.81;
    static constexpr double kMarkerEndMargin = 40;
    // The heart picture, drawn at half size as a marker; the screen's heart button uses it
    // too.
    static constexpr double kHeartImageWidth = 48;
    static constexpr double kHeartImageHeight = 44;

    HeartChart(ports::Scheduler& scheduler, std::function<Motion()> motion);
    HeartChart(const HeartChart&) = delete;
    HeartChart& operator=(const HeartChart&) = delete;

    // Builds the chart into `layer`, hidden, for a content area of that size; what the
    // build before set going ends.
    void create(const std::shared_ptr<display::Group>& layer, double contentWidth, double contentHeight);
    // Ends every marker's timer and forgets the standing markers; they stay where they are.
    void reset();
    // A marker for `heartrate`; none for 40 beats or fewer, or when the chart is gone. Within
    // the newest marker's first 100 ms the rate lifts or lowers that marker instead.
    void addMarker(int heartrate);
    // The layer was shown or hidden: the next step comes with the slack of the new state.
    void visibilityChanged();

    const display::Handle<display::Group>& frame() const { return frame_; }
    const display::Handle<display::Image>& background() const { return background_; }

private:
    // A marker and the time of its next step.
    struct Marker {
        std::weak_ptr<display::Image> image;
        std::int64_t stepDueMs;
    };

    // Runs every step due by now, then sets the timer for the next one.
    void tick();
    // Moves a marker by the steps due by `now`; false when it has left the chart.
    bool step(Marker& marker, display::Image& image, const display::Image& background, std::int64_t now);
    void park(const std::weak_ptr<display::Image>& marker, std::int64_t now);
    void watchParked(Motion motion, std::int64_t now);
    // Sets the one timer for the earliest step due, or none when nothing moves or waits.
    void arm();
    std::int64_t slackMs() const;

    ports::Scheduler& scheduler_;
    std::function<Motion()> motion_;
    display::Handle<display::Group> layer_;
    display::Handle<display::Group> frame_;
    display::Handle<display::Image> background_;
    std::vector<Marker> moving_;
    // Markers standing still while the chart is halted, and when they are looked at next.
    std::vector<std::weak_ptr<display::Image>> parked_;
    std::int64_t parkedWatchDueMs_ = 0;
    // The one timer, and the deadline it is set for (0: none).
    ports::Scheduler::TimerId timer_ = 0;
    std::int64_t timerDueMs_ = 0;
    // The newest marker and when it was placed, so that a rate before its first step can
    // take it over.
    std::weak_ptr<display::Image> newest_;
    std::int64_t newestPlacedMs_ = 0;
    // Reset with the chart, so that the timers of a build before do nothing.
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::plugins
