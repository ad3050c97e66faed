#pragma once
// A button that the user holds and drags up or down to step a value. Each unit of vertical
// drag moves `sensitivity` steps (0.5 gives one step per two units); up makes the value
// larger. The value is clamped to [min, max] and kept on the step grid from `min`.
//
// Actions: `onChange(value)` runs each time a drag moves the value to a new step, and
// `onRelease(value)` when the finger lifts. `setValue` from code runs neither, so a screen
// can show a stored value without acting on it.

#include <functional>
#include <string>

#include "engine/display/Shapes.h"
#include "engine/widgets/Widget.h"

namespace pacelink::widgets {

struct DragButtonOptions {
    std::string name;
    std::string label;
    double x = 0, y = 0;  // the centre, in the parent's coordinates
    double width = 60, height = 60;
    double min = 0, max = 100, step = 1;
    double value = 0;
    double sensitivity = 0.5;  // steps per unit of vertical drag
    std::string theme;         // empty: the toolkit's default theme
    std::function<void(double)> onChange;
    std::function<void(double)> onRelease;
};

class DragButton : public Widget {
public:
    DragButton(Toolkit& toolkit, DragButtonOptions options);

    double value() const { return value_; }
    void setValue(double value);
    // What the user does who drags to `value` and lets go: `onChange` when the value moved,
    // then `onRelease`.
    void slideTo(double value);

    std::function<void(double)> onChange;
    std::function<void(double)> onRelease;

protected:
    void buildView() override;
    void restyle() override;

private:
    bool drag(const display::TouchEvent& event);

    DragButtonOptions options_;
    double value_ = 0;
    double startValue_ = 0;
    int decimals_ = 0;
    bool dragging_ = false;
    std::shared_ptr<display::Rect> body_;
    std::shared_ptr<display::Text> label_;
};

}  // namespace pacelink::widgets
