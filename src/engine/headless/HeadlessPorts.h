#pragma once
// Every headless adapter wired together: one log, one error guard, one virtual scheduler
// with a pinned clock over it, and the Ports bundle that the app takes. The scripted
// driver, the tests, the fuzz targets and the benchmarks all run the app on this, so that
// they all run it the same way.
//
// Members are public: the owner sets the recording hooks (log lines, sent frames, alerts,
// requests) and drives the scheduler and the bridge. A benchmark may hand in a scheduler
// of its own, which then drives the clock, the location and the app instead of the
// virtual one. Everything lives as long as this object; the app must go first.

#include <cstdint>

#include "engine/headless/DiskFiles.h"
#include "engine/headless/HeadlessSystem.h"
#include "engine/headless/HoldingScheduler.h"
#include "engine/headless/PinnedClock.h"
#include "engine/headless/QuietDevices.h"
#include "engine/headless/RecordedAlerts.h"
#include "engine/headless/RecordedTextFields.h"
#include "engine/headless/RecordingBridge.h"
#include "engine/headless/RecordingLog.h"
#include "engine/headless/ScriptedHttp.h"
#include "engine/headless/VirtualScheduler.h"
#include "engine/ports/Ports.h"

// This folder's namespace is virtualports, so that it reads apart from the scripted `driver`.
namespace pacelink::virtualports {

struct HeadlessSetup {
    Directories directories;
    std::int64_t startEpochSeconds = 1'700'000'000;  // the wall clock at virtual time 0
    ports::TimeZone zone = ports::TimeZone::utc();
    DeviceFacts device;
    ports::Scheduler* scheduler = nullptr;  // none: the virtual scheduler below
};

class HeadlessPorts {
public:
    explicit HeadlessPorts(const HeadlessSetup& setup)
        : guard(log),
          scheduler(&guard),
          appTimers(timers(setup), guard),
          clock(timers(setup), setup.startEpochSeconds, setup.zone),
          bridge(guard),
          files(setup.directories),
          http(guard, files),
          alerts(guard),
          textFields(guard),
          webView(guard),
          location(timers(setup)),
          system(guard, setup.device),
          ports{appTimers,     clock,   log,      bridge, http,   files, alerts,
                textFields,    webView, location, audio,  system, guard} {}
    HeadlessPorts(const HeadlessPorts&) = delete;
    HeadlessPorts& operator=(const HeadlessPorts&) = delete;

    RecordingLog log;
    ports::ErrorGuard guard;
    VirtualScheduler scheduler;
    // The app's timers, which the owner holds while the app is suspended; the simulated
    // console and the clock run on the scheduler itself.
    HoldingScheduler appTimers;
    PinnedClock clock;
    RecordingBridge bridge;
    DiskFiles files;
    ScriptedHttp http;
    RecordedAlerts alerts;
    RecordedTextFields textFields;
    RecordingWebView webView;
    FixedLocation location;
    RecordingAudio audio;
    HeadlessSystem system;
    ports::Ports ports;

private:
    ports::Scheduler& timers(const HeadlessSetup& setup) {
        return setup.scheduler ? *setup.scheduler : static_cast<ports::Scheduler&>(scheduler);
    }
};

}  // namespace pacelink::virtualports
