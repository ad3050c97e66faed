#pragma once
// The Bluetooth part of the device list: what the Bluetooth bridge finds while the list is
// open. For the strap role only devices that advertise the Heart Rate service are listed;
// for the console role every other device, since a console's serial-like service is only
// known once connected. Without an adapter the source lists nothing (the bridge logs that
// once). Event thread only; the bridge must outlive the source.

#include "desktop/bluetooth/BluetoothBridge.h"
#include "desktop/bridges/DeviceSource.h"

namespace pacelink::desktop {

class BluetoothSource : public DeviceSource {
public:
    explicit BluetoothSource(BluetoothBridge& bluetooth) : bluetooth_(bluetooth) {}

    ports::Bridge& bridge() override { return bluetooth_; }
    void startListing(EntriesListener listener) override;
    void stopListing() override;
    void connectEntry(const std::string& id) override { bluetooth_.connectDevice(id); }

private:
    BluetoothBridge& bluetooth_;
};

}  // namespace pacelink::desktop
