/*
 * Runs a console and a strap as two independent connections, each with a connected flag and a
 * Lifetime that carries its timers. connectEntry goes by the id alone: it drops the earlier
 * connection of that kind, then schedules the step that sets the flag and raises the connecting
 * event. Console frames pass either way only while its flag is set, and strap beats reschedule
 * themselves until a drop. disconnectDevice instead chooses the side by the role last set.
 */
#include "desktop/bridges/SimBridge.h"

#include <cmath>
#include <numbers>

namespace pacelink::desktop {

// Adds a swing of 30 over 180 s and a ripple of 6 over 23 s to a base of 100. At 45 s the sines
// are 1 and about -0.27, which gives 128.
int simulatedHeartRate(std::int64_t elapsedMs) {
    const double t = static_cast<double>(elapsedMs) / 1000.0;
    const double slow = std::sin(2 * std::numbers::pi * t / 180.0);
    const double quick = std::sin(2 * std::numbers::pi * t / 23.0);
    return static_cast<int>(std::lround(100 + 30 * slow + 6 * quick));
}

SimBridge::SimBridge(ports::Scheduler& scheduler, ports::ErrorGuard& guard, ports::Log& log, sim::Units units)
    : DeviceBridge(guard),
      scheduler_(scheduler),
      log_(log),
      units_(units),
      consoleConnection_(scheduler),
      strapConnection_(scheduler) {}

SimBridge::~SimBridge() = default;

void SimBridge::speakString(const std::string& hex) {
    if (connected_.console) console_->receive(hex);
}

void SimBridge::startListing(EntriesListener listener) {
    std::vector<DeviceEntry> entries;
    if (isForWearable()) {
        entries.push_back({kStrapId, "Simulated heart-rate strap", "simulated, in this app"});
    } else {
        const char* units = units_ == sim::Units::Metric ? "simulated, metric" : "simulated, imperial";
        for (const sim::Kind kind : sim::kAllKinds) {
            const sim::KindTraits& named = sim::traits(kind);
            entries.push_back({std::string(named.commandName), std::string(named.displayName), units});
        }
    }
    if (listener) listener(entries);
}

void SimBridge::connectEntry(const std::string& id) {
    if (id == kStrapId) {
        dropStrap();
        strapConnection_.after(kConnectDelayMs, [this] {
            connected_.strap = true;
            strapStartMs_ = scheduler_.nowMs();
            log_.write("simulated heart-rate strap connected");
            raiseConnecting();
            strapConnection_.after(kHeartRateEveryMs, [this] { beat(); });
        });
        return;
    }
    // Parsed before anything is dropped, so an unknown id leaves the current machine connected.
    const auto kind = sim::parseKind(id);
    if (!kind) {
        log_.write("simulated machines: no machine called " + id);
        return;
    }
    dropConsole();
    console_ = std::make_unique<sim::SimulatedConsole>(scheduler_, sim::defaultConfig(*kind, units_));
    console_->onFrame = [this](const std::string& hex) {
        // The console exists during the connect delay already; its frames are held back until the
        // app has a connection.
        if (connected_.console) raiseFrame(hex);
    };
    consoleConnection_.after(kConnectDelayMs, [this, name = std::string(sim::traits(*kind).displayName)] {
        connected_.console = true;
        log_.write(name + " connected");
        raiseConnecting();
    });
}

void SimBridge::beat() {
    raiseHeartRate(std::to_string(simulatedHeartRate(scheduler_.nowMs() - strapStartMs_)));
    // The heart-rate handler may have disconnected the strap; without this check a new timer would
    // outlive the drop.
    if (!connected_.strap) return;
    strapConnection_.after(kHeartRateEveryMs, [this] { beat(); });
}

void SimBridge::disconnectDevice() {
    if (isForWearable()) {
        dropStrap();
    } else {
        dropConsole();
    }
}

void SimBridge::dropConsole() {
    // State is cleared before the event, so a handler that looks at console() finds none.
    const bool wasConnected = connected_.console;
    connected_.console = false;
    consoleConnection_.reset();
    console_.reset();
    if (wasConnected) {
        log_.write("simulated machine disconnected");
        raiseDisconnecting();
    }
}

// A drop during the 300 ms delay cancels the pending connect and raises no event.
void SimBridge::dropStrap() {
    const bool wasConnected = connected_.strap;
    connected_.strap = false;
    strapConnection_.reset();
    if (wasConnected) {
        log_.write("simulated heart-rate strap disconnected");
        raiseDisconnecting();
    }
}

}  // namespace pacelink::desktop
