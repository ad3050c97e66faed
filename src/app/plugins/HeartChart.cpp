#include "app/plugins/HeartChart.h"

#include <utility>

namespace pacelink::plugins {

namespace {

constexpr double kChartLeftShare = 0.225;
constexpr double kChartBottomShare = 0.9;
constexpr double kChartWidthShare = 0.55;
constexpr double kChartHeightShare = 0.3;
constexpr double kChartAlpha = 0.6;
constexpr double kMarkerScale = 0.5;

}  // namespace

HeartChart::HeartChart(ports::Scheduler& scheduler, std::function<Motion()> motion)
    : scheduler_(scheduler), motion_(std::move(motion)), lifetime_(scheduler) {}

void HeartChart::create(const std::shared_ptr<display::Group>& layer, double contentWidth,
                        double contentHeight) {
    reset();
    auto frame = layer->make<display::Group>();
    frame->name = "heartChartFrame";
    auto background =
        frame->make<display::Image>("images/heart/heartBackground.png", contentWidth * kChartWidthShare,
                                    contentHeight * kChartHeightShare);
    background->name = "heartBackground";
    background->anchorX = 0;
    background->anchorY = 1;
    background->x = contentWidth * kChartLeftShare;
    background->y = contentHeight * kChartBottomShare;
    background->alpha = kChartAlpha;
    // A marker enters half past the right edge and a fast heart rides above the top; the
    // frame shows only what lies on the chart.
    frame->clip = display::Bounds{background->x, background->y - background->height,
                                  background->x + background->width, background->y};
    background_ = background;
    frame_ = frame;
    layer->isVisible = false;
    layer_ = layer;
}

void HeartChart::reset() {
    lifetime_.reset();
    parked_.clear();
    newest_.reset();
}

void HeartChart::later(std::int64_t ms, std::function<void()> fn) {
    lifetime_.afterWithin(ms, slackMs(), std::move(fn));
}

void HeartChart::addMarker(int heartrate) {
    if (heartrate <= kChartFloorBpm) return;
    const auto frame = frame_.lock();
    const auto background = background_.lock();
    if (!frame || !background) return;
    const double y = background->y - kChartPointsPerBeat * (heartrate - kChartFloorBpm);
    const std::int64_t now = scheduler_.nowMs();
    // At the console's pace a marker has long moved off when the next rate comes. Frames
    // that come faster would stack markers on the same spot, each with a timer of its own,
    // and a flood of them would grow without bound; the latest rate takes the waiting
    // marker's place instead.
    if (const auto waiting = newest_.lock(); waiting && now < newestPlacedMs_ + kMarkerFirstMoveMs) {
        waiting->y = y;
        return;
    }
    auto marker = frame->make<display::Image>("images/heart/heart.png", kHeartImageWidth, kHeartImageHeight);
    marker->name = "heartMarker";
    marker->xScale = marker->yScale = kMarkerScale;
    marker->x = background->x + background->width;
    marker->y = y;
    newest_ = marker;
    newestPlacedMs_ = now;
    schedule(Marker{marker, now + kMarkerFirstMoveMs});
}

void HeartChart::schedule(const Marker& marker) {
    later(marker.stepDueMs - scheduler_.nowMs(), [this, marker] { move(marker); });
}

std::int64_t HeartChart::slackMs() const {
    const auto layer = layer_.lock();
    return layer && layer->isVisible ? kMarkerSlackShownMs : kMarkerSlackHiddenMs;
}

void HeartChart::move(Marker marker) {
    const auto image = marker.image.lock();
    const Motion motion = motion_();
    // Once the workout has ended the line stands still where it is.
    if (!image || motion == Motion::Ended) return;
    const auto background = background_.lock();
    if (!background) return;
    if (motion == Motion::Halted) {
        park(marker.image);
        return;
    }
    // A step that comes late, because the platform used the slack, takes the steps it
    // missed as well, so the line scrolls at the same speed however the loop wakes.
    const std::int64_t steps = 1 + (scheduler_.nowMs() - marker.stepDueMs) / kMarkerStepMs;
    marker.stepDueMs += steps * kMarkerStepMs;
    image->x -= static_cast<double>(steps);
    if (image->x < background->x + kMarkerEndMargin) {
        image->removeSelf();
        return;
    }
    schedule(marker);
}

void HeartChart::park(const std::weak_ptr<display::Image>& marker) {
    // A paused workout still takes a marker for every frame, and the ready screen waits
    // paused for as long as the user likes. Were each standing marker to keep its own
    // timer, the timers would pile up with the length of the pause; one timer for all of
    // them keeps the cost flat, and the line moves off together on the same step.
    parked_.push_back(marker);
    if (parked_.size() == 1) watchParkedLater();
}

void HeartChart::watchParkedLater() {
    later(kMarkerStepMs, [this] { watchParked(); });
}

void HeartChart::watchParked() {
    const Motion motion = motion_();
    if (motion == Motion::Ended) {
        parked_.clear();
        return;
    }
    if (motion == Motion::Halted) {
        watchParkedLater();
        return;
    }
    const std::vector<std::weak_ptr<display::Image>> parked = std::move(parked_);
    parked_.clear();
    const std::int64_t now = scheduler_.nowMs();
    for (const auto& marker : parked) move(Marker{marker, now});
}

}  // namespace pacelink::plugins
