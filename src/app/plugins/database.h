#pragma once
// The local store: one SQLite file, "data.db", in the documents directory, holding the user
// profiles, the settings row, the user programs, the workout history and the saved routes.
// Every statement that the app runs on the file is an operation of this module, so the
// schema and every access to it stand in one place.
//
// Contract:
// - Thread: everything runs on the event thread, on one connection; each call completes
//   before it returns. A statement waits at most kBusyTimeoutMs for a lock that another
//   process holds on the file; waits beyond that are retried on timers, never by blocking.
// - Ownership: the store borrows the four ports, which must outlive it, and owns the
//   connection, which it closes in `close` (the caller wires that to the application-exit
//   event) and at the latest when it is destroyed.
// - Failures never escape: no call throws. Every statement that fails is logged with
//   SQLite's message and changes nothing; reads then give none or an empty list, and
//   writes report it in their WriteResult. Calls after `close`, or when the file could not
//   be opened, fail the same way.
// - Opening reads the file the way SQLite itself does, with a write-ahead log replayed. A
//   clean start reads only the header and the schema; after an unclean exit (a log or a
//   journal left beside the file) the whole file is checked once. Only a file that SQLite
//   cannot read is moved aside, with its companion files, as "data.db.corrupt-N"; the
//   user is told with one native alert and a new store is started. Damage that a read
//   meets later makes the store read-only for the rest of the run and has the next start
//   check the whole file.
// - A store that another program holds locked is not waited for: the user is told once,
//   the store retries on timers, writes fail with WriteProblem::InUse meanwhile, and
//   `onAvailable` runs once it can be written. A second app on the same folder finds the
//   first one's lock and waits the same way.
// - A store that can be read but not written, one written by a newer version and one with
//   tables of another layout are opened read-only, never altered; the user is told why
//   at start, and every write fails with WriteProblem::ReadOnly.
// - Every value is bound as a parameter with the storage class that its column keeps:
//   profile, settings and user-program numbers as integers, history and route values as
//   text. The statement texts hold only fixed words and the table names below.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/plugins/SqliteStatement.h"
#include "engine/ports/Files.h"
#include "engine/ports/Log.h"
#include "engine/ports/NativeAlert.h"
#include "engine/ports/Scheduler.h"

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

// The columns of `history` in table order, as a statement lists them.
inline constexpr std::string_view kHistoryColumnList =
    "id, unitType, programeName, distance, time, calories, speed, step, rpm, watt, heart, detail, device, "
    "savetime, currentUserId";
// The history row that a statement stands on, read by column name.
HistoryRow readHistory(const SqliteStatement& row);
// A file URI that opens `path` read-only as a file that nothing changes, so that SQLite
// neither locks it nor makes a companion file beside it; the characters that URIs reserve
// in a path are escaped.
std::string immutableUri(const std::string& path);

struct MapRoadRow {
    std::int64_t id = 0;
    std::string jsonData;
    std::string name;
    std::string isbaidu;  // "1" Baidu Maps, "0" Google Maps

    bool operator==(const MapRoadRow&) const = default;
};

// Why a write did not happen: another program holds the store (worth trying again), the
// store is read-only for this run, or the statement failed.
enum class WriteProblem { None, InUse, ReadOnly, Failed };

struct [[nodiscard]] WriteResult {
    bool ok = true;
    std::string error;  // SQLite's message, or the store's reason, when not ok
    WriteProblem problem = WriteProblem::None;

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
    // Files that SQLite keeps beside the database and that belong to its content.
    static constexpr std::array<std::string_view, 3> kCompanionSuffixes = {"-wal", "-shm", "-journal"};
    static constexpr int kBusyTimeoutMs = 100;
    // How often a store that another program holds is tried again.
    static constexpr std::int64_t kLockRetryMs = 2000;
    // The user_version of the stores this app creates; a higher one is a newer app's.
    static constexpr int kSchemaVersion = 1;

    // What the app may do with the store.
    enum class Access {
        None,      // not open: nothing is read or written
        Waiting,   // another program holds it: what can be read is read, writes wait
        ReadOnly,  // rows are read, nothing is ever written in this run
        Writable,
    };

    Database(ports::Files& files, ports::Log& log, ports::NativeAlert& alerts, ports::Scheduler& scheduler);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens data.db, creating it when missing, creates the missing tables, writes the
    // default rows into empty tables and makes sure one user exists. Does nothing when the
    // store is already open.
    void open();
    void close();
    bool isOpen() const { return db_ != nullptr; }
    Access access() const { return access_; }
    // Runs when a store that was waiting for another program becomes writable: the rows it
    // could not read or write before may differ now.
    std::function<void()> onAvailable;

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
    // Adds the row of a program that a file written elsewhere lacks.
    WriteResult insertCustom(int num, int isMetric, const std::string& speeds, const std::string& inclines,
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
    struct Schema;
    enum class Opened { Done, Waiting };

    // One attempt at opening; Waiting when another program holds the store.
    Opened openFile();
    // Creates the missing tables and rows and proves that the file can be written.
    Opened setUp(bool created);
    Opened retryOpen();
    void waitForLock();
    bool holdInstanceLock();
    void becomeReadOnly(const std::string& reason);
    // Why the file's header is not a database's, or nothing when it is one.
    std::optional<std::string> headerProblem();
    // Why a file left by an unclean exit is not sound, or nothing when it is.
    std::optional<std::string> fullCheck();
    bool moveAside(const std::string& path, const std::string& reason);
    void configure();
    void createTables();
    void writeDefaultRows();
    void tell(const std::string& message);
    // A write of the app's own: refused while the store is read-only or waiting.
    WriteResult write(const std::string& sql, const std::vector<SqlValue>& params = {});
    WriteResult refusal() const;
    void noteFailure(const std::string& sql, const SqliteStatement& statement);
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
    ports::Scheduler& scheduler_;
    std::string path_;
    sqlite3* db_ = nullptr;
    // A connection that holds a write lock on "data.db.lock" for the life of the store, so
    // that a second app on the same folder knows that the store is in use.
    sqlite3* instanceLock_ = nullptr;
    Access access_ = Access::None;
    std::string readOnlyReason_;
    bool settingUp_ = false;
    bool toldInUse_ = false;
    bool damaged_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pacelink::plugins
