// A flood from the console: a million data frames at one instant of virtual time, into the
// whole app in a running quick start, through the scripted driver. However many frames
// come at once, the link keeps at most one control frame on its way, so what the app holds
// must not grow with them. Target: the resident memory after the burst, and after the
// control frame that answers it has gone out, stays under 64 MB above the figure before
// the burst (the "burst_MB" and "answered_MB" counters); the case fails above that.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>

#include "app/plugins/bluetooth.h"
#include "engine/headless/DiskFiles.h"
#include "headless/Driver.h"

namespace {

using namespace pacelink;

constexpr int kBurstFrames = 1'000'000;
constexpr double kMostGrowthMb = 64;

// Swallows the driver's events: the flood is about what the app keeps, not about them.
class Discard : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A treadmill's belt at 8.5 km/h, heart 96.
std::string dataFrame(int distance) {
    char body[32];
    std::snprintf(body, sizeof body, "2040%04d%04d%04d%02X0103", 85, distance, 42, 96);
    return body + plugins::Bluetooth::getSumLowByte(body);
}

void BM_AMillionDataFramesAtOneInstant(benchmark::State& state) {
    std::string failure;  // outlives the loop, as the library keeps the text it is given
    for (auto _ : state) {
        state.PauseTiming();
        const std::string documents = virtualports::makeTemporaryDirectory("pacelink-bench-flood");
        std::string problem;
        const auto options = driver::parseOptions({"--documents", documents}, problem);
        if (!options) {
            state.SkipWithError(problem.c_str());
            return;
        }
        Discard discard;
        std::ostream events(&discard);
        auto session = std::make_unique<driver::Driver>(*options, events);
        std::istringstream toRunning(
            "advance 3400\nconnect\nadvance 3000\nframe 400464A0080F00005F\ntap quick\nadvance 1300\n"
            "tap startBtn\nadvance 5000\n");
        session->runAll(toRunning);
        const std::string frames[] = {"frame " + dataFrame(10), "frame " + dataFrame(11)};
        const double idle = residentMb();
        state.ResumeTiming();

        for (int i = 0; i < kBurstFrames; ++i) session->run(frames[i & 1]);
        state.PauseTiming();
        const double burst = residentMb() - idle;
        session->run("advance 2000");
        const double answered = residentMb() - idle;
        state.counters["idle_MB"] = idle;
        state.counters["burst_MB"] = burst;
        state.counters["answered_MB"] = answered;
        session.reset();
        std::filesystem::remove_all(documents);
        if (burst > kMostGrowthMb || answered > kMostGrowthMb) {
            failure = "the burst grew the resident memory by " + std::to_string(burst) + " MB and, answered, " +
                      std::to_string(answered) + " MB: more than 64";
            state.SkipWithError(failure.c_str());
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AMillionDataFramesAtOneInstant)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
