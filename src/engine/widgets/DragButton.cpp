/*
 * Turns vertical finger travel into a value on a step grid. A touch remembers the starting value
 * and takes the focus, each move works out the value afresh from that start, and the lift or a
 * cancel ends the drag and runs `onRelease`. Drags and values set from code go through
 * `snapToStep` with the same range, step and decimals, so both land on the same grid.
 */
#include "engine/widgets/DragButton.h"

#include <algorithm>
#include <cmath>

#include "engine/widgets/Steps.h"
#include "engine/widgets/Toolkit.h"

namespace pacelink::widgets {

DragButton::DragButton(Toolkit& toolkit, DragButtonOptions options)
    : Widget(toolkit, options.name, options.theme),
      onChange(std::move(options.onChange)),
      onRelease(std::move(options.onRelease)),
      options_(std::move(options)) {
    // Unusable options are replaced in this order because later ones depend on earlier ones: `max`
    // is compared with a `min` already known to be finite, and a `max` below it shrinks the range
    // to that single value. The starting value is snapped last.
    if (!std::isfinite(options_.min)) options_.min = 0;
    if (!std::isfinite(options_.max) || options_.max < options_.min) options_.max = options_.min;
    if (!std::isfinite(options_.step) || options_.step <= 0) options_.step = 1;
    if (!std::isfinite(options_.sensitivity) || options_.sensitivity <= 0) options_.sensitivity = 0.5;
    // Grid values are `min` plus whole steps, so the finer of the two sets the decimals.
    decimals_ = std::max(decimalsOf(options_.step), decimalsOf(options_.min));
    value_ = snapToStep(std::isfinite(options_.value) ? options_.value : options_.min, options_.min,
                        options_.max, options_.step, decimals_);
}

void DragButton::buildView() {
    Theme look = theme();
    setPosition(options_.x, options_.y);
    body_ = view_->make<display::Rect>(options_.width, options_.height);
    body_->name = name();
    label_ = view_->make<display::Text>(options_.label, look.font, look.fontSize);
    label_->name = name() + "_LABEL";
    auto weak = weakSelf<DragButton>();
    body_->addTouchListener([weak](const display::TouchEvent& event) {
        auto self = weak.lock();
        return self && self->drag(event);
    });
    // Claims the tap that comes with a touch on the body.
    body_->addTapListener([](const display::TapEvent&) { return true; });
}

void DragButton::restyle() {
    if (!body_) return;
    Theme look = theme();
    body_->fill = dragging_ ? look.buttonPressed : look.buttonFill;
    body_->stroke = look.buttonStroke;
    body_->strokeWidth = look.strokeWidth;
    body_->cornerRadius = look.cornerRadius;
    label_->color = look.buttonLabel;
}

void DragButton::setValue(double value, Notify notify) {
    if (!std::isfinite(value)) return;
    double before = value_;
    value_ = snapToStep(value, options_.min, options_.max, options_.step, decimals_);
    // Compared after snapping, so a value that lands on the current step is not reported.
    if (notify == Notify::Yes && value_ != before) {
        auto keep = shared_from_this();
        if (auto action = onChange) action(value_);
    }
}

// `onRelease` runs even when the value did not move or was ignored as not finite. The strong
// pointer spans both actions, so the first may drop the button.
void DragButton::slideTo(double value) {
    auto keep = shared_from_this();
    setValue(value, Notify::Yes);
    if (auto action = onRelease) action(value_);
}

bool DragButton::drag(const display::TouchEvent& event) {
    switch (event.phase) {
        case display::TouchPhase::Began:
            dragging_ = true;
            startValue_ = value_;
            // Keeps the moves coming to the body when the drag runs past its edge.
            toolkit_.stage().setFocus(body_);
            restyle();
            return true;
        case display::TouchPhase::Moved: {
            if (!dragging_) return false;
            // Whole steps only, counted towards zero, so a small wobble does not step.
            double steps = std::trunc((event.yStart - event.y) * options_.sensitivity);
            // Counted from the start of the drag, so fractions of a step are not lost between
            // moves: with the default options, 7 units up from 10 is 3.5, cut to 3 steps, giving
            // 13. After an overshoot from 98 to the limit of 100, the value falls again only once
            // the finger is back under 2 steps.
            double next = snapToStep(startValue_ + steps * options_.step, options_.min, options_.max,
                                     options_.step, decimals_);
            if (next != value_) {
                value_ = next;
                if (auto action = onChange) action(value_);
            }
            return true;
        }
        case display::TouchPhase::Ended:
        case display::TouchPhase::Cancelled:
            if (!dragging_) return false;
            // The drag is over and the focus released before the action runs. A cancelled touch
            // ends the same way: the value reached is kept, not set back to `startValue_`.
            dragging_ = false;
            toolkit_.stage().clearFocus();
            restyle();
            if (auto action = onRelease) action(value_);
            return true;
    }
    return false;
}

}  // namespace pacelink::widgets
