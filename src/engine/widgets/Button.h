#pragma once
// A push button: a rounded body named after the button, its label text named
// "<NAME>_LABEL", and an optional drop shadow. `onPress` runs when a finger goes down on
// it, `onRelease` when the finger lifts inside it; lifting outside only restores the look.
// A disabled button swallows its touches and runs nothing.

#include <functional>
#include <string>

#include "engine/display/Shapes.h"
#include "engine/widgets/Widget.h"

namespace pacelink::widgets {

enum class Shadow { None, Drop };

struct ButtonOptions {
    std::string name;
    std::string label;
    std::string theme;    // empty: the toolkit's default theme
    double x = 0, y = 0;  // the centre, in the parent's coordinates
    double width = 160, height = 44;
    double fontSize = 0;  // 0: the theme's size
    Shadow shadow = Shadow::None;
    std::function<void()> onPress;
    std::function<void()> onRelease;
};

class Button : public Widget {
public:
    Button(Toolkit& toolkit, ButtonOptions options);

    void setLabel(const std::string& label);
    const std::string& label() const;
    void setTheme(const std::string& theme) { changeTheme(theme); }
    void enable();
    void disable();
    bool isEnabled() const { return enabled_; }
    bool isPressed() const { return pressed_; }

    // The body, which carries the button's name and receives its touches.
    const std::shared_ptr<display::Rect>& body() const { return body_; }

    std::function<void()> onPress;
    std::function<void()> onRelease;

protected:
    void buildView() override;
    void restyle() override;

private:
    ButtonOptions options_;
    std::shared_ptr<display::Rect> shadow_;
    std::shared_ptr<display::Rect> body_;
    std::shared_ptr<display::Text> label_;
    bool enabled_ = true;
    bool pressed_ = false;
};

}  // namespace pacelink::widgets
