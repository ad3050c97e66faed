#pragma once
// The press-and-release behaviour that every tappable part of a widget shares. A touch
// that begins on the target takes the stage's focus, so the target follows the finger
// wherever it goes; lifting the finger inside the target releases it, lifting it outside
// or a cancelled touch does not. The target swallows its touches and the taps that follow
// them, so nothing beneath it reacts as well.
//
// Runs on the event thread. Callback order at the end of a touch: `onLift` (restore the look) first, then
// `onRelease` when the finger was inside, so that a release action which changes the
// look or destroys the widget has the last word.

#include <functional>
#include <memory>

#include "engine/display/Object.h"
#include "engine/display/Stage.h"

namespace pacelink::widgets {

enum class Hover { Inside, Outside };

struct PressActions {
    // When set and false, touches on the target are swallowed and nothing else happens.
    std::function<bool()> isEnabled;
    std::function<void()> onPress;
    std::function<void(Hover)> onTrack;
    std::function<void()> onLift;
    std::function<void()> onRelease;
};

void attachPress(display::Stage& stage, const std::shared_ptr<display::Object>& target, PressActions actions);

}  // namespace pacelink::widgets
