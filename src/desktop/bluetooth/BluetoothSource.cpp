/*
 * Turns the devices the bridge finds into list entries for the current role; startListing sets the
 * bridge's listener before it opens the bridge's list, and stopListing clears that listener before
 * it closes the list.
 */
#include "desktop/bluetooth/BluetoothSource.h"

namespace pacelink::desktop {

void BluetoothSource::startListing(EntriesListener listener) {
    if (!bluetooth_.available()) {
        if (listener) listener({});
        return;
    }
    bluetooth_.setDevicesListener([this, listener](const std::vector<FoundDevice>& found) {
        if (!listener) return;
        // Read again for each report, so a change of role takes effect with the next one.
        const bool strap = bluetooth_.isForWearable();
        std::vector<DeviceEntry> entries;
        for (const FoundDevice& device : found) {
            if (device.advertisesHeartRate != strap) continue;
            const std::string name = device.name.empty() ? device.address : device.name;
            entries.push_back({device.address, name, "Bluetooth, " + device.address});
        }
        listener(entries);
    });
    bluetooth_.showDeviceList();
}

void BluetoothSource::stopListing() {
    bluetooth_.setDevicesListener(nullptr);
    bluetooth_.hideDeviceList();
}

}  // namespace pacelink::desktop
