#include "app/plugins/database.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "engine/ports/CivilTime.h"

namespace pacelink::plugins {

namespace {

constexpr std::string_view kUserColumns =
    "id, nickname, age, sex, mhigh, mweight, imhigh, imweight, wexUserId, wexPassword";
constexpr std::string_view kSettingColumns = "id, isMetric, currentUserId, isBLE";
constexpr std::string_view kCustomColumns = "id, num, isMetric, Speeds, Inclines, Resistances";
constexpr std::string_view kHistoryColumns =
    "id, unitType, programeName, distance, time, calories, speed, step, rpm, watt, heart, detail, device, "
    "savetime, currentUserId";
constexpr std::string_view kMapRoadColumns = "id, jsonData, name, isbaidu";

// The column declarations that files written by every version of the app share. Only id
// and savetime are typed, so each other value keeps the storage class it was written with.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kDeclarations = {{
    {Database::kUserTable,
     "id INTEGER PRIMARY KEY AUTOINCREMENT, nickname, age, sex, mhigh, mweight, imhigh, imweight, wexUserId, "
     "wexPassword"},
    {Database::kSettingTable, "id INTEGER PRIMARY KEY AUTOINCREMENT, isMetric, currentUserId, isBLE"},
    {Database::kCustomTable,
     "id INTEGER PRIMARY KEY AUTOINCREMENT, num, isMetric, Speeds, Inclines, Resistances"},
    {Database::kHistoryTable,
     "id INTEGER PRIMARY KEY AUTOINCREMENT, unitType, programeName, distance, time, calories, speed, step, "
     "rpm, watt, heart, detail, device, savetime TIMESTAMP DEFAULT CURRENT_TIMESTAMP, currentUserId"},
    {Database::kMapRoadTable, "id INTEGER PRIMARY KEY AUTOINCREMENT, jsonData, name, isbaidu"},
}};

constexpr std::string_view kSeedList = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
constexpr std::string_view kAlertTitle = "Database";

// Files that SQLite keeps beside the database and that belong to its content.
constexpr std::array<std::string_view, 3> kCompanions = {"-wal", "-shm", "-journal"};
constexpr int kMaxAsideNumber = 10000;

std::string sql(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text += part;
    return text;
}

int toInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

UserRow readUser(const SqliteStatement& row) {
    return UserRow{row.integer("id"),
                   row.text("nickname"),
                   toInt(row.integer("age")),
                   toInt(row.integer("sex")),
                   toInt(row.integer("mhigh")),
                   toInt(row.integer("mweight")),
                   toInt(row.integer("imhigh")),
                   toInt(row.integer("imweight")),
                   row.text("wexUserId"),
                   row.text("wexPassword")};
}

SettingRow readSetting(const SqliteStatement& row) {
    return SettingRow{row.integer("id"), toInt(row.integer("isMetric")), row.integer("currentUserId"),
                      toInt(row.integer("isBLE"))};
}

CustomRow readCustom(const SqliteStatement& row) {
    return CustomRow{row.integer("id"),  toInt(row.integer("num")), toInt(row.integer("isMetric")),
                     row.text("Speeds"), row.text("Inclines"),      row.text("Resistances")};
}

HistoryRow readHistory(const SqliteStatement& row) {
    return HistoryRow{row.integer("id"),    row.text("unitType"), row.text("programeName"),
                      row.text("distance"), row.text("time"),     row.text("calories"),
                      row.text("speed"),    row.text("step"),     row.text("rpm"),
                      row.text("watt"),     row.text("heart"),    row.text("detail"),
                      row.text("device"),   row.text("savetime"), row.text("currentUserId")};
}

MapRoadRow readMapRoad(const SqliteStatement& row) {
    return MapRoadRow{row.integer("id"), row.text("jsonData"), row.text("name"), row.text("isbaidu")};
}

// A file URI that opens `path` read-only as immutable; the characters that URIs reserve in
// a path are escaped.
std::string immutableUri(const std::string& path) {
    std::string uri = "file:";
    for (const char c : path) {
        switch (c) {
            case '%':
                uri += "%25";
                break;
            case '?':
                uri += "%3f";
                break;
            case '#':
                uri += "%23";
                break;
            default:
                uri += c;
                break;
        }
    }
    return uri + "?immutable=1";
}

bool isUnreadable(int resultCode) {
    return resultCode == SQLITE_NOTADB || resultCode == SQLITE_CORRUPT;
}

}  // namespace

