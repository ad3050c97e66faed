/*
 * Turns the app's requests into a device search and radio links, and what the links report into
 * the base class's events. A search fills `devices_`; `connectDevice` looks the address up there,
 * and `open` builds a link with callbacks bound to its role. Console bytes pass through
 * `assembler_` and leave as hex, unless the link reports a fitness machine: then `fitness_` sits
 * in both directions and `speakString` feeds it instead of the link. `isForWearable()` is read at
 * the moment of a pick or a disconnect, so the role must be set beforehand.
 */
#include "desktop/bluetooth/BluetoothBridge.h"

#include <QBluetoothAddress>
#include <QBluetoothLocalDevice>
#include <algorithm>
#include <span>

#include "desktop/frames/HeartRateMeasurement.h"
#include "engine/link/Hex.h"

namespace pacelink::desktop {

namespace {

// How long one look for low-energy devices lasts; the list can be opened again.
constexpr int kDiscoveryMs = 15000;

// A view, not a copy: it is valid only while the byte array lives unchanged.
std::span<const std::uint8_t> bytesOf(const QByteArray& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())};
}

QByteArray byteArrayOf(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

BluetoothBridge::BluetoothBridge(ports::Scheduler& scheduler, ports::ErrorGuard& guard, ports::Log& log,
                                 ConsoleUuids uuids)
    : DeviceBridge(guard), scheduler_(scheduler), log_(log), uuids_(std::move(uuids)) {}

// The agent is a child object and is destroyed by the QObject base, after this class's members are
// gone; without the disconnect a late signal could reach them.
BluetoothBridge::~BluetoothBridge() {
    if (agent_) agent_->disconnect(this);
}

bool BluetoothBridge::available() {
    // The probe runs once and its answer is kept, so later calls cost nothing and the log line is
    // not repeated.
    if (!probed_) {
        probed_ = true;
        // Asks BlueZ over the system bus; without BlueZ the list of adapters is empty.
        adapterPresent_ = !QBluetoothLocalDevice::allDevices().isEmpty();
        if (!adapterPresent_)
            log_.write("Bluetooth: no adapter found (is BlueZ running?); no Bluetooth devices are offered");
    }
    return adapterPresent_;
}

void BluetoothBridge::speakString(const std::string& hex) {
    if (!console_) return;
    const auto bytes = link::fromHex(hex);
    if (!bytes) {
        log_.write("Bluetooth: not sent, not a hex frame");
        return;
    }
    if (fitness_) return fitness_->fromApp(*bytes);
    console_->send(byteArrayOf(*bytes));
}

void BluetoothBridge::showDeviceList() {
    if (!available()) return;
    if (!agent_) {
        agent_ = new QBluetoothDeviceDiscoveryAgent(this);
        agent_->setLowEnergyDiscoveryTimeout(kDiscoveryMs);
        connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
                [this](const QBluetoothDeviceInfo& device) { found(device); });
        connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
                [this](const QBluetoothDeviceInfo& device, QBluetoothDeviceInfo::Fields) { found(device); });
        connect(
            agent_, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
            [this](QBluetoothDeviceDiscoveryAgent::Error) {
                log_.write("Bluetooth: looking for devices failed: " + agent_->errorString().toStdString());
            });
    }
    // A search that is still running is left alone, with its list; a new one starts from an empty
    // list, so devices from the last search can no longer be picked.
    if (agent_->isActive()) return;
    devices_.clear();
    // A strap is always a low-energy device; a console only when the setting says so.
    const bool lowEnergy = isForWearable() || lowEnergy_;
    agent_->start(lowEnergy ? QBluetoothDeviceDiscoveryAgent::LowEnergyMethod
                            : QBluetoothDeviceDiscoveryAgent::ClassicMethod);
}

void BluetoothBridge::hideDeviceList() {
    if (agent_ && agent_->isActive()) agent_->stop();
}

void BluetoothBridge::disconnectDevice() {
    closeLink(isForWearable() ? Role::Strap : Role::Console);
}

