// The scripted driver as a whole process: start on an empty documents folder (which
// creates the store), read an empty script and exit.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/headless/DiskFiles.h"

static void HeadlessStartOnEmptyFolderAndExit(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string documents = pacelink::virtualports::makeTemporaryDirectory("pacelink-bench");
        const std::string command =
            std::string("'") + PACELINK_HEADLESS_EXE + "' --documents '" + documents + "' < /dev/null > /dev/null";
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("pacelink-headless failed");
        state.PauseTiming();
        std::filesystem::remove_all(documents);
        state.ResumeTiming();
    }
}
BENCHMARK(HeadlessStartOnEmptyFolderAndExit)->Unit(benchmark::kMillisecond)->UseRealTime();