template <typename OnRow>
bool Database::query(const std::string& text, const std::vector<SqlValue>& params, OnRow onRow) {
    SqliteStatement statement(db_, text, params);
    for (;;) {
        const SqliteStatement::Step step = statement.step();
        if (step == SqliteStatement::Step::Done) return true;
        if (step == SqliteStatement::Step::Failed) {
            logFailure(text, statement.error());
            return false;
        }
        onRow(statement);
    }
}

template <typename Body>
WriteResult Database::inTransaction(Body body) {
    const bool began = db_ != nullptr && run("BEGIN IMMEDIATE").ok;
    WriteResult result = body();
    if (!began) return result;
    // Some failures (a full disk, an I/O error) make SQLite roll the whole transaction back
    // by itself; then nothing of it was kept.
    if (sqlite3_get_autocommit(db_) != 0) {
        log_.write("database: a transaction was rolled back by SQLite");
        return result ? WriteResult{false, "the transaction was rolled back"} : result;
    }
    const WriteResult committed = run("COMMIT");
    if (!committed) {
        run("ROLLBACK");
        return committed;
    }
    return result;
}

std::string utcDateTimeText(std::int64_t epochSeconds) {
    const ports::LocalTime utc = ports::civilFromEpoch(epochSeconds, 0);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", utc.year, utc.month, utc.day, utc.hour,
                  utc.minute, utc.second);
    return text;
}

Database::Database(ports::Files& files, ports::Log& log, ports::NativeAlert& alerts)
    : files_(files), log_(log), alerts_(alerts) {}

Database::~Database() {
    close();
}

void Database::open() {
    if (db_ != nullptr) return;
    const auto path = files_.path(std::string(kFileName), ports::BaseDir::Documents);
    if (!path) {
        log_.write("database: the documents directory has no path for data.db");
        return;
    }
    if (const std::optional<std::string> problem = findUnreadable(*path)) {
        if (!moveAside(*path, *problem)) return;
    }
    // SQLite gives a file it creates the process's default mode, and the -wal and -shm
    // files the mode of the database; a database made private first keeps all three to
    // the user.
    if (const ports::FileStatus made = files_.createPrivateFile(*path); !made.ok) {
        log_.write("database: data.db could not be created private: " + made.error);
    }
    connect(*path);
    if (db_ == nullptr) return;
    configure();
    createTables();
    writeDefaultRows();
    checkHasUser();
}

