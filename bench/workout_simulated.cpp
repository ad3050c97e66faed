// A two-hour quick start on the simulated treadmill, the whole app in virtual time through
// the scripted driver, with the heart chart shown (target: under 3 s of CPU, at least 2,400
// times faster than real time; "speedup" is virtual seconds per CPU second).

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "headless/Driver.h"

namespace {

constexpr std::int64_t kTwoHoursMs = 2 * 3600 * 1000;

double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void TwoHourQuickStartOnTheSimulatedTreadmill(benchmark::State& state) {
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string problem;
        const auto documents = pacelink::virtualports::makeTemporaryDirectory("pacelink-bench");
        auto options = pacelink::driver::parseOptions(
            {"--documents", documents, "--console", "sim:treadmill"}, problem);
        std::ostream discard(nullptr);  // events are formatted and dropped
        pacelink::driver::Driver driver(*options, discard);
        std::istringstream setup(
            "advance 5000\ntap mbtnConnect\nalert 1\nconnect\nadvance 3500\ntap quick\nadvance 2000\n"
            "advance 1200\ntap startBtn\nadvance 5000\ntap heartButton\n");
        driver.runAll(setup);
        state.ResumeTiming();
        const double start = cpuSeconds();
        driver.run("advance " + std::to_string(kTwoHoursMs));
        driver.run("tap back");
        driver.run("advance 3000");
        cpu += cpuSeconds() - start;
        state.PauseTiming();
        std::filesystem::remove_all(documents);
        state.ResumeTiming();
    }
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
    state.counters["speedup"] = (kTwoHoursMs / 1000.0) * static_cast<double>(state.iterations()) / cpu;
}
BENCHMARK(TwoHourQuickStartOnTheSimulatedTreadmill)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
