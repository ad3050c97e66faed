/*
 * Maps a number in a range to a knob position along a track and back. Touches on the knob or the
 * track enter `drag`, which turns the finger's x into a snapped `value_`; code enters through
 * `setValue` or `slideTo`. Both routes use `place` to move the knob, the fill and the value text,
 * and `changed` adds the `onChange` call. `onRelease` marks the end of a change, after the last
 * `onChange`.
 */
#include "engine/widgets/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/widgets/Steps.h"
#include "engine/widgets/Toolkit.h"

namespace pacelink::widgets {
namespace {
constexpr double kTrackHeight = 6;
constexpr double kKnobSize = 28;
constexpr double kTickWidth = 2;
constexpr double kTickHeight = 8;
constexpr double kValueGap = 14;
// More ticks than this would only blur into a bar; the slider then draws none.
constexpr double kMaxTicks = 200;
}  // namespace

Slider::Slider(Toolkit& toolkit, SliderOptions options)
    : Widget(toolkit, options.name, options.theme),
      onChange(std::move(options.onChange)),
      onRelease(std::move(options.onRelease)),
      options_(std::move(options)) {
    // The order matters: `max` is checked against a `min` that is already finite, and `snap` at
    // the end needs the range, the step and the decimals settled.
    if (!std::isfinite(options_.min)) options_.min = 0;
    if (!std::isfinite(options_.max) || options_.max < options_.min) options_.max = options_.min;
    if (!std::isfinite(options_.step) || options_.step < 0) options_.step = 0;
    // Reachable values are `min` plus steps, so the finer of the two decides: from 0.25 in steps
    // of 0.5 comes 0.75, which needs two decimals.
    decimals_ = std::max(decimalsOf(options_.step), decimalsOf(options_.min));
    value_ = snap(std::isfinite(options_.value) ? options_.value : options_.min);
}

void Slider::buildView() {
    Theme look = theme();
    setPosition(options_.x, options_.y);
    double width = options_.width;

    // Half a knob wider than the track at each end, so it covers the knob's full width at both
    // extremes. It is made before the knob, which therefore lies above it.
    touchArea_ = view_->make<display::Rect>(width + kKnobSize, kKnobSize);
    touchArea_->name = name() + "_TOUCH";
    touchArea_->fill = {0, 0, 0, 0};
    touchArea_->alpha = 0;
    touchArea_->isHitTestable = true;

    track_ = view_->make<display::Rect>(width, kTrackHeight);
    track_->name = name() + "_TRACK";
    fill_ = view_->make<display::Rect>(0, kTrackHeight);
    fill_->anchorX = 0;
    fill_->x = -width / 2;

    double range = options_.max - options_.min;
    // The ratio test also bounds the loop below. A range of 100 with a tick step of 10 gives 11
    // ticks, as both ends get one.
    if (options_.tickStep > 0 && range > 0 && range / options_.tickStep <= kMaxTicks) {
        // The small allowance keeps the last tick when repeated addition lands slightly above
        // `max`.
        for (double at = options_.min; at <= options_.max + 1e-9; at += options_.tickStep) {
            auto tick = view_->make<display::Rect>(kTickWidth, kTickHeight);
            tick->x = positionOf(at);
            tick->y = kTrackHeight / 2 + kTickHeight / 2 + 2;
            ticks_.push_back(tick);
        }
    }

    knob_ = view_->make<display::Rect>(kKnobSize, kKnobSize);
    knob_->name = name() + "_KNOB";
    valueText_ = view_->make<display::Text>("", look.font, look.fontSize);
    valueText_->name = name() + "_VALUE";
    valueText_->y = -kKnobSize / 2 - kValueGap;

    auto weak = weakSelf<Slider>();
    knob_->addTouchListener([weak](const display::TouchEvent& event) {
        auto self = weak.lock();
        return self && self->drag(event, Grab::Knob);
    });
    touchArea_->addTouchListener([weak](const display::TouchEvent& event) {
        auto self = weak.lock();
        return self && self->drag(event, Grab::Track);
    });
    swallowTaps(*knob_);
    swallowTaps(*touchArea_);
    place();
}

void Slider::restyle() {
    if (!knob_) return;
    Theme look = theme();
    track_->fill = look.sliderTrack;
    track_->cornerRadius = kTrackHeight / 2;
    fill_->fill = look.sliderFill;
    fill_->cornerRadius = kTrackHeight / 2;
    for (auto& tick : ticks_) tick->fill = look.sliderTick;
    knob_->fill = look.sliderKnob;
    knob_->cornerRadius = kKnobSize / 2;
    knob_->stroke = look.sliderFill;
    knob_->strokeWidth = look.strokeWidth;
    valueText_->color = look.sliderValue;
    valueText_->font = look.font;
    valueText_->fontSize = look.fontSize;
}

double Slider::snap(double value) const {
    return snapToStep(value, options_.min, options_.max, options_.step, decimals_);
}

// The inverse of `valueAt` in `drag`. With a width of 200 and a range of 0 to 10, 7.5 lies at -100
// + 150 = 50. An empty range puts the knob at the left end.
double Slider::positionOf(double value) const {
    double range = options_.max - options_.min;
    double fraction = range > 0 ? (value - options_.min) / range : 0;
    return -options_.width / 2 + fraction * options_.width;
}

// Tells where the knob would stand for a value, after snapping, without moving it. The view must
// exist.
display::Point Slider::knobPosition(double value) const {
    return view_->localToContent({positionOf(snap(value)), 0});
}

void Slider::place() {
    double at = positionOf(value_);
    knob_->x = at;
    // The fill starts at the left end, so a knob at 50 on a track of 200 gives it a width of 150.
    fill_->width = at + options_.width / 2;
    valueText_->x = at;
    valueText_->text = options_.valueText ? options_.valueText(value_) : formatDecimals(value_, decimals_);
}

// The view is updated first, so `onChange` sees the slider in its new state. It runs even when
// snapping gave the same value as before.
void Slider::changed() {
    place();
    if (auto action = onChange) action(value_);
}

void Slider::setValue(double value, Notify notify) {
    if (!std::isfinite(value)) {
        toolkit_.log().write("Slider " + name() + ": ignoring a value that is not a number");
        return;
    }
    // `onChange` may release the last outside reference to the slider.
    auto keep = shared_from_this();
    value_ = snap(value);
    if (notify == Notify::Yes) {
        changed();
    } else {
        place();
    }
}

void Slider::slideTo(double value) {
    // Held across both callbacks, because `onRelease` and `value_` are still read after `onChange`
    // has run.
    auto keep = shared_from_this();
    setValue(value, Notify::Yes);
    if (auto action = onRelease) action(value_);
}

bool Slider::drag(const display::TouchEvent& event, Grab grab) {
    double localX = view_->contentToLocal({event.x, event.y}).x;
    double range = options_.max - options_.min;
    auto valueAt = [&](double knobX) {
        // A track without width maps every position to `min`.
        double fraction = options_.width > 0 ? (knobX + options_.width / 2) / options_.width : 0;
        return snap(options_.min + fraction * range);
    };
    switch (event.phase) {
        case display::TouchPhase::Began:
            dragging_ = true;
            toolkit_.stage().setFocus(grab == Grab::Knob ? std::static_pointer_cast<display::Object>(knob_)
                                                         : touchArea_);
            // A knob grabbed off its centre stays under the same point of the finger.
            grabOffset_ = grab == Grab::Knob ? localX - knob_->x : 0;
            // A press on the track makes the value jump to the finger at once; a press on the knob
            // changes nothing until the finger moves.
            if (grab == Grab::Track) {
                value_ = valueAt(localX);
                changed();
            }
            return true;
        case display::TouchPhase::Moved:
            if (!dragging_) return false;
            // A knob at 50 grabbed at 58 has an offset of 8, so a finger at 68 puts it at 60
            // before snapping.
            value_ = valueAt(localX - grabOffset_);
            changed();
            return true;
        case display::TouchPhase::Ended:
        // A cancelled drag keeps the value it had reached and reports it like a normal release.
        case display::TouchPhase::Cancelled:
            if (!dragging_) return false;
            dragging_ = false;
            toolkit_.stage().clearFocus();
            if (auto action = onRelease) action(value_);
            return true;
    }
    return false;
}

}  // namespace pacelink::widgets
