#pragma once
// What the device list is made of. Each kind of connection (the simulated machines, a
// console over TCP, Bluetooth) is a source: a bridge that carries its connections, and the
// entries it offers in the list. The composite bridge (CompositeBridge.h) merges the
// sources behind the app's one bridge port; the list itself is a DeviceListView.
//
// Thread: the event thread. A source calls its listener from the event loop or from inside
// `startListing`, never from another thread; it raises its bridge's events through the error
// guard, as every bridge does.

#include <functional>
#include <string>
#include <vector>

#include "engine/ports/Bridge.h"

namespace pacelink::desktop {

struct DeviceEntry {
    std::string id;      // unique within its source, such as "treadmill" or a Bluetooth address
    std::string name;    // the first line in the list
    std::string detail;  // the second line: what kind of connection it is
};

class DeviceSource {
public:
    using EntriesListener = std::function<void(const std::vector<DeviceEntry>& entries)>;
    virtual ~DeviceSource() = default;

    // The bridge behind the source; the composite registers its own handlers on it once.
    virtual ports::Bridge& bridge() = 0;
    // Starts offering entries for the role last set on the bridge (setISConnectHeartWear).
    // The listener hears the whole current list each time it changes, maybe at once.
    virtual void startListing(EntriesListener listener) = 0;
    virtual void stopListing() = 0;
    // Connects an entry; the bridge raises its connecting event once the link is up, or
    // logs why it could not connect.
    virtual void connectEntry(const std::string& id) = 0;
};

// One line of the list: an entry with the key the composite knows it by.
struct ListedDevice {
    std::string key;
    std::string name;
    std::string detail;
};

// The native list of devices. `show` opens it, or refreshes it when it is open already; a
// pick goes to `onPick` and closes the list; dismissing it calls `onDismiss`. `close`
// closes it without either call.
class DeviceListView {
public:
    virtual ~DeviceListView() = default;
    virtual void show(const std::string& title, const std::vector<ListedDevice>& devices) = 0;
    virtual void close() = 0;

    std::function<void(const std::string& key)> onPick;
    std::function<void()> onDismiss;
};

}  // namespace pacelink::desktop
