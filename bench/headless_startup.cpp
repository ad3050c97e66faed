// The scripted driver as a whole process: start, read an empty script and exit. On an
// empty documents folder (which creates the store), and on stores that already hold
// 10,000 and 100,000 history rows, or 1,000 rows with hour-long traces: a clean start reads
// only the store's header and schema, so its time must not grow with the file. Each run
// on a filled store also reports `empty_ms`, the mean start on a store without rows timed
// in the same iterations, to compare with under the same load.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/headless/DiskFiles.h"

namespace {

std::string driverCommand(const std::string& documents) {
    return std::string("'") + PACELINK_HEADLESS_EXE + "' --documents '" + documents + "' < /dev/null > /dev/null";
}

bool runDriver(const std::string& documents) { return std::system(driverCommand(documents).c_str()) == 0; }

// One trace line every five seconds for `seconds`, as a workout leaves it.
std::string traceOf(int seconds) {
    std::string detail;
    for (int t = 5; t <= seconds; t += 5) detail += "12/25/2026,10:00:05,T,96,42,0,08.5,01.3,000,,M\r\n";
    return detail;
}

// A documents folder whose store holds `rows` history rows with traces of `seconds` each.
bool fillStore(const std::string& documents, int rows, int seconds) {
    if (!runDriver(documents)) return false;  // creates data.db as the app does
    sqlite3* db = nullptr;
    if (sqlite3_open((documents + "/data.db").c_str(), &db) != SQLITE_OK) return false;
    const std::string detail = traceOf(seconds);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO history (unitType, programeName, distance, time, calories, speed, step, rpm, "
                       "watt, heart, detail, device, savetime, currentUserId) VALUES ('1', 'quick', '1.3', ?, '42', "
                       "'8.5', '0', '0', '0', '96', ?, 'DEV_Treadmill', '2026-12-25 10:00:05', '1')",
                       -1, &insert, nullptr);
    for (int i = 0; i < rows; ++i) {
        sqlite3_bind_int(insert, 1, seconds);
        sqlite3_bind_text(insert, 2, detail.c_str(), static_cast<int>(detail.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    const bool committed = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    // One start and exit on the filled store, so every timed start is a clean one.
    return committed && runDriver(documents);
}

double secondsOf(const std::string& documents) {
    const auto began = std::chrono::steady_clock::now();
    runDriver(documents);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

}  // namespace

static void HeadlessStartOnEmptyFolderAndExit(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string documents = pacelink::virtualports::makeTemporaryDirectory("pacelink-bench");
        state.ResumeTiming();
        if (!runDriver(documents)) state.SkipWithError("pacelink-headless failed");
        state.PauseTiming();
        std::filesystem::remove_all(documents);
        state.ResumeTiming();
    }
}
BENCHMARK(HeadlessStartOnEmptyFolderAndExit)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: history rows, seconds of trace in each.
static void HeadlessStartOnAFilledStoreAndExit(benchmark::State& state) {
    const std::string documents = pacelink::virtualports::makeTemporaryDirectory("pacelink-bench");
    const std::string empty = pacelink::virtualports::makeTemporaryDirectory("pacelink-bench");
    if (!fillStore(documents, static_cast<int>(state.range(0)), static_cast<int>(state.range(1))) ||
        !fillStore(empty, 0, 0)) {
        state.SkipWithError("the stores could not be made");
        return;
    }
    double emptySeconds = 0;
    for (auto _ : state) {
        if (!runDriver(documents)) state.SkipWithError("pacelink-headless failed");
        state.PauseTiming();
        emptySeconds += secondsOf(empty);
        state.ResumeTiming();
    }
    state.counters["store_MB"] =
        static_cast<double>(std::filesystem::file_size(documents + "/data.db")) / (1024.0 * 1024.0);
    state.counters["empty_ms"] = benchmark::Counter(emptySeconds * 1000, benchmark::Counter::kAvgIterations);
    std::filesystem::remove_all(documents);
    std::filesystem::remove_all(empty);
}
BENCHMARK(HeadlessStartOnAFilledStoreAndExit)
    ->Args({0, 60})
    ->Args({10000, 60})
    ->Args({100000, 60})
    ->Args({1000, 3600})
    ->ArgNames({"rows", "trace_s"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
