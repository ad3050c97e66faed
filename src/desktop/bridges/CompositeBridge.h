#pragma once
// The app's one bridge port over several concrete bridges: it lists what every source
// offers in one device list, connects the pick through its source, and from then on routes
// the port's calls to the bridge that holds the connection. One console and one wearable
// strap may be connected at once, through the same source or different ones; picking a
// console while another is connected disconnects the old one first.
//
// Routing: frames go to the console's bridge and are dropped while no console is
// connected; `disconnectDevice` goes to the bridge of the role that setISConnectHeartWear
// last named; the role flags and the Bluetooth mode go to every source, since each decides
// from them what it lists. Frames and heart rates reach the app from the bridge that holds
// that role only; connecting and disconnecting events from any bridge that holds (or was
// just asked for) a connection.
//
// Thread: the event thread. The sources and the view must outlive the composite. The
// composite is plain C++, so its routing is tested with fake sources and a fake view.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/bridges/DeviceSource.h"
#include "engine/ports/ErrorGuard.h"
#include "engine/ports/HandlerBridge.h"
#include "engine/ports/Log.h"

namespace pacelink::desktop {

enum class DeviceRole { Console, Strap };

class CompositeBridge : public ports::HandlerBridge {
public:
    CompositeBridge(ports::ErrorGuard& guard, ports::Log& log, DeviceListView& view);
    CompositeBridge(const CompositeBridge&) = delete;
    CompositeBridge& operator=(const CompositeBridge&) = delete;

    // Sources are listed in the order they were added.
    void addSource(DeviceSource& source);

    void speakString(const std::string& hex) override;
    std::string readMapData() override;
    void setISConnectHeartWear(const std::string& flag) override;
    void setIsBLE(const std::string& flag) override;
    void showDeviceList() override;
    void hideDeviceList() override;
    void disconnectDevice() override;

    // Connects the entry `id` of a source for the current role, as a pick in the list would.
    // The scripted window uses it for its `connect` command. False for an unknown source.
    bool connect(DeviceSource& source, const std::string& id);
    // Delivers a frame or heart rate to the app as if the connected device had sent it.
    using HandlerBridge::raiseFrame;
    using HandlerBridge::raiseHeartRate;

    // The source that holds a role, or nothing.
    DeviceSource* holder(DeviceRole role) const;
    bool isListing() const { return listing_; }

    // Observers for the scripted window's events: every frame spoken, every frame heard.
    std::function<void(const std::string& hex)> onSent;
    std::function<void(const std::string& hex)> onReceived;

private:
    struct Slot {
        DeviceSource* source = nullptr;
        std::vector<DeviceEntry> entries;
        // The role a pick asked this source for, until its connecting event comes.
        std::optional<DeviceRole> pending;
    };

    DeviceRole role() const { return wearable_ ? DeviceRole::Strap : DeviceRole::Console; }
    std::optional<std::size_t>& holderIndex(DeviceRole role) {
        return holders_[static_cast<std::size_t>(role)];
    }
    void refreshList();
    void picked(const std::string& key);
    void connectIndex(std::size_t index, const std::string& id);
    void stopListing();
    void connected(std::size_t index);
    void disconnected(std::size_t index);
    void tell(std::size_t index, DeviceRole role);

    ports::Log& log_;
    DeviceListView& view_;
    std::vector<Slot> slots_;
    std::array<std::optional<std::size_t>, 2> holders_;
    bool wearable_ = false;
    bool listing_ = false;
};

}  // namespace pacelink::desktop
