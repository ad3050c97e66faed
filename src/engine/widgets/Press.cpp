#include "engine/widgets/Press.h"

namespace pacelink::widgets {

void attachPress(display::Stage& stage, const std::shared_ptr<display::Object>& target,
                 PressActions actions) {
    std::weak_ptr<display::Object> weakTarget = target;
    // The pressed flag lives with the listener: one touch at a time reaches a target.
    auto pressed = std::make_shared<bool>(false);
    target->addTouchListener([&stage, weakTarget, pressed, actions](const display::TouchEvent& event) {
        auto self = weakTarget.lock();
        if (!self) return false;
        if (actions.isEnabled && !actions.isEnabled()) {
            *pressed = false;
            return true;
        }
        bool inside = self->contentBounds().contains({event.x, event.y});
        switch (event.phase) {
            case display::TouchPhase::Began:
                *pressed = true;
                stage.setFocus(self);
                if (actions.onPress) actions.onPress();
                break;
            case display::TouchPhase::Moved:
                if (*pressed && actions.onTrack) actions.onTrack(inside ? Hover::Inside : Hover::Outside);
                break;
            case display::TouchPhase::Ended:
            case display::TouchPhase::Cancelled: {
                bool release = *pressed && inside && event.phase == display::TouchPhase::Ended;
                bool wasPressed = *pressed;
                *pressed = false;
                stage.clearFocus();
                if (wasPressed && actions.onLift) actions.onLift();
                if (release && actions.onRelease) actions.onRelease();
                break;
            }
        }
        return true;
    });
    // The tap that follows a press belongs to the target as well, not to what lies beneath.
    target->addTapListener([](const display::TapEvent&) { return true; });
}

}  // namespace pacelink::widgets
