#pragma once
// A button that the user holds and drags up or down to step a value. Each unit of vertical
// drag moves `sensitivity` steps (0.5 gives one step per two units); up makes the value
// larger. The value is clamped to [min, max] and kept on the step grid from `min`.
//
// Actions: `onChange(value)` runs each time a drag moves the value to a new step, or a
// `setValue` from code with `Notify::Yes` does; `onRelease(value)` runs when the finger
// lifts, never for `setValue`.

#include <functional>
#include <string>

#include "engine/display/Shapes.h"
#include "engine/widgets/Notify.h"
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
    // Clamps the value and keeps it on the step grid; with `Notify::Yes` runs `onChange` when
    // that moved the value, as a drag would. A value that is not a number is ignored.
    void setValue(double value, Notify notify);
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