void BluetoothBridge::found(const QBluetoothDeviceInfo& device) {
    auto same = [&](const QBluetoothDeviceInfo& known) { return known.address() == device.address(); };
    // Devices are matched by address. An update replaces the entry in place, which keeps the order
    // of the list steady while names and services fill in.
    if (auto known = std::find_if(devices_.begin(), devices_.end(), same); known != devices_.end()) {
        *known = device;
    } else {
        devices_.push_back(device);
    }
    if (!devicesListener_) return;
    std::vector<FoundDevice> list;
    for (const QBluetoothDeviceInfo& info : devices_) {
        const bool heart =
            info.serviceUuids().contains(QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::HeartRate));
        list.push_back({info.name().toStdString(), info.address().toString().toStdString(), heart});
    }
    // The listener gets the whole list each time, not just the device that changed.
    guard_.run([&] { devicesListener_(list); });
}

void BluetoothBridge::connectDevice(const std::string& address) {
    const QBluetoothAddress wanted(QString::fromStdString(address));
    for (const QBluetoothDeviceInfo& device : devices_) {
        if (device.address() != wanted) continue;
        // The search is stopped before the link opens; stopping it leaves `devices_` intact, so
        // `device` still refers to a live entry.
        hideDeviceList();
        open(device, isForWearable() ? Role::Strap : Role::Console);
        return;
    }
    log_.write("Bluetooth: " + address + " was not found");
}

void BluetoothBridge::open(const QBluetoothDeviceInfo& device, Role role) {
    // The old link of this role goes first, so its disconnect is raised before anything from the
    // new one. The link of the other role is untouched.
    closeLink(role);
    const std::string name = device.name().toStdString();
    LinkCallbacks callbacks;
    callbacks.ready = [this, name] {
        log_.write("Bluetooth: connected to " + name);
        raiseConnecting();
    };
    callbacks.lost = [this, name] {
        log_.write("Bluetooth: lost " + name);
        raiseDisconnecting();
    };
    // A failed attempt is only logged: no connection was announced, so there is no disconnect to
    // raise.
    callbacks.failed = [this, name](const std::string& reason) {
        log_.write("Bluetooth: cannot connect to " + name + ": " + reason);
    };
    if (role == Role::Strap) {
        callbacks.received = [this](const QByteArray& value) {
            const auto rate = heartRateText(bytesOf(value));
            // A value that yields no heart rate is dropped without an event.
            if (rate) raiseHeartRate(*rate);
        };
        strap_ = std::make_unique<GattLink>(device, GattRole::HeartRateStrap, uuids_, std::move(callbacks));
        return;
    }
    // Bytes of a half-received frame from the previous console must not be joined to the first
    // bytes of this one.
    assembler_.reset();
    fitness_.reset();
    callbacks.fitnessMachine = [this](link::MachineType type) { standInForFitnessMachine(type); };
    callbacks.fitnessValue = [this](link::FitnessCharacteristic characteristic, const QByteArray& value) {
        if (fitness_) fitness_->received(characteristic, bytesOf(value));
    };
    callbacks.received = [this](const QByteArray& bytes) {
        // Radio packets and frames need not line up: one packet may complete no frame, one or
        // several.
        for (const link::FrameAssembler::Frame& frame : assembler_.feed(bytesOf(bytes))) {
            const std::string hex = link::toHex(frame);
            raiseFrame(hex);
        }
    };
    if (lowEnergy_) {
        console_ = std::make_unique<GattLink>(device, GattRole::Console, uuids_, std::move(callbacks));
    } else {
        console_ = std::make_unique<RfcommLink>(device, std::move(callbacks));
    }
}

void BluetoothBridge::standInForFitnessMachine(link::MachineType type) {
    log_.write("Bluetooth: the console speaks the fitness machine service (" +
               std::string(link::machineTypeName(type)) + ")");
    fitness_ = std::make_unique<link::FitnessMachineLink>(type, scheduler_, log_);
    fitness_->onFrame = [this](const std::vector<std::uint8_t>& frame) { raiseFrame(link::toHex(frame)); };
    fitness_->onControlPoint = [this](const std::vector<std::uint8_t>& request) {
        if (console_) console_->send(byteArrayOf(request));
    };
}

void BluetoothBridge::closeLink(Role role) {
    if (role == Role::Console) fitness_.reset();
    std::unique_ptr<Link>& link = role == Role::Strap ? strap_ : console_;
    if (!link) return;
    // Readiness is read before the link is silenced. Only a link that was ready raises a
    // disconnect; one given up while connecting goes quietly.
    const bool wasReady = link->isReady();
    link->silence();
    // Deleted from the loop: this may be called from one of the link's own callbacks.
    link.release()->deleteLater();
    if (wasReady) raiseDisconnecting();
}

}  // namespace pacelink::desktop
