#pragma once
// The local store: one SQLite file, "data.db", in the documents directory, holding the user
// profiles, the settings row, the user programs, the workout history and the saved routes.
// Every statement that the app runs on the file is an operation of this module, so the
// schema and every access to it stand in one place.
//
// Contract:
// - Thread: everything runs on the event thread, on one connection; each call completes
//   before it returns. A statement may wait up to kBusyTimeoutMs for a lock that another
//   process holds on the file.
// - Ownership: the store borrows the three ports, which must outlive it, and owns the
//   connection, which it closes in `close` (the caller wires that to the application-exit
//   event) and at the latest when it is destroyed.
// - Failures never escape: no call throws. Every statement that fails is logged with
//   SQLite's message and changes nothing; reads then give none or an empty list, and
//   writes report it in their WriteResult. Calls after `close`, or when the file could not
//   be opened, fail the same way.
// - A data.db that is not a readable database is never overwritten or deleted: `open`
//   moves it and its companion files aside as "data.db.corrupt-N", tells the user with
//   one native alert and starts a new store. Telling them apart reads the whole file
//   once, at `open`.
// - Every value is bound as a parameter with the storage class that its column keeps:
//   profile, settings and user-program numbers as integers, history and route values as
//   text. The statement texts hold only fixed words and the table names below.

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/plugins/SqliteStatement.h"
#include "engine/ports/Files.h"
#include "engine/ports/Log.h"
#include "engine/ports/NativeAlert.h"

namespace pacelink::plugins {

struct UserRow {
    std::int64_t id = 0;
    std::string nickname;
    int age = 0;
    int sex = 0;  // 1 male, 2 female
    int mhigh = 0;
    int mweight = 0;
    int imhigh = 0;
    int imweight = 0;
    std::string wexUserId;
    std::string wexPassword;  // read as stored; every write stores the empty text

    bool operator==(const UserRow&) const = default;
};

struct SettingRow {
    std::int64_t id = 0;
    int isMetric = 1;  // 1 metric, 2 imperial
    std::int64_t currentUserId = 0;
    int isBLE = 1;

    bool operator==(const SettingRow&) const = default;
};

struct CustomRow {
    std::int64_t id = 0;
    int num = 0;
    int isMetric = 1;
    std::string Speeds;
    std::string Inclines;
    std::string Resistances;

    bool operator==(const CustomRow&) const = default;
};

// Every value but `id` is text. An empty `savetime` on insert means "now" by the store's
// own clock; a caller with a pinned clock passes utcDateTimeText of its time instead.
struct HistoryRow {
    std::int64_t id = 0;
    std::string unitType;
    std::string programeName;
    std::string distance;
    std::string time;
    std::string calories;
    std::string speed;
    std::string step;
    std::string rpm;
    std::string watt;
    std::string heart;
    std::string detail;
    std::string device;
    std::string savetime;
    std::string currentUserId;

    bool operator==(const HistoryRow&) const = default;
};

struct MapRoadRow {
    std::int64_t id = 0;
    std::string jsonData;
    std::string name;
    std::string isbaidu;  // "1" Baidu Maps, "0" Google Maps

    bool operator==(const MapRoadRow&) const = default;
};

struct WriteResult {
    bool ok = true;
    std::string error;  // SQLite's message when not ok

    explicit operator bool() const { return ok; }
};

// SQLite's date-time text of an epoch second in UTC: "YYYY-MM-DD HH:MM:SS", zero-padded.
std::string utcDateTimeText(std::int64_t epochSeconds);

class Database {
public:
    static constexpr std::string_view kFileName = "data.db";
    static constexpr std::string_view kUserTable = "user";
    static constexpr std::string_view kSettingTable = "setting";
    static constexpr std::string_view kCustomTable = "custom";
    static constexpr std::string_view kHistoryTable = "history";
    static constexpr std::string_view kMapRoadTable = "mapRoad";
    // In the order in which `open` creates them.
    static constexpr std::array<std::string_view, 5> kTableNames = {kUserTable, kSettingTable, kCustomTable,
                                                                    kHistoryTable, kMapRoadTable};
    static constexpr int kBusyTimeoutMs = 500;

