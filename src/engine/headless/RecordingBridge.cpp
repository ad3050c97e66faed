#include "engine/headless/RecordingBridge.h"

namespace pacelink::headless {

void RecordingBridge::speakString(const std::string& hex) {
    sent.push_back(hex);
    if (onSent) onSent(hex);
}

void RecordingBridge::raiseFrame(const std::string& hex) {
    if (onFrame_) guard_.run([&] { onFrame_(hex); });
}

void RecordingBridge::raiseConnecting() {
    if (onConnecting_) guard_.run(onConnecting_);
}

void RecordingBridge::raiseDisconnecting() {
    if (onDisconnecting_) guard_.run(onDisconnecting_);
}

void RecordingBridge::raiseMapData(const std::string& route) {
    mapData = route;
    if (onMapData_) guard_.run(onMapData_);
}

void RecordingBridge::raiseHeartRate(const std::string& bpm) {
    if (onHeartRate_) guard_.run([&] { onHeartRate_(bpm); });
}

int RecordingBridge::registeredHandlers() const {
    return static_cast<int>(static_cast<bool>(onFrame_)) + static_cast<int>(static_cast<bool>(onConnecting_)) +
           static_cast<int>(static_cast<bool>(onDisconnecting_)) + static_cast<int>(static_cast<bool>(onMapData_)) +
           static_cast<int>(static_cast<bool>(onHeartRate_));
}

}  // namespace pacelink::headless
