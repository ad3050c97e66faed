// Painting the app's screens as the desktop window does, at 1140 by 640 into a picture of
// the window's format (target: under 4 ms a frame for the workout screen). The screens are
// built by the headless driver; "running" frames let a quick start run 33 ms of virtual
// time before each paint, so the clock and the readings change as they do on screen. The
// repaint check (the tree's signature, taken each time the event loop goes idle) is
// measured too.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/canvas/Letterbox.h"
#include "desktop/canvas/TreePainter.h"
#include "desktop/canvas/TreeSignature.h"
#include "engine/headless/RecordingLog.h"
#include "headless/Driver.h"

namespace {

using namespace pacelink;

constexpr int kWidth = 1140;
constexpr int kHeight = 640;

struct Screen {
    explicit Screen(const std::string& script, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"--resources", PACELINK_RESOURCES_DIR};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string problem;
        driver = std::make_unique<driver::Driver>(*driver::parseOptions(args, problem), out);
        run(script);
    }

    void run(const std::string& script) {
        std::istringstream in(script);
        driver->runAll(in);
    }

    void paint() {
        QPainter target(&image);
        const QRectF area(0, 0, kWidth, kHeight);
        display::Stage& stage = driver->app().stage;
        painter.paint(target, stage.root(),
                      desktop::Letterbox::fit(stage.contentWidth(), stage.contentHeight(), kWidth, kHeight),
                      area, area, 1);
    }

    std::ostringstream out;
    std::unique_ptr<driver::Driver> driver;
    virtualports::RecordingLog log;
    desktop::TreePainter painter{PACELINK_RESOURCES_DIR, log};
    // The format of the window's backing store.
    QImage image{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
};

const char* const kQuickRunning =
    "advance 3400\nconnect\nadvance 3500\ntap quick\nadvance 1500\ntap startBtn\nadvance 6000\n";

void BM_PaintMenu(benchmark::State& state) {
    Screen screen("advance 4500\n");
    for (auto _ : state) screen.paint();
}
BENCHMARK(BM_PaintMenu)->Unit(benchmark::kMillisecond);

void BM_PaintWorkoutScreen(benchmark::State& state) {
    Screen screen(kQuickRunning, {"--console", "sim:treadmill"});
    if (screen.driver->app().scenes.currentName() != "quick") {
        state.SkipWithError("the quick start is not shown");
        return;
    }
    for (auto _ : state) screen.paint();
}
BENCHMARK(BM_PaintWorkoutScreen)->Unit(benchmark::kMillisecond);

void BM_PaintWorkoutScreenRunning(benchmark::State& state) {
    Screen screen(kQuickRunning, {"--console", "sim:treadmill"});
    for (auto _ : state) {
        state.PauseTiming();
        screen.run("advance 33\n");
        state.ResumeTiming();
        screen.paint();
    }
}
BENCHMARK(BM_PaintWorkoutScreenRunning)->Unit(benchmark::kMillisecond);

void BM_RepaintCheckOnTheWorkoutScreen(benchmark::State& state) {
    Screen screen(kQuickRunning, {"--console", "sim:treadmill"});
    for (auto _ : state) benchmark::DoNotOptimize(desktop::treeSignature(screen.driver->app().stage.root()));
}
BENCHMARK(BM_RepaintCheckOnTheWorkoutScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
