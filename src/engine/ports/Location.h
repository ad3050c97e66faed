#pragma once
// One location fix. The handler is called exactly once on the event thread, with no fix
// when there is no source, the user refused, or the time-out passed.

#include <functional>
#include <optional>

namespace pacelink::ports {

struct LocationFix {
    double latitude = 0;
    double longitude = 0;
};

class Location {
public:
    using FixHandler = std::function<void(const std::optional<LocationFix>&)>;
    virtual ~Location() = default;
    virtual void requestFix(int timeoutMs, FixHandler onFix) = 0;
};

}  // namespace pacelink::ports
