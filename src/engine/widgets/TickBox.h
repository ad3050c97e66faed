#pragma once
// A tick box with an optional label beside it. The box is the rect "<NAME>", its tick
// "<NAME>_MARK" and its label "<NAME>_LABEL"; releasing a finger inside the box or the label
// flips the tick and runs `onChange(checked)`. `setChecked` from code runs it only with
// `Notify::Yes`.

#include <functional>
#include <string>

#include "engine/display/Shapes.h"
#include "engine/widgets/Notify.h"
#include "engine/widgets/Widget.h"

namespace pacelink::widgets {

struct TickBoxOptions {
    std::string name;
    std::string label;
    bool checked = false;
    double x = 0, y = 0;  // the centre of the box, in the parent's coordinates
    double size = 26;
    std::string theme;  // empty: the toolkit's default theme
    std::function<void(bool)> onChange;
};

class TickBox : public Widget {
public:
    TickBox(Toolkit& toolkit, TickBoxOptions options);

    bool isChecked() const { return checked_; }
    // Shows the tick or not; with `Notify::Yes` then runs `onChange(checked)`, also when the
    // tick was already so.
    void setChecked(bool checked, Notify notify);

    std::function<void(bool)> onChange;

protected:
    void buildView() override;
    void restyle() override;

private:
    TickBoxOptions options_;
    bool checked_ = false;
    std::shared_ptr<display::Rect> box_;
    std::shared_ptr<display::Rect> mark_;
    std::shared_ptr<display::Text> label_;
};

}  // namespace pacelink::widgets
