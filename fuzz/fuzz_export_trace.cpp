// A history record of arbitrary content read for export and written as FIT and TCX.
//
// The first line of the input is the record's savetime, the second its distance, the third
// its time, the fourth its unit type and the fifth its device key; the rest is the trace. A
// record read must keep the model's promises: samples in time order within the workout,
// distances that never fall nor pass the total, and a FIT file whose header and whole-file
// CRCs check. A record refused must say why.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "app/exporter/WorkoutExport.h"

namespace pacelink::fuzz {
namespace {

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "fuzz: the export broke its contract: %s\n", what.c_str());
    std::abort();
}

// The protocol's CRC-16, computed here on its own; over data followed by its own CRC it
// gives 0.
std::uint16_t crcOf(const std::string& data) {
    std::uint16_t crc = 0;
    for (const char c : data) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

void checkModel(const exporter::WorkoutExport& w) {
    if (w.samples.empty()) broken("a workout without samples");
    double meters = 0;
    std::int64_t previous = w.startUtc;
    for (const auto& s : w.samples) {
        if (s.utcSeconds <= previous) broken("samples out of time order");
        if (s.distanceMeters < meters || s.distanceMeters > w.totalDistanceMeters)
            broken("a distance that falls");
        if (s.heartRate && (*s.heartRate <= 0 || *s.heartRate > 254)) broken("a heart rate out of range");
        previous = s.utcSeconds;
        meters = s.distanceMeters;
    }
    if (w.endUtc != w.samples.back().utcSeconds) broken("an end that is not the last sample");
    if (w.totalTimerSeconds < 0 || w.totalTimerSeconds > w.totalElapsedSeconds)
        broken("a timer beyond the workout");
}

void checkFit(const std::string& file) {
    if (file.size() < 16 || file[0] != 14 || file.compare(8, 4, ".FIT") != 0) broken("no FIT header");
    if (crcOf(file.substr(0, 14)) != 0) broken("the header's CRC does not check");
    if (crcOf(file) != 0) broken("the file's CRC does not check");
}

}  // namespace
}  // namespace pacelink::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pacelink;
    const auto lines = fuzz::splitLines(fuzz::asText(data, size));
    const auto line = [&](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
    plugins::HistoryRow row;
    row.id = 1;
    row.savetime = line(0);
    row.distance = line(1);
    row.time = line(2);
    row.unitType = line(3);
    row.device = line(4);
    for (std::size_t i = 5; i < lines.size(); ++i) row.detail += lines[i] + "\n";

    std::string problem;
    const auto workout = exporter::readWorkout(row, &problem);
    if (!workout) {
        if (problem.empty()) fuzz::broken("a record refused without a reason");
        return 0;
    }
    fuzz::checkModel(*workout);
    fuzz::checkFit(exporter::fitBytes(*workout));
    if (exporter::tcxText(*workout).empty()) fuzz::broken("an empty TCX document");
    return 0;
}
