#pragma once
// What the files of the workout screen share, so that each is written once: the helper
// that fills a display that may be gone, the grey of captions and their size, and the
// guard that makes a hook or control action harmless once the delegate has gone. Private
// to the workout screen: no other module includes it.

#include <memory>
#include <string>

#include "engine/display/Object.h"
#include "engine/display/Shapes.h"
#include "engine/ports/Lifetime.h"

namespace pacelink::plugins {

class PlayDelegate;

inline constexpr display::Color kGrey{0.6, 0.6, 0.6, 1};
inline constexpr double kCaptionSize = 16;

// Sets the text of a display while it exists; once the screen is gone this does nothing.
inline void show(const display::Handle<display::Text>& handle, const std::string& text) {
    if (const auto shown = handle.lock()) shown->text = text;
}

// A hook slot's or a control's function for one of the delegate's handlers; it does nothing
// once the delegate has gone, since the slots live in the state, which may outlive it.
template <class... Args>
auto guarded(PlayDelegate* self, const ports::Lifetime& lifetime, void (PlayDelegate::*method)(Args...)) {
    return lifetime.bind([self, method](Args... args) { (self->*method)(args...); });
}

}  // namespace pacelink::plugins
