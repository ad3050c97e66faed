// The live workout on the whole headless app: one console data frame through the link,
// every default reading handler and the display updates (target: under 20 microseconds),
// and a two-hour quick start in virtual time with the heart chart shown, fed a data frame
// every 1.5 s as a console would (target: under 3 s of CPU, at least 2,400 times faster
// than real time; the "speedup" counter is virtual seconds per CPU second).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/main.h"
#include "app/plugins/PlayDelegate.h"
#include "app/plugins/bluetooth.h"
#include "engine/headless/HeadlessPorts.h"

namespace {

using namespace pacelink;

// Virtual time that can be told to drop new timers, so that millions of frames measure
// the frame's own work and not the growth of the timer queue. It runs on the virtual
// scheduler of the rig's adapters, bound once they exist.
class SwitchableScheduler : public ports::Scheduler {
public:
    // The clock reads the time while the adapters are being made, before the binding:
    // virtual time starts at 0.
    std::int64_t nowMs() const override { return time ? time->nowMs() : 0; }
    TimerId after(std::int64_t ms, std::function<void()> fn) override {
        if (!discard) return time->after(ms, std::move(fn));
        benchmark::DoNotOptimize(fn);
        return 0;
    }
    void cancel(TimerId id) override { time->cancel(id); }

    virtualports::VirtualScheduler* time = nullptr;
    bool discard = false;
};

std::string dataFrame(int main, int distance, int cal, int heart) {
    char body[32];
    std::snprintf(body, sizeof body, "2040%04d%04d%04d%02X0103", main, distance, cal, heart);
    return body + plugins::Bluetooth::getSumLowByte(body);
}

// The whole app on the headless adapters, in a quick-start workout that has been started,
// with the heart chart shown.
struct Rig {
    Rig()
        : root(virtualports::makeTemporaryDirectory("pacelink-bench-workout")), io(setupIn(root, scheduler)) {
        scheduler.time = &io.scheduler;
        app = std::make_unique<app::App>(io.ports, app::Deployment{"http://127.0.0.1/"});
        app->start();
        advance(3400);
        io.bridge.raiseConnecting();
        advance(3000);
        io.bridge.raiseFrame("400464A0080F00005F");
        tap("quick");
        advance(1300);
        tap("startBtn");
        advance(5000);
        tap("heartButton");
    }
    ~Rig() {
        app.reset();
        std::filesystem::remove_all(root);
    }

    static virtualports::HeadlessSetup setupIn(const std::string& root, SwitchableScheduler& scheduler) {
        virtualports::HeadlessSetup setup;
        setup.directories = {
            (std::filesystem::path(__FILE__).parent_path().parent_path() / "resources").string(),
            root + "/documents", root + "/tmp"};
        setup.startEpochSeconds = 1709834700;
        setup.scheduler = &scheduler;
        return setup;
    }

    void advance(std::int64_t ms) { io.scheduler.advance(ms); }

    void tap(const std::string& name) {
        display::Object* object = app->stage.findByName(name);
        if (!object) {
            std::fprintf(stderr, "nothing to tap: %s\n", name.c_str());
            std::abort();
        }
        const display::Bounds box = object->contentBounds();
        app->stage.touch(display::TouchPhase::Began, (box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2);
        app->stage.touch(display::TouchPhase::Ended, (box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2);
    }

    void clearChart() {
        const auto chart = app->play().ui().heartChartGroup.lock();
        std::vector<display::Object*> markers;
        for (const auto& child : chart->children()) {
            if (child->name == "heartMarker") markers.push_back(child.get());
        }
        for (display::Object* marker : markers) chart->remove(marker);
    }

    // A console that sends a data frame every 1.5 s, its belt at 8.5 km/h.
    void feedEvery1500Ms() {
        ++frames;
        io.bridge.raiseFrame(dataFrame(85, frames % 10000, frames / 20 % 10000, 90 + frames % 40));
        scheduler.after(1500, [this] { feedEvery1500Ms(); });
    }

    std::string root;
    SwitchableScheduler scheduler;
    virtualports::HeadlessPorts io;
    std::unique_ptr<app::App> app;
    int frames = 0;
};

void BM_DataFrameThroughTheWorkoutScreen(benchmark::State& state) {
    Rig rig;
    const std::string frames[] = {dataFrame(85, 123, 45, 120), dataFrame(91, 124, 46, 131)};
    rig.scheduler.discard = true;
    std::size_t n = 0;
    for (auto _ : state) {
        rig.io.bridge.raiseFrame(frames[n++ & 1]);
        // Without their timers the chart markers would pile up; clear them now and then.
        if ((n & 4095) == 0) {
            state.PauseTiming();
            rig.clearChart();
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(rig.app->state.heart);
}
BENCHMARK(BM_DataFrameThroughTheWorkoutScreen);

void BM_TwoHourQuickStartWithTheHeartChart(benchmark::State& state) {
    constexpr std::int64_t kTwoHoursMs = 2 * 3600 * 1000;
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Rig>();
        rig->feedEvery1500Ms();
        state.ResumeTiming();
        rig->advance(kTwoHoursMs);
        rig->tap("back");
        rig->advance(2500);
        state.PauseTiming();
        if (rig->app->database().dumpTable("history").size() != 1) state.SkipWithError("no history row");
        rig.reset();
        state.ResumeTiming();
    }
    state.counters["speedup"] =
        benchmark::Counter(static_cast<double>(kTwoHoursMs) / 1000 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TwoHourQuickStartWithTheHeartChart)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
