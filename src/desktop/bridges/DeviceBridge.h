#pragma once
// What the desktop's device bridges share beyond the handlers (ports::HandlerBridge): they
// remember whether the next connection is a wearable, and none of them holds route data or
// a device list of its own, so those calls do nothing unless a bridge says otherwise.
// Event thread only.

#include <string>

#include "engine/ports/HandlerBridge.h"

namespace pacelink::desktop {

class DeviceBridge : public ports::HandlerBridge {
public:
    using HandlerBridge::HandlerBridge;

    std::string readMapData() override { return {}; }
    void setISConnectHeartWear(const std::string& flag) override { wearable_ = flag == "1"; }
    void setIsBLE(const std::string&) override {}
    void showDeviceList() override {}
    void hideDeviceList() override {}

    // Whether the next connection is a strap, as setISConnectHeartWear said last.
    bool isForWearable() const { return wearable_; }

private:
    bool wearable_ = false;
};

}  // namespace pacelink::desktop