    Database(ports::Files& files, ports::Log& log, ports::NativeAlert& alerts);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens data.db, creating it when missing, creates the missing tables, writes the
    // default rows into empty tables and makes sure one user exists. Does nothing when the
    // store is already open.
    void open();
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Profiles.
    void checkHasUser();
    WriteResult addNewUser();
    WriteResult addNewUserFromWEX(const std::string& nickname, int age, int sex, int mhigh, int mweight,
                                  int imhigh, int imweight, const std::string& wexUserId);
    std::vector<UserRow> users();  // highest id first
    std::optional<UserRow> getUser(std::int64_t id);
    std::optional<UserRow> getCurrentUser();
    // Writes every column of the row with `user.id`, the empty text into wexPassword.
    WriteResult saveUser(const UserRow& user);
    // Deletes the profile and every history row whose currentUserId is its id as text.
    WriteResult deleteUserAndHistory(std::int64_t id);

    // The settings row (id 1).
    std::optional<SettingRow> getSetting();
    WriteResult saveSetting(std::int64_t currentUserId, int isMetric, int isBLE);
    WriteResult setCurrentUserId(std::int64_t id);

    // User programs, keyed by program number and unit key.
    std::optional<CustomRow> getCustom(int num, int isMetric);
    WriteResult saveCustom(int num, int isMetric, const std::string& speeds, const std::string& inclines,
                           const std::string& resistances);

    // Workout history.
    WriteResult insertHistory(const HistoryRow& row);
    std::optional<HistoryRow> getHistory(std::int64_t id);
    // The rows of one user whose savetime lies between the two texts, both included,
    // compared as text; highest id first.
    std::vector<HistoryRow> historyInRange(std::int64_t userId, const std::string& fromText,
                                           const std::string& toText);
    WriteResult deleteHistory(std::int64_t id);

    // Saved routes.
    std::vector<MapRoadRow> mapRoads();  // highest id first
    std::vector<MapRoadRow> mapRoadsByBaidu(const std::string& isbaidu);
    std::optional<MapRoadRow> getMapRoad(std::int64_t id);
    WriteResult insertMapRoad(const std::string& jsonData, const std::string& name,
                              const std::string& isbaidu);
    WriteResult deleteMapRoad(std::int64_t id);

    // Every row of one of the five tables, in id order, each an object of its columns in
    // table order with values keeping their storage class. Any other name gives an empty
    // array and a log line. Texts are passed on as stored: dump them with
    // nlohmann's error_handler_t::replace in case a foreign file holds invalid UTF-8.
    nlohmann::ordered_json dumpTable(std::string_view name);

private:
    // Why an existing file is not a readable database, or nothing when it is one.
    std::optional<std::string> findUnreadable(const std::string& path);
    void connect(const std::string& path);
    bool moveAside(const std::string& path, const std::string& reason);
    void configure();
    void createTables();
    void writeDefaultRows();
    WriteResult insertUser(const UserRow& user);
    void makeLastUserCurrent();
    std::optional<std::int64_t> count(std::string_view table);

    WriteResult run(const std::string& sql, const std::vector<SqlValue>& params = {});
    // Runs a query and calls onRow for each row; false, logged, when it fails.
    template <typename OnRow>
    bool query(const std::string& sql, const std::vector<SqlValue>& params, OnRow onRow);
    // Runs the writes in `body` in one transaction, so that a crash never leaves half of
    // them. A failing write is logged and does not undo the others.
    template <typename Body>
    WriteResult inTransaction(Body body);
    void logFailure(const std::string& sql, const std::string& error);

    ports::Files& files_;
    ports::Log& log_;
    ports::NativeAlert& alerts_;
    sqlite3* db_ = nullptr;
};

}  // namespace pacelink::plugins
