#pragma once
// The one guard around every callback that the engine dispatches: timers, touches, bridge
// events and HTTP answers. An exception that escapes the app's logic is logged as
// "Handling the unhandled error" with its text, and the event loop carries on in whatever
// state the app was.

#include <functional>

#include "engine/ports/Log.h"

namespace pacelink::ports {

class ErrorGuard {
public:
    explicit ErrorGuard(Log& log) : log_(log) {}
    void run(const std::function<void()>& fn) noexcept;

private:
    Log& log_;
};

}  // namespace pacelink::ports
