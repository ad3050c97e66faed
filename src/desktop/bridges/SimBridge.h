#pragma once
// The simulated machines of the device list: a bridge over an in-process simulated console
// (sim::SimulatedConsole) of any of the nine kinds, and a simulated heart-rate strap. A
// pick connects after a short delay, as a radio link would; from then on every frame the
// app speaks reaches the console and every answer of the console comes back as a frame.
// The strap sends a heart rate every second, rising and falling slowly.
//
// Disconnecting raises the disconnecting event before `disconnectDevice` returns; picking
// another machine while one is connected replaces it. Plain C++ on the scheduler port, so
// it runs the same on virtual time in tests. Event thread only; every event is raised
// through the error guard.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/bridges/DeviceBridge.h"
#include "desktop/bridges/DeviceSource.h"
#include "engine/ports/ErrorGuard.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/Log.h"
#include "engine/ports/Scheduler.h"
#include "sim/SimulatedConsole.h"

namespace pacelink::desktop {

class SimBridge : public DeviceBridge, public DeviceSource {
public:
    static constexpr std::int64_t kConnectDelayMs = 300;
    static constexpr std::int64_t kHeartRateEveryMs = 1000;
    static constexpr const char* kStrapId = "strap";

    SimBridge(ports::Scheduler& scheduler, ports::ErrorGuard& guard, ports::Log& log, sim::Units units);
    ~SimBridge() override;
    SimBridge(const SimBridge&) = delete;
    SimBridge& operator=(const SimBridge&) = delete;

    void speakString(const std::string& hex) override;
    void disconnectDevice() override;

    ports::Bridge& bridge() override { return *this; }
    void startListing(EntriesListener listener) override;
    void stopListing() override {}
    // A kind's command name ("treadmill", "manualbike"...) or kStrapId.
    void connectEntry(const std::string& id) override;

    // The connected console, for the scripted window's "sim" command; nothing when none.
    sim::SimulatedConsole* console() const { return connected_.console ? console_.get() : nullptr; }
    bool strapConnected() const { return connected_.strap; }

private:
    struct Connected {
        bool console = false;
        bool strap = false;
    };

    void dropConsole();
    void dropStrap();
    void beat();

    ports::Scheduler& scheduler_;
    ports::Log& log_;
    sim::Units units_;
    std::unique_ptr<sim::SimulatedConsole> console_;
    Connected connected_;
    std::int64_t strapStartMs_ = 0;
    // Reset with every connection and drop, so that a pending connect or beat of an earlier
    // one does nothing; last, so that they end before what their timers touch.
    ports::Lifetime consoleConnection_;
    ports::Lifetime strapConnection_;
};

// The heart rate the simulated strap reports after `elapsedMs` of wearing it: it breathes
// between about 64 and 136 beats a minute over a few minutes.
int simulatedHeartRate(std::int64_t elapsedMs);

}  // namespace pacelink::desktop
