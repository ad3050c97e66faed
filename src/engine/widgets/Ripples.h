#pragma once
// Visible touch feedback: a short-lived ring at the point where each touch begins. A clear
// layer at the top of the stage's overlay sees every touch first and lets it pass on
// untouched; the ring fades and grows on the tweens and removes itself when done.

#include <cstdint>
#include <memory>

#include "engine/display/Shapes.h"
#include "engine/display/Stage.h"
#include "engine/display/Tween.h"

namespace pacelink::widgets {

enum class TouchFeedback { On, Off };

class Ripples : public std::enable_shared_from_this<Ripples> {
public:
    static constexpr std::int64_t kRippleMs = 300;
    static constexpr double kRippleSize = 40;
    static constexpr const char* kRippleName = "TOUCH_RIPPLE";

    Ripples(display::Stage& stage, display::Tweens& tweens);

    void setMode(TouchFeedback mode);
    TouchFeedback mode() const { return mode_; }
    // Keeps the layer above whatever was added to the overlay since.
    void toFront();

private:
    void ripple(double x, double y);

    display::Stage& stage_;
    display::Tweens& tweens_;
    TouchFeedback mode_ = TouchFeedback::Off;
    std::shared_ptr<display::Rect> layer_;
};

}  // namespace pacelink::widgets
