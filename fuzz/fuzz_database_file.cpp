// The local store, opened on an arbitrary data.db: a damaged or foreign database, or no
// database at all. The store is opened, read the way the screens read it, written once and
// closed. Nothing may throw or crash, a file that is moved aside as unreadable must be
// kept byte for byte, with one alert telling the user, and a store opened read-only must
// stay as it was. Run with -max_len=65536: SQLite
// reads small files quickly, and page-level damage shows in a few pages already.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzSupport.h"
#include "app/plugins/database.h"
#include "engine/headless/DiskFiles.h"
#include "engine/headless/RecordedAlerts.h"
#include "engine/headless/RecordingLog.h"
#include "engine/headless/VirtualScheduler.h"

namespace pacelink::fuzz {
namespace {

using plugins::Database;

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "fuzz: the store broke its contract: %s\n", what.c_str());
    std::abort();
}

bool writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the screens read: the settings and current user at start, the profiles, a user
// program, a history range, the routes, and the driver's dumps of every table.
void readLikeTheScreens(Database& database) {
    const std::optional<plugins::SettingRow> setting = database.getSetting();
    const std::optional<plugins::UserRow> user = database.getCurrentUser();
    database.users();
    database.getCustom(1, setting ? setting->isMetric : 1);
    database.historyInRange(user ? user->id : 1, "1970-01-01 00:00:00", "9999-12-31 23:59:59");
    database.getHistory(1);
    database.mapRoads();
    database.mapRoadsByBaidu("1");
    database.getMapRoad(1);
    for (const std::string_view table : Database::kTableNames) {
        database.dumpTable(table).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
}

plugins::HistoryRow aWorkout() {
    plugins::HistoryRow row;
    row.unitType = "1";
    row.programeName = "quick";
    row.distance = "1.25";
    row.time = "600";
    row.calories = "42";
    row.speed = "7.5";
    row.device = "DEV_Treadmill";
    row.savetime = "2026-01-01 12:00:00";
    row.currentUserId = "1";
    return row;
}

}  // namespace
}  // namespace pacelink::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pacelink::fuzz::preferMemoryForTemporaryFolders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pacelink;
    using namespace pacelink::fuzz;
    const std::string_view input = asText(data, size);
    TemporaryTree tree("pacelink-fuzz-db");
    virtualports::DiskFiles files(tree.directories());
    const std::string path = files.directories().documents + "/" + std::string(Database::kFileName);
    if (!writeFile(path, input)) broken("the input could not be written as data.db");

    virtualports::RecordingLog log;
    ports::ErrorGuard guard(log);
    virtualports::RecordedAlerts alerts(guard);
    virtualports::VirtualScheduler scheduler(&guard);
    Database::Access access = Database::Access::None;
    {
        Database database(files, log, alerts, scheduler);
        database.open();
        access = database.access();
        readLikeTheScreens(database);
        database.insertHistory(aWorkout());
        database.close();
    }

    const std::string aside = path + ".corrupt-1";
    if (files.exists(aside)) {
        if (readFile(aside) != input) broken("the unreadable file was not kept as it was");
        if (alerts.shown.size() != 1) broken("moving the file aside showed " + std::to_string(alerts.shown.size()) +
                                             " alerts");
    } else if (access == Database::Access::ReadOnly && readFile(path) != input) {
        broken("a store opened read-only was changed");
    }
    for (const std::string& line : log.lines) abortOnUnhandledError(line);
    return 0;
}
