#pragma once
// The device bridge over QtBluetooth (BlueZ on Linux). It finds consoles and heart-rate
// straps, connects the one the user picks, and carries the console's frames: bytes from
// the radio are reassembled into whole frames (FrameAssembler) and handed on as hex text;
// frames from the app go out as bytes. A console of the standard fitness machine service
// has no frames: a FitnessMachineLink stands in for it, turning its values into frames and
// the app's frames into its Control Point requests, so the app cannot tell the two apart.
// A strap's measurements are handed on as decimal beats per minute.
//
// The console is reached over a serial-like GATT service (the settings may name it, else
// the known ones are probed) or, in the classic mode, over RFCOMM; a strap always over
// GATT. One console and one strap may be connected at once; `setISConnectHeartWear`
// says which of the two the next pick and `disconnectDevice` are about.
//
// Without an adapter (no BlueZ, or no radio) the bridge says so in the log once and offers
// no device; everything else goes on working. Every handler runs on the event thread
// through the error guard. Route data never comes over Bluetooth on the desktop, so
// `readMapData` is always empty.

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/bluetooth/BluetoothLinks.h"
#include "desktop/bridges/DeviceBridge.h"
#include "engine/link/FitnessMachineLink.h"
#include "engine/link/FrameAssembler.h"
#include "engine/ports/Log.h"
#include "engine/ports/Scheduler.h"

namespace pacelink::desktop {

struct FoundDevice {
    std::string name;
    std::string address;
    bool advertisesHeartRate = false;
};

class BluetoothBridge : public QObject, public DeviceBridge {
public:
    using DevicesListener = std::function<void(const std::vector<FoundDevice>&)>;
    BluetoothBridge(ports::Scheduler& scheduler, ports::ErrorGuard& guard, ports::Log& log,
                    ConsoleUuids uuids);
    ~BluetoothBridge() override;

    void speakString(const std::string& hex) override;
    void setIsBLE(const std::string& flag) override { lowEnergy_ = flag != "0"; }

    // Starts looking for devices; the devices listener hears the growing list.
    void showDeviceList() override;
    void hideDeviceList() override;
    void disconnectDevice() override;

    // For the device list: whether there is anything to offer, and the user's pick.
    bool available();
    void setDevicesListener(DevicesListener listener) { devicesListener_ = std::move(listener); }
    void connectDevice(const std::string& address);

private:
    enum class Role { Console, Strap };

    void found(const QBluetoothDeviceInfo& device);
    void open(const QBluetoothDeviceInfo& device, Role role);
    void closeLink(Role role);
    void standInForFitnessMachine(link::MachineType type);

    ports::Scheduler& scheduler_;
    ports::Log& log_;
    ConsoleUuids uuids_;
    bool probed_ = false;
    bool adapterPresent_ = false;

    DevicesListener devicesListener_;

    bool lowEnergy_ = true;
    QPointer<QBluetoothDeviceDiscoveryAgent> agent_;
    std::vector<QBluetoothDeviceInfo> devices_;
    std::unique_ptr<Link> console_;
    std::unique_ptr<Link> strap_;
    link::FrameAssembler assembler_;
    // Only while the console speaks the fitness machine service.
    std::unique_ptr<link::FitnessMachineLink> fitness_;
};

}  // namespace pacelink::desktop