std::optional<std::string> Database::findUnreadable(const std::string& path) {
    const std::optional<std::uint64_t> bytes = files_.size(path);
    if (!files_.exists(path) || !bytes || *bytes == 0) return std::nullopt;
    // SQLite reads a file only when the first statement needs it, so a file that is not a
    // database, or a damaged one, is found by checking it before use. The check opens the
    // file as immutable: SQLite then reads the main file alone and neither replays, rewrites
    // nor deletes the -wal and -shm files beside it, which must move aside untouched.
    sqlite3* probe = nullptr;
    const int opened =
        sqlite3_open_v2(immutableUri(path).c_str(), &probe, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    std::optional<std::string> problem;
    if (opened != SQLITE_OK) {
        log_.write(std::string("database: data.db could not be checked: ") +
                   (probe != nullptr ? sqlite3_errmsg(probe) : sqlite3_errstr(opened)));
    } else {
        SqliteStatement check(probe, "PRAGMA quick_check", {});
        for (SqliteStatement::Step step = check.step(); !problem; step = check.step()) {
            if (step == SqliteStatement::Step::Done) break;
            if (step == SqliteStatement::Step::Failed) {
                if (isUnreadable(check.resultCode()))
                    problem = check.error();
                else
                    logFailure("PRAGMA quick_check", check.error());
                break;
            }
            const std::string verdict = check.text(check.columnName(0));
            if (verdict != "ok") problem = verdict;
        }
    }
    sqlite3_close(probe);
    return problem;
}

void Database::connect(const std::string& path) {
    sqlite3* db = nullptr;
    const int opened =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (opened != SQLITE_OK) {
        log_.write(std::string("database: data.db could not be opened: ") +
                   (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(opened)));
        sqlite3_close(db);
        return;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    db_ = db;
}

bool Database::moveAside(const std::string& path, const std::string& reason) {
    const auto taken = [&](const std::string& candidate) {
        if (files_.exists(candidate)) return true;
        return std::any_of(kCompanions.begin(), kCompanions.end(), [&](std::string_view companion) {
            return files_.exists(candidate + std::string(companion));
        });
    };
    std::string suffix;
    for (int number = 1; number <= kMaxAsideNumber && suffix.empty(); ++number) {
        const std::string candidate = ".corrupt-" + std::to_string(number);
        if (!taken(path + candidate)) suffix = candidate;
    }
    const std::string asideName = std::string(kFileName) + suffix;
    const std::string aside = path + suffix;

    std::string failure;
    if (suffix.empty()) {
        failure = "no free name";
    } else if (const ports::FileStatus moved = files_.rename(path, aside); !moved.ok) {
        failure = moved.error;
    } else {
        for (std::string_view companion : kCompanions) {
            const std::string from = path + std::string(companion);
            if (!files_.exists(from)) continue;
            const ports::FileStatus companionMoved = files_.rename(from, aside + std::string(companion));
            // A journal left behind would be replayed into the new store, so stop here.
            if (!companionMoved.ok && failure.empty()) failure = from + ": " + companionMoved.error;
        }
    }

    if (!failure.empty()) {
        log_.write("database: data.db is not a readable database (" + reason +
                   ") and could not be moved aside: " + failure + "; nothing will be saved");
        alerts_.show(
            std::string(kAlertTitle),
            "The saved data could not be read, and it could not be moved aside. Nothing will be saved "
            "until data.db is repaired or removed.",
            {"OK"}, [](int) {});
        return false;
    }
    log_.write("database: data.db is not a readable database (" + reason + "); moved aside as " + asideName +
               " and a new store is created");
    alerts_.show(std::string(kAlertTitle),
                 "The saved data could not be read. It was moved aside as " + asideName +
                     " and a new store was created.",
                 {"OK"}, [](int) {});
    return true;
}

void Database::configure() {
    // Committed rows must survive a crash or a power loss: write-ahead logging with a full
    // sync at every commit.
    query("PRAGMA journal_mode=WAL", {}, [&](const SqliteStatement& row) {
        const std::string mode = row.text(row.columnName(0));
        if (mode != "wal") log_.write("database: the journal mode stays " + mode);
    });
    run("PRAGMA synchronous=FULL");
}

void Database::createTables() {
    for (const auto& [table, columns] : kDeclarations) {
        run(sql({"CREATE TABLE IF NOT EXISTS ", table, " (", columns, ")"}));
    }
}

void Database::writeDefaultRows() {
    if (count(kSettingTable) == 0) {
        // The settings row is addressed as id 1 everywhere, also when an earlier row left
        // a higher autoincrement counter behind.
        run(sql({"INSERT INTO ", kSettingTable, " (id, isMetric, currentUserId, isBLE) VALUES (?, ?, ?, ?)"}),
            {std::int64_t{1}, std::int64_t{1}, std::int64_t{1}, std::int64_t{1}});
    }
    if (count(kCustomTable) == 0) {
        inTransaction([&] {
            WriteResult result;
            for (std::int64_t isMetric = 1; isMetric <= 2; ++isMetric) {
                for (std::int64_t num = 1; num <= 4; ++num) {
                    const WriteResult inserted =
                        run(sql({"INSERT INTO ", kCustomTable,
                                 " (num, isMetric, Speeds, Inclines, Resistances) VALUES (?, ?, ?, ?, ?)"}),
                            {num, isMetric, std::string(kSeedList), std::string(kSeedList),
                             std::string(kSeedList)});
                    if (!inserted && result) result = inserted;
                }
            }
            return result;
        });
    }
}

void Database::close() {
    if (db_ == nullptr) return;
    const int closed = sqlite3_close_v2(db_);
    if (closed != SQLITE_OK) log_.write(std::string("database: closing failed: ") + sqlite3_errstr(closed));
    db_ = nullptr;
}

void Database::checkHasUser() {
    if (count(kUserTable) == 0) addNewUser();
}

WriteResult Database::addNewUser() {
    return inTransaction([&] {
        const WriteResult inserted = insertUser(UserRow{0, "User", 35, 1, 170, 70, 67, 154, "", ""});
        makeLastUserCurrent();
        return inserted;
    });
}

WriteResult Database::addNewUserFromWEX(const std::string& nickname, int age, int sex, int mhigh, int mweight,
                                        int imhigh, int imweight, const std::string& wexUserId) {
    return inTransaction([&] {
        const WriteResult inserted =
            insertUser(UserRow{0, nickname, age, sex, mhigh, mweight, imhigh, imweight, wexUserId, ""});
        makeLastUserCurrent();
        return inserted;
    });
}

WriteResult Database::insertUser(const UserRow& user) {
    return run(sql({"INSERT INTO ", kUserTable,
                    " (nickname, age, sex, mhigh, mweight, imhigh, imweight, wexUserId, wexPassword) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"}),
               {user.nickname, std::int64_t{user.age}, std::int64_t{user.sex}, std::int64_t{user.mhigh},
                std::int64_t{user.mweight}, std::int64_t{user.imhigh}, std::int64_t{user.imweight},
                user.wexUserId, std::string()});
}

void Database::makeLastUserCurrent() {
    std::optional<std::int64_t> last;
    query(sql({"SELECT id FROM ", kUserTable, " ORDER BY id DESC LIMIT 1"}), {},
          [&](const SqliteStatement& row) { last = row.integer("id"); });
    if (last) setCurrentUserId(*last);
}

std::vector<UserRow> Database::users() {
    std::vector<UserRow> rows;
    query(sql({"SELECT ", kUserColumns, " FROM ", kUserTable, " ORDER BY id DESC"}), {},
          [&](const SqliteStatement& row) { rows.push_back(readUser(row)); });
    return rows;
}

std::optional<UserRow> Database::getUser(std::int64_t id) {
    std::optional<UserRow> found;
    query(sql({"SELECT ", kUserColumns, " FROM ", kUserTable, " WHERE id = ?"}), {id},
          [&](const SqliteStatement& row) { found = readUser(row); });
    return found;
}

std::optional<UserRow> Database::getCurrentUser() {
    const std::optional<SettingRow> setting = getSetting();
    if (!setting) return std::nullopt;
    return getUser(setting->currentUserId);
}

WriteResult Database::saveUser(const UserRow& user) {
    return run(sql({"UPDATE ", kUserTable,
                    " SET nickname = ?, age = ?, sex = ?, mhigh = ?, mweight = ?, imhigh = ?, imweight = ?, "
                    "wexUserId = ?, wexPassword = ? WHERE id = ?"}),
               {user.nickname, std::int64_t{user.age}, std::int64_t{user.sex}, std::int64_t{user.mhigh},
                std::int64_t{user.mweight}, std::int64_t{user.imhigh}, std::int64_t{user.imweight},
                user.wexUserId, std::string(), user.id});
}

WriteResult Database::deleteUserAndHistory(std::int64_t id) {
    return inTransaction([&] {
        WriteResult result = run(sql({"DELETE FROM ", kUserTable, " WHERE id = ?"}), {id});
        const WriteResult history =
            run(sql({"DELETE FROM ", kHistoryTable, " WHERE currentUserId = ?"}), {std::to_string(id)});
        if (result) result = history;
        return result;
    });
}

std::optional<SettingRow> Database::getSetting() {
    std::optional<SettingRow> found;
    query(sql({"SELECT ", kSettingColumns, " FROM ", kSettingTable, " ORDER BY id LIMIT 1"}), {},
          [&](const SqliteStatement& row) { found = readSetting(row); });
    return found;
}

WriteResult Database::saveSetting(std::int64_t currentUserId, int isMetric, int isBLE) {
    return run(
        sql({"UPDATE ", kSettingTable, " SET currentUserId = ?, isMetric = ?, isBLE = ? WHERE id = ?"}),
        {currentUserId, std::int64_t{isMetric}, std::int64_t{isBLE}, std::int64_t{1}});
}

WriteResult Database::setCurrentUserId(std::int64_t id) {
    return run(sql({"UPDATE ", kSettingTable, " SET currentUserId = ? WHERE id = ?"}), {id, std::int64_t{1}});
}

std::optional<CustomRow> Database::getCustom(int num, int isMetric) {
    std::optional<CustomRow> found;
    query(sql({"SELECT ", kCustomColumns, " FROM ", kCustomTable,
               " WHERE num = ? AND isMetric = ? ORDER BY id LIMIT 1"}),
          {std::int64_t{num}, std::int64_t{isMetric}},
          [&](const SqliteStatement& row) { found = readCustom(row); });
    return found;
}

WriteResult Database::saveCustom(int num, int isMetric, const std::string& speeds,
                                 const std::string& inclines, const std::string& resistances) {
    return run(sql({"UPDATE ", kCustomTable,
                    " SET Speeds = ?, Inclines = ?, Resistances = ? WHERE num = ? AND isMetric = ?"}),
               {speeds, inclines, resistances, std::int64_t{num}, std::int64_t{isMetric}});
}

WriteResult Database::insertHistory(const HistoryRow& row) {
    const SqlValue savetime = row.savetime.empty() ? SqlValue(nullptr) : SqlValue(row.savetime);
    return run(
        sql({"INSERT INTO ", kHistoryTable,
             " (unitType, programeName, distance, time, calories, speed, step, rpm, watt, heart, detail, "
             "device, savetime, currentUserId) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, COALESCE(?, CURRENT_TIMESTAMP), ?)"}),
        {row.unitType, row.programeName, row.distance, row.time, row.calories, row.speed, row.step, row.rpm,
         row.watt, row.heart, row.detail, row.device, savetime, row.currentUserId});
}

std::optional<HistoryRow> Database::getHistory(std::int64_t id) {
    std::optional<HistoryRow> found;
    query(sql({"SELECT ", kHistoryColumns, " FROM ", kHistoryTable, " WHERE id = ?"}), {id},
          [&](const SqliteStatement& row) { found = readHistory(row); });
    return found;
}

std::vector<HistoryRow> Database::historyInRange(std::int64_t userId, const std::string& fromText,
                                                 const std::string& toText) {
    std::vector<HistoryRow> rows;
    query(sql({"SELECT ", kHistoryColumns, " FROM ", kHistoryTable,
               " WHERE currentUserId = ? AND savetime BETWEEN ? AND ? ORDER BY id DESC"}),
          {std::to_string(userId), fromText, toText},
          [&](const SqliteStatement& row) { rows.push_back(readHistory(row)); });
    return rows;
}

WriteResult Database::deleteHistory(std::int64_t id) {
    return run(sql({"DELETE FROM ", kHistoryTable, " WHERE id = ?"}), {id});
}

std::vector<MapRoadRow> Database::mapRoads() {
    std::vector<MapRoadRow> rows;
    query(sql({"SELECT ", kMapRoadColumns, " FROM ", kMapRoadTable, " ORDER BY id DESC"}), {},
          [&](const SqliteStatement& row) { rows.push_back(readMapRoad(row)); });
    return rows;
}

std::vector<MapRoadRow> Database::mapRoadsByBaidu(const std::string& isbaidu) {
    std::vector<MapRoadRow> rows;
    query(sql({"SELECT ", kMapRoadColumns, " FROM ", kMapRoadTable, " WHERE isbaidu = ? ORDER BY id DESC"}),
          {isbaidu}, [&](const SqliteStatement& row) { rows.push_back(readMapRoad(row)); });
    return rows;
}

std::optional<MapRoadRow> Database::getMapRoad(std::int64_t id) {
    std::optional<MapRoadRow> found;
    query(sql({"SELECT ", kMapRoadColumns, " FROM ", kMapRoadTable, " WHERE id = ?"}), {id},
          [&](const SqliteStatement& row) { found = readMapRoad(row); });
    return found;
}

WriteResult Database::insertMapRoad(const std::string& jsonData, const std::string& name,
                                    const std::string& isbaidu) {
    return run(sql({"INSERT INTO ", kMapRoadTable, " (jsonData, name, isbaidu) VALUES (?, ?, ?)"}),
               {jsonData, name, isbaidu});
}

WriteResult Database::deleteMapRoad(std::int64_t id) {
    return run(sql({"DELETE FROM ", kMapRoadTable, " WHERE id = ?"}), {id});
}

nlohmann::ordered_json Database::dumpTable(std::string_view name) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    const auto known = std::find(kTableNames.begin(), kTableNames.end(), name);
    if (known == kTableNames.end()) {
        log_.write("database: there is no table " + std::string(name) + " to dump");
        return rows;
    }
    query(sql({"SELECT * FROM ", *known}), {}, [&](const SqliteStatement& row) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (int i = 0; i < row.columnCount(); ++i) object[row.columnName(i)] = row.value(i);
        rows.push_back(std::move(object));
    });
    return rows;
}

std::optional<std::int64_t> Database::count(std::string_view table) {
    std::optional<std::int64_t> rows;
    query(sql({"SELECT count(*) AS total FROM ", table}), {},
          [&](const SqliteStatement& row) { rows = row.integer("total"); });
    return rows;
}

WriteResult Database::run(const std::string& text, const std::vector<SqlValue>& params) {
    SqliteStatement statement(db_, text, params);
    SqliteStatement::Step step = statement.step();
    while (step == SqliteStatement::Step::Row) step = statement.step();
    if (step == SqliteStatement::Step::Failed) {
        logFailure(text, statement.error());
        return {false, statement.error()};
    }
    return {};
}

void Database::logFailure(const std::string& text, const std::string& error) {
    log_.write("database: " + error + " (in: " + text + ")");
}

}  // namespace pacelink::plugins
