#pragma once
// A bridge with no radio: it records every call the logic makes and lets the owner raise
// the bridge's events. Events go through the error guard, as a real bridge's would.

#include <functional>
#include <string>
#include <vector>

#include "engine/ports/HandlerBridge.h"

namespace pacelink::virtualports {

class RecordingBridge : public ports::HandlerBridge {
public:
    using HandlerBridge::HandlerBridge;

    void speakString(const std::string& hex) override;
    std::string readMapData() override { return mapData; }
    void setISConnectHeartWear(const std::string& flag) override {
        calls.push_back("setISConnectHeartWear " + flag);
    }
    void setIsBLE(const std::string& flag) override { calls.push_back("setIsBLE " + flag); }
    void showDeviceList() override { calls.push_back("showDeviceList"); }
    void hideDeviceList() override { calls.push_back("hideDeviceList"); }
    void disconnectDevice() override { calls.push_back("disconnectDevice"); }

    // The iOS bridge reaches the app's handlers by its own means, with nothing registered:
    // the handlers that `reach` sets on this bridge are kept as registered ones are, but
    // are not recorded as registrations.
    void reachByOwnMeans(const std::function<void(ports::Bridge&)>& reach) {
        ownMeans_ = true;
        reach(*this);
        ownMeans_ = false;
    }

    // The bridge's events, as the radio would raise them.
    using HandlerBridge::raiseConnecting;
    using HandlerBridge::raiseDisconnecting;
    using HandlerBridge::raiseFrame;
    using HandlerBridge::raiseHeartRate;
    void raiseMapData(const std::string& route);

    bool hasFrameHandler() const { return static_cast<bool>(handlers().frame); }
    // How many of the five handlers are set, registered or reached by its own means.
    int registeredHandlers() const;

    std::vector<std::string> sent;           // frames, in the order spoken
    std::vector<std::string> calls;          // every other operation, with its argument
    std::vector<std::string> registrations;  // handler names in registration order
    std::string mapData;
    std::function<void(const std::string&)> onSent;

private:
    void registered(const char* operation) override {
        if (!ownMeans_) registrations.push_back(operation);
    }

    bool ownMeans_ = false;
};

}  // namespace pacelink::virtualports
