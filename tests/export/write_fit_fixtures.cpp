// Writes the FIT file of every machine's record into a folder, with expected.json: what the
// FIT SDK's decoder must read back from each (check_fit.mjs compares them).
//
// Usage: export_write_fit_fixtures DIR

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "MachineRecords.h"
#include "app/exporter/WorkoutExport.h"

// Exits with 2 for wrong usage and 1 at the first record that cannot be read; expected.json is
// then not written, though FIT files of earlier records may be. The folder must exist, as a file
// stream does not create one.
int main(int argc, char** argv) {
    using namespace pacelink::exporter;
    if (argc != 2) {
        std::cerr << "usage: export_write_fit_fixtures DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    nlohmann::ordered_json expected = nlohmann::ordered_json::array();
    std::int64_t id = 1;
    for (const auto& record : fixtures::kMachineRecords) {
        std::string problem;
        const auto workout = readWorkout(fixtures::historyRowOf(record, id++), &problem);
        if (!workout) {
            std::cerr << record.name << ": " << problem << "\n";
            return 1;
        }
        const std::string file = std::string(record.name) + ".fit";
        // Binary mode keeps Windows from changing newline bytes in the data. The temporary stream
        // closes at the end of the statement.
        std::ofstream(dir + "/" + file, std::ios::binary) << fitBytes(*workout);
        // Taken from the fixture table and not from the workout just read, so an error in reading
        // or exporting shows up as a difference.
        expected.push_back({{"file", file},
                            {"records", fixtures::kRecords},
                            {"firstUtcAtZero", fixtures::kFirstUtcAtZero},
                            {"lastUtcAtZero", fixtures::kLastUtcAtZero},
                            {"offsetSeconds", record.offsetSeconds},
                            {"totalMeters", record.totalMeters},
                            {"sport", record.sport},
                            {"subSport", record.subSport},
                            {"hasSpeed", record.hasSpeed},
                            {"hasPower", record.hasPower}});
    }
    std::ofstream(dir + "/expected.json") << expected.dump(2) << "\n";
    return 0;
}
