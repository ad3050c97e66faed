/*
 * Stores outgoing frames before telling the observer, and feeds map data and handler counts from
 * state held here and in the base bridge.
 */
#include "engine/headless/RecordingBridge.h"

namespace pacelink::virtualports {

void RecordingBridge::speakString(const std::string& hex) {
    sent.push_back(hex);
    if (onSent) onSent(hex);
}

void RecordingBridge::raiseMapData(const std::string& route) {
    // Set before the event is raised, so a handler that calls readMapData gets the new route.
    mapData = route;
    HandlerBridge::raiseMapData();
}

int RecordingBridge::registeredHandlers() const {
    const Handlers& h = handlers();
    return static_cast<int>(static_cast<bool>(h.frame)) + static_cast<int>(static_cast<bool>(h.connecting)) +
           static_cast<int>(static_cast<bool>(h.disconnecting)) +
           static_cast<int>(static_cast<bool>(h.mapData)) + static_cast<int>(static_cast<bool>(h.heartRate));
}

}  // namespace pacelink::virtualports
