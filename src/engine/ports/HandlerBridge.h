#pragma once
// What every bridge shares: it keeps the five handlers the app registers and raises them
// through the error guard, so that an exception in the app's handling of a bridge event is
// logged and the bridge carries on. A handler that was never registered is not called.
// A later registration replaces the earlier one. Event thread only; the guard must outlive
// the bridge.

#include <string>
#include <utility>

#include "engine/ports/Bridge.h"
#include "engine/ports/ErrorGuard.h"

namespace pacelink::ports {

class HandlerBridge : public Bridge {
public:
    explicit HandlerBridge(ErrorGuard& guard) : guard_(guard) {}

    void setReadStringRef(TextHandler onFrame) override {
        handlers_.frame = std::move(onFrame);
        registered("setReadStringRef");
    }
    void setIsConnectingRef(EventHandler onConnecting) override {
        handlers_.connecting = std::move(onConnecting);
        registered("setIsConnectingRef");
    }
    void setIsDisConnectingRef(EventHandler onDisconnecting) override {
        handlers_.disconnecting = std::move(onDisconnecting);
        registered("setIsDisConnectingRef");
    }
    void setReadMapDataRef(EventHandler onMapData) override {
        handlers_.mapData = std::move(onMapData);
        registered("setReadMapDataRef");
    }
    void setReadHeartFromWearRef(TextHandler onHeartRate) override {
        handlers_.heartRate = std::move(onHeartRate);
        registered("setReadHeartFromWearRef");
    }

protected:
    struct Handlers {
        TextHandler frame;
        EventHandler connecting;
        EventHandler disconnecting;
        EventHandler mapData;
        TextHandler heartRate;
    };

    // Called after each registration with the name of the operation, for a bridge that
    // records them.
    virtual void registered(const char* operation) { static_cast<void>(operation); }

    void raiseFrame(const std::string& hex) {
        if (handlers_.frame) guard_.run([&] { handlers_.frame(hex); });
    }
    void raiseConnecting() {
        if (handlers_.connecting) guard_.run(handlers_.connecting);
    }
    void raiseDisconnecting() {
        if (handlers_.disconnecting) guard_.run(handlers_.disconnecting);
    }
    void raiseMapData() {
        if (handlers_.mapData) guard_.run(handlers_.mapData);
    }
    void raiseHeartRate(const std::string& bpm) {
        if (handlers_.heartRate) guard_.run([&] { handlers_.heartRate(bpm); });
    }

    // The handlers as registered, for a bridge that must call one outside the guard.
    const Handlers& handlers() const { return handlers_; }

    ErrorGuard& guard_;

private:
    Handlers handlers_;
};

}  // namespace pacelink::ports
