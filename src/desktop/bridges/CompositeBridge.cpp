#include "desktop/bridges/CompositeBridge.h"

#include <charconv>

namespace pacelink::desktop {

namespace {

constexpr const char* kConsoleTitle = "Connect a fitness machine";
constexpr const char* kStrapTitle = "Connect a heart-rate strap";

}  // namespace

CompositeBridge::CompositeBridge(ports::ErrorGuard& guard, ports::Log& log, DeviceListView& view)
    : HandlerBridge(guard), log_(log), view_(view) {
    view_.onPick = [this](const std::string& key) { picked(key); };
    view_.onDismiss = [this] { stopListing(); };
}

void CompositeBridge::addSource(DeviceSource& source) {
    const std::size_t index = slots_.size();
    slots_.push_back(Slot{&source, {}, std::nullopt});
    ports::Bridge& bridge = source.bridge();
    // A source raises its events through the guard already and these relays run inside it,
    // so they call the app's handlers directly: a second guard would only wrap the same call
    // again. Only the composite's own raiseFrame and raiseHeartRate, which no source is
    // behind, go through the guard.
    bridge.setReadStringRef([this, index](const std::string& hex) {
        if (holderIndex(DeviceRole::Console) != index) return;
        if (onReceived) onReceived(hex);
        if (handlers().frame) handlers().frame(hex);
    });
    bridge.setReadHeartFromWearRef([this, index](const std::string& bpm) {
        if (holderIndex(DeviceRole::Strap) == index && handlers().heartRate) handlers().heartRate(bpm);
    });
    bridge.setIsConnectingRef([this, index] { connected(index); });
    bridge.setIsDisConnectingRef([this, index] { disconnected(index); });
    bridge.setReadMapDataRef([this] {
        if (handlers().mapData) handlers().mapData();
    });
}

void CompositeBridge::speakString(const std::string& hex) {
    const auto console = holderIndex(DeviceRole::Console);
    if (onSent) onSent(hex);
    if (console) slots_[*console].source->bridge().speakString(hex);
}

std::string CompositeBridge::readMapData() {
    const auto console = holderIndex(DeviceRole::Console);
    return console ? slots_[*console].source->bridge().readMapData() : std::string();
}

void CompositeBridge::setISConnectHeartWear(const std::string& flag) {
    wearable_ = flag == "1";
    for (Slot& slot : slots_) slot.source->bridge().setISConnectHeartWear(flag);
}

void CompositeBridge::setIsBLE(const std::string& flag) {
    for (Slot& slot : slots_) slot.source->bridge().setIsBLE(flag);
}

void CompositeBridge::showDeviceList() {
    listing_ = true;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].entries.clear();
        slots_[i].source->startListing([this, i](const std::vector<DeviceEntry>& entries) {
            slots_[i].entries = entries;
            if (listing_) refreshList();
        });
    }
    if (listing_) refreshList();
}

void CompositeBridge::refreshList() {
    std::vector<ListedDevice> devices;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        for (const DeviceEntry& entry : slots_[i].entries) {
            devices.push_back({std::to_string(i) + "/" + entry.id, entry.name, entry.detail});
        }
    }
    view_.show(wearable_ ? kStrapTitle : kConsoleTitle, devices);
}

void CompositeBridge::hideDeviceList() {
    view_.close();
    stopListing();
}

void CompositeBridge::stopListing() {
    if (!listing_) return;
    listing_ = false;
    for (Slot& slot : slots_) slot.source->stopListing();
}

void CompositeBridge::picked(const std::string& key) {
    stopListing();
    const std::size_t slash = key.find('/');
    std::size_t index = 0;
    const auto [end, error] =
        std::from_chars(key.data(), key.data() + (slash == std::string::npos ? 0 : slash), index);
    if (slash == std::string::npos || error != std::errc() || end != key.data() + slash ||
        index >= slots_.size()) {
        log_.write("device list: no such device " + key);
        return;
    }
    connectIndex(index, key.substr(slash + 1));
}

bool CompositeBridge::connect(DeviceSource& source, const std::string& id) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].source != &source) continue;
        connectIndex(i, id);
        return true;
    }
    return false;
}

void CompositeBridge::tell(std::size_t index, DeviceRole role) {
    slots_[index].source->bridge().setISConnectHeartWear(role == DeviceRole::Strap ? "1" : "0");
}

void CompositeBridge::connectIndex(std::size_t index, const std::string& id) {
    const DeviceRole wanted = role();
    // One device a role: the one connected now goes first, and says so to the app.
    if (holderIndex(wanted)) disconnectDevice();
    tell(index, wanted);
    slots_[index].pending = wanted;
    slots_[index].source->connectEntry(id);
}

void CompositeBridge::disconnectDevice() {
    const DeviceRole wanted = role();
    const auto index = holderIndex(wanted);
    if (!index) return;
    tell(*index, wanted);
    // A source raises its disconnecting event before this returns; the holder is cleared
    // here as well, in case the link was already gone and no event comes.
    slots_[*index].source->bridge().disconnectDevice();
    holderIndex(wanted).reset();
}

void CompositeBridge::connected(std::size_t index) {
    Slot& slot = slots_[index];
    const DeviceRole gained = slot.pending.value_or(role());
    slot.pending.reset();
    holderIndex(gained) = index;
    if (handlers().connecting) handlers().connecting();
}

void CompositeBridge::disconnected(std::size_t index) {
    auto& console = holderIndex(DeviceRole::Console);
    auto& strap = holderIndex(DeviceRole::Strap);
    const bool holdsConsole = console == index;
    const bool holdsStrap = strap == index;
    if (!holdsConsole && !holdsStrap && !slots_[index].pending) return;
    slots_[index].pending.reset();
    // A source that holds both roles lost the one the app last named, as the app reads it.
    if (holdsConsole && holdsStrap) {
        (wearable_ ? strap : console).reset();
    } else if (holdsConsole) {
        console.reset();
    } else if (holdsStrap) {
        strap.reset();
    }
    if (handlers().disconnecting) handlers().disconnecting();
}

DeviceSource* CompositeBridge::holder(DeviceRole role) const {
    const auto& index = holders_[static_cast<std::size_t>(role)];
    return index ? slots_[*index].source : nullptr;
}

}  // namespace pacelink::desktop
