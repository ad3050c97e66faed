#include "app/plugins/HeartChart.h"

#include <algorithm>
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
    moving_.clear();
    parked_.clear();
    parkedWatchDueMs_ = 0;
    timer_ = 0;
    timerDueMs_ = 0;
    newest_.reset();
}

void HeartChart::addMarker(int heartrate) {
    if (heartrate <= kChartFloorBpm) return;
    const auto frame = frame_.lock();
    const auto background = background_.lock();
    if (!frame || !background) return;
    const double y = background->y - kChartPointsPerBeat * (heartrate - kChartFloorBpm);
    const std::int64_t now = scheduler_.nowMs();
    // At the console's pace a marker has long moved off when the next rate comes. Frames
    // that come faster would stack markers on the same spot, and a flood of them would
    // grow without bound; the latest rate takes the waiting marker's place instead.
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
    moving_.push_back(Marker{marker, now + kMarkerFirstMoveMs});
    arm();
}

void HeartChart::visibilityChanged() {
    // The timer set with the old slack goes, and one with the new slack takes its place.
    timerDueMs_ = 0;
    arm();
}

std::int64_t HeartChart::slackMs() const {
    const auto layer = layer_.lock();
    return layer && layer->isVisible ? kMarkerSlackShownMs : kMarkerSlackHiddenMs;
}

void HeartChart::arm() {
    std::int64_t due = 0;
    for (const Marker& marker : moving_) {
        if (due == 0 || marker.stepDueMs < due) due = marker.stepDueMs;
    }
    if (parkedWatchDueMs_ != 0 && (due == 0 || parkedWatchDueMs_ < due)) due = parkedWatchDueMs_;
    if (due == timerDueMs_ && timer_ != 0) return;
    if (timer_ != 0) scheduler_.cancel(timer_);
    timer_ = 0;
    timerDueMs_ = due;
    if (due == 0) return;
    timer_ = lifetime_.afterWithin(std::max<std::int64_t>(due - scheduler_.nowMs(), 0), slackMs(), [this] {
        timer_ = 0;
        timerDueMs_ = 0;
        tick();
    });
}

void HeartChart::tick() {
    const std::int64_t now = scheduler_.nowMs();
    const Motion motion = motion_();
    const auto background = background_.lock();
    std::vector<Marker> moving;
    moving.reserve(moving_.size());
    for (Marker& marker : moving_) {
        if (marker.stepDueMs > now) {
            moving.push_back(marker);
            continue;
        }
        const auto image = marker.image.lock();
        // Once the workout has ended the line stands still where it is.
        if (!image || !background || motion == Motion::Ended) continue;
        if (motion == Motion::Halted) {
            park(marker.image, now);
            continue;
        }
        if (step(marker, *image, *background, now)) moving.push_back(marker);
    }
    moving_ = std::move(moving);
    if (parkedWatchDueMs_ != 0 && parkedWatchDueMs_ <= now) watchParked(motion, now);
    arm();
}

bool HeartChart::step(Marker& marker, display::Image& image, const display::Image& background, std::int64_t now) {
    // A step that comes late, because the platform used the slack, takes the steps it
    // missed as well, so the line scrolls at the same speed however the loop wakes.
    const std::int64_t steps = 1 + (now - marker.stepDueMs) / kMarkerStepMs;
    marker.stepDueMs += steps * kMarkerStepMs;
    image.x -= static_cast<double>(steps);
    if (image.x < background.x + kMarkerEndMargin) {
        image.removeSelf();
        return false;
    }
    return true;
}

void HeartChart::park(const std::weak_ptr<display::Image>& marker, std::int64_t now) {
    // A paused workout still takes a marker for every frame, and the ready screen waits
    // paused for as long as the user likes: the standing markers are looked at together,
    // so the cost stays flat however long the pause, and the line moves off on one step.
    parked_.push_back(marker);
    if (parked_.size() == 1) parkedWatchDueMs_ = now + kMarkerStepMs;
}

void HeartChart::watchParked(Motion motion, std::int64_t now) {
    if (motion == Motion::Ended) {
        parked_.clear();
        parkedWatchDueMs_ = 0;
        return;
    }
    if (motion == Motion::Halted) {
        parkedWatchDueMs_ = now + kMarkerStepMs;
        return;
    }
    parkedWatchDueMs_ = 0;
    const auto background = background_.lock();
    const std::vector<std::weak_ptr<display::Image>> parked = std::move(parked_);
    parked_.clear();
    for (const auto& standing : parked) {
        const auto image = standing.lock();
        if (!image || !background) continue;
        Marker marker{standing, now};
        if (step(marker, *image, *background, now)) moving_.push_back(marker);
    }
}

}  // namespace pacelink::plugins
