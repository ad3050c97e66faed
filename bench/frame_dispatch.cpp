// The cost of one console data frame during a workout: validation, decoding, the reading
// hooks (trivial ones here, so the figure is the link's own share), the snapshot and the
// scheduling of the answering control frame. Target: under 5 microseconds.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/config.h"
#include "app/plugins/bluetooth.h"
#include "app/plugins/database.h"
#include "engine/headless/DiskFiles.h"
#include "engine/headless/RecordedAlerts.h"
#include "engine/headless/RecordingBridge.h"
#include "engine/headless/RecordingLog.h"
#include "engine/headless/VirtualScheduler.h"

namespace {

using namespace pacelink;

// Accepts timers and drops them, so that a run of millions of frames measures the link
// and not the growth of a timer queue.
class DiscardingScheduler : public ports::Scheduler {
public:
    std::int64_t nowMs() const override { return 0; }
    TimerId after(std::int64_t, std::function<void()> fn) override {
        benchmark::DoNotOptimize(fn);
        return ++next_;
    }
    void cancel(TimerId) override {}

private:
    TimerId next_ = 0;
};

struct Rig {
    explicit Rig(ports::Scheduler& scheduler, std::string_view device)
        : root(virtualports::makeTemporaryDirectory("pacelink-bench")),
          files({root + "/resource", root + "/documents", root + "/tmp"}),
          guard(log),
          bridge(guard),
          alerts(guard),
          database(files, log, alerts, scheduler),
          link(state, scheduler, bridge, log, database) {
        state.device = std::string(device);
        app::getShowTable(state);
        state.isStart = true;
        state.readStatus2 = [this](const std::string& bits) { sink += bits.size(); };
        state.readDistance = [this](const std::string& digits, int divisor) {
            sink += digits.size() + divisor;
        };
        state.readSpeed = [this](double speed) { state.speed = speed; };
        state.readCount = [this](int count) { state.count = count; };
        state.readRpm = [this](int rpm) { state.rpm = rpm; };
        state.readCal = [this](int cal) { state.cal = cal; };
        state.readHeartrate = [this](int heart) { state.heart = heart; };
        state.readIncline = [this](const std::string& hex) { sink += hex.size(); };
        state.readStatus = [this](const std::string& bits) { sink += bits.size(); };
        state.readResistance = [this](const std::string& hex) { sink += hex.size(); };
        state.readWatt = [this](int watt) { state.watt = watt; };
        link.install();
    }
    ~Rig() { std::filesystem::remove_all(root); }

    std::string root;
    virtualports::DiskFiles files;
    virtualports::RecordingLog log;
    ports::ErrorGuard guard;
    virtualports::RecordingBridge bridge;
    virtualports::RecordedAlerts alerts;
    plugins::Database database;
    app::AppState state;
    plugins::Bluetooth link;
    std::size_t sink = 0;
};

void BM_TreadmillDataFrame(benchmark::State& run) {
    DiscardingScheduler scheduler;
    Rig rig(scheduler, app::kDevTreadmill);
    const std::string frame = "2040008501230045780103CA";
    for (auto _ : run) {
        app::callHook(rig.state.readMessage, frame);
        benchmark::DoNotOptimize(rig.sink);
    }
}
BENCHMARK(BM_TreadmillDataFrame);

void BM_BikeDataFrame(benchmark::State& run) {
    DiscardingScheduler scheduler;
    Rig rig(scheduler, app::kDevBike);
    const std::string frame =
        "2010006001230045780105" + plugins::Bluetooth::getSumLowByte("2010006001230045780105");
    for (auto _ : run) {
        app::callHook(rig.state.readMessage, frame);
        benchmark::DoNotOptimize(rig.sink);
    }
}
BENCHMARK(BM_BikeDataFrame);

// The whole cycle on the virtual scheduler: the frame, then the control frame it causes.
void BM_TreadmillFrameAndAnswer(benchmark::State& run) {
    virtualports::RecordingLog log;
    ports::ErrorGuard guard(log);
    virtualports::VirtualScheduler scheduler(&guard);
    Rig rig(scheduler, app::kDevTreadmill);
    const std::string frame = "2040008501230045780103CA";
    for (auto _ : run) {
        app::callHook(rig.state.readMessage, frame);
        scheduler.advance(plugins::Bluetooth::kControlFrameDelayMs);
        rig.bridge.sent.clear();
    }
}
BENCHMARK(BM_TreadmillFrameAndAnswer);

}  // namespace
