#pragma once
// The native device bridge `app`: it owns the radio, lists and connects devices (the
// console or a wearable heart-rate sensor) and carries console frames as hex text.
// The logic calls the operations; the five registered handlers are called back on the
// event thread, one event at a time. A handler that was never registered is not called.

#include <functional>
#include <string>

namespace pacelink::ports {

class Bridge {
public:
    using TextHandler = std::function<void(const std::string&)>;
    using EventHandler = std::function<void()>;

    virtual ~Bridge() = default;

    // One whole frame, checksum appended, as upper-case hex text.
    virtual void speakString(const std::string& hex) = 0;

    virtual void setReadStringRef(TextHandler onFrame) = 0;
    virtual void setIsConnectingRef(EventHandler onConnecting) = 0;
    virtual void setIsDisConnectingRef(EventHandler onDisconnecting) = 0;
    virtual void setReadMapDataRef(EventHandler onMapData) = 0;
    virtual void setReadHeartFromWearRef(TextHandler onHeartRate) = 0;

    // The route text that the bridge holds, once it has announced map data.
    virtual std::string readMapData() = 0;

    // "1": the next connection is a wearable; "0": the console.
    virtual void setISConnectHeartWear(const std::string& flag) = 0;
    // "1": Bluetooth low energy; "0": the classic serial mode.
    virtual void setIsBLE(const std::string& flag) = 0;

    virtual void showDeviceList() = 0;
    virtual void hideDeviceList() = 0;
    virtual void disconnectDevice() = 0;
};

}  // namespace pacelink::ports
