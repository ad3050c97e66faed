#pragma once
// What the desktop's device bridges share: they keep the handlers the app registers and
// raise them through the error guard, and they remember whether the next connection is
// a wearable. A handler that was never registered is not called. None of them holds route
// data or a device list of its own, so those calls do nothing unless a bridge says
// otherwise. Event thread only.

#include <string>
#include <utility>

#include "engine/ports/Bridge.h"
#include "engine/ports/ErrorGuard.h"

namespace pacelink::desktop {

class HandlerBridge : public ports::Bridge {
public:
    explicit HandlerBridge(ports::ErrorGuard& guard) : guard_(guard) {}

    void setReadStringRef(TextHandler onFrame) override { onFrame_ = std::move(onFrame); }
    void setIsConnectingRef(EventHandler onConnecting) override { onConnecting_ = std::move(onConnecting); }
    void setIsDisConnectingRef(EventHandler onDisconnecting) override {
        onDisconnecting_ = std::move(onDisconnecting);
    }
    void setReadMapDataRef(EventHandler) override {}
    void setReadHeartFromWearRef(TextHandler onHeartRate) override { onHeartRate_ = std::move(onHeartRate); }
    std::string readMapData() override { return {}; }
    void setISConnectHeartWear(const std::string& flag) override { wearable_ = flag == "1"; }
    void setIsBLE(const std::string&) override {}
    void showDeviceList() override {}
    void hideDeviceList() override {}

    // Whether the next connection is a strap, as setISConnectHeartWear said last.
    bool isForWearable() const { return wearable_; }

protected:
    void raiseFrame(const std::string& hex) {
        if (onFrame_) guard_.run([&] { onFrame_(hex); });
    }
    void raiseConnecting() {
        if (onConnecting_) guard_.run(onConnecting_);
    }
    void raiseDisconnecting() {
        if (onDisconnecting_) guard_.run(onDisconnecting_);
    }
    void raiseHeartRate(const std::string& bpm) {
        if (onHeartRate_) guard_.run([&] { onHeartRate_(bpm); });
    }

    ports::ErrorGuard& guard_;

private:
    TextHandler onFrame_;
    EventHandler onConnecting_;
    EventHandler onDisconnecting_;
    TextHandler onHeartRate_;
    bool wearable_ = false;
};

}  // namespace pacelink::desktop
