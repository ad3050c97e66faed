#pragma once
// A horizontal slider from `min` to `max` in steps of `step`, with optional ticks every
// `tickStep` (in value units) and the value text "<NAME>_VALUE" above the knob "<NAME>_KNOB".
// A touch on the track "<NAME>_TRACK" moves the knob under the finger and drags on from there.
//
// Actions: `onChange(value)` runs for every move of the finger during a drag, and for a
// `setValue` from code that asks for it with `Notify::Yes`; `onRelease(value)` runs when the
// finger lifts. The value is always snapped to the step grid from `min` and clamped to the
// range. Building the slider runs neither action.

#include <functional>
#include <string>

#include "engine/display/Shapes.h"
#include "engine/widgets/Notify.h"
#include "engine/widgets/Widget.h"

namespace pacelink::widgets {

struct SliderOptions {
    std::string name;
    double x = 0, y = 0;  // the centre of the track, in the parent's coordinates
    double width = 300;
    double min = 0, max = 100, step = 1;
    double tickStep = 0;  // 0: no ticks
    double value = 0;
    std::string theme;  // empty: the toolkit's default theme
    // The value text; empty: the value written with as many decimals as the step has.
    std::function<std::string(double)> valueText;
    std::function<void(double)> onChange;
    std::function<void(double)> onRelease;
};

class Slider : public Widget {
public:
    Slider(Toolkit& toolkit, SliderOptions options);

    double value() const { return value_; }
    double min() const { return options_.min; }
    double max() const { return options_.max; }
    double step() const { return options_.step; }
    // Snaps and clamps and moves the knob; with `Notify::Yes` also runs `onChange`, even when
    // the value stays the same, as a finger resting on the knob does. A value that is not a
    // number is logged and ignored.
    void setValue(double value, Notify notify);
    // What the user does who drags the knob to `value` and lets go: `onChange`, then
    // `onRelease`.
    void slideTo(double value);
    void setTheme(const std::string& theme) { changeTheme(theme); }
    const std::string& valueText() const { return valueText_->text; }
    bool isDragging() const { return dragging_; }
    const std::shared_ptr<display::Rect>& knob() const { return knob_; }
    // Where the knob's centre sits for a value, in content coordinates.
    display::Point knobPosition(double value) const;

    std::function<void(double)> onChange;
    std::function<void(double)> onRelease;

protected:
    void buildView() override;
    void restyle() override;

private:
    enum class Grab { Knob, Track };

    double snap(double value) const;
    double positionOf(double value) const;  // local x of the knob's centre
    void place();
    void changed();
    bool drag(const display::TouchEvent& event, Grab grab);

    SliderOptions options_;
    double value_ = 0;
    int decimals_ = 0;
    bool dragging_ = false;
    double grabOffset_ = 0;
    std::shared_ptr<display::Rect> touchArea_;
    std::shared_ptr<display::Rect> track_;
    std::shared_ptr<display::Rect> fill_;
    std::vector<std::shared_ptr<display::Rect>> ticks_;
    std::shared_ptr<display::Rect> knob_;
    std::shared_ptr<display::Text> valueText_;
};

}  // namespace pacelink::widgets
