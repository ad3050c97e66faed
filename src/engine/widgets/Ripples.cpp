/*
 * Draws a ring that grows and fades at the point where a touch begins. In `On` mode a clear,
 * hit-testable layer lies in the stage's overlay, and its listener starts a ring for `Began` and
 * returns false, so the touch stays unclaimed. Rings share the overlay with that layer, which is
 * raised again after each insertion; a ring is removed when its tween completes.
 */
#include "engine/widgets/Ripples.h"

namespace pacelink::widgets {
namespace {
constexpr double kLayerScale = 3;  // beyond the content area, into the letterbox bands
constexpr double kStartAlpha = 0.45;
constexpr double kEndScale = 1.8;
}  // namespace

Ripples::Ripples(display::Stage& stage, display::Tweens& tweens) : stage_(stage), tweens_(tweens) {}

void Ripples::setMode(TouchFeedback mode) {
    mode_ = mode;
    if (mode == TouchFeedback::Off) {
        if (layer_ && layer_->isInTree()) layer_->removeSelf();
        layer_.reset();
        return;
    }
    if (layer_) {
        toFront();
        return;
    }
    layer_ = std::make_shared<display::Rect>(stage_.contentWidth() * kLayerScale,
                                             stage_.contentHeight() * kLayerScale);
    layer_->name = "TOUCH_FEEDBACK";
    layer_->x = stage_.contentWidth() / 2;
    layer_->y = stage_.contentHeight() / 2;
    layer_->fill = {0, 0, 0, 0};
    layer_->alpha = 0;
    layer_->isHitTestable = true;
    // The layer is owned by this object, so a strong capture would form a cycle. The object must
    // itself be held by a `shared_ptr`, or no ring appears.
    std::weak_ptr<Ripples> weak = weak_from_this();
    layer_->addTouchListener([weak](const display::TouchEvent& event) {
        if (event.phase == display::TouchPhase::Began) {
            if (auto self = weak.lock()) self->ripple(event.x, event.y);
        }
        return false;
    });
    stage_.overlayLayer().insert(layer_);
}

void Ripples::toFront() {
    if (layer_ && layer_->isInTree()) layer_->toFront();
}

void Ripples::ripple(double x, double y) {
    auto ring = std::make_shared<display::Rect>(kRippleSize, kRippleSize);
    ring->name = kRippleName;
    ring->cornerRadius = kRippleSize / 2;
    ring->fill = {1, 1, 1, 1};
    ring->alpha = kStartAlpha;
    ring->x = x;
    ring->y = y;
    stage_.overlayLayer().insert(ring);
    // The new ring would otherwise cover the layer, which must meet the next touch first.
    toFront();
    std::weak_ptr<display::Rect> weakRing = ring;
    display::TweenTargets targets;
    targets.alpha = 0;
    targets.xScale = kEndScale;
    targets.yScale = kEndScale;
    tweens_.to(ring, targets, kRippleMs, 0, [weakRing] {
        if (auto done = weakRing.lock(); done && done->isInTree()) done->removeSelf();
    });
}

}  // namespace pacelink::widgets
