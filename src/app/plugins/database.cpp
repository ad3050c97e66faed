#include "app/plugins/database.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <utility>

#include "engine/ports/CivilTime.h"

namespace pacelink::plugins {

namespace {

constexpr std::string_view kUserColumns =
    "id, nickname, age, sex, mhigh, mweight, imhigh, imweight, wexUserId, wexPassword";
constexpr std::string_view kSettingColumns = "id, isMetric, currentUserId, isBLE";
constexpr std::string_view kCustomColumns = "id, num, isMetric, Speeds, Inclines, Resistances";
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

constexpr const auto& kCompanions = Database::kCompanionSuffixes;
constexpr int kMaxAsideNumber = 10000;
// Left beside data.db when damage was met while the app ran, so that the next start checks
// the whole file as after an unclean exit.
constexpr std::string_view kCheckMarker = "-check";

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

MapRoadRow readMapRoad(const SqliteStatement& row) {
    return MapRoadRow{row.integer("id"), row.text("jsonData"), row.text("name"), row.text("isbaidu")};
}

bool isUnreadable(int resultCode) {
    return resultCode == SQLITE_NOTADB || resultCode == SQLITE_CORRUPT;
}

bool isInUse(int resultCode) {
    return resultCode == SQLITE_BUSY || resultCode == SQLITE_LOCKED;
}

bool isUnwritable(int resultCode) {
    return resultCode == SQLITE_READONLY || resultCode == SQLITE_CANTOPEN || resultCode == SQLITE_PERM ||
           resultCode == SQLITE_AUTH;
}

WriteProblem problemOf(int resultCode) {
    if (isInUse(resultCode)) return WriteProblem::InUse;
    if (isUnwritable(resultCode)) return WriteProblem::ReadOnly;
    return WriteProblem::Failed;
}

}  // namespace

HistoryRow readHistory(const SqliteStatement& row) {
    return HistoryRow{row.integer("id"),    row.text("unitType"), row.text("programeName"),
                      row.text("distance"), row.text("time"),     row.text("calories"),
                      row.text("speed"),    row.text("step"),     row.text("rpm"),
                      row.text("watt"),     row.text("heart"),    row.text("detail"),
                      row.text("device"),   row.text("savetime"), row.text("currentUserId")};
}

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

template <typename OnRow>
bool Database::query(const std::string& text, const std::vector<SqlValue>& params, OnRow onRow) {
    SqliteStatement statement(db_, text, params);
    for (;;) {
        const SqliteStatement::Step step = statement.step();
        if (step == SqliteStatement::Step::Done) return true;
        if (step == SqliteStatement::Step::Failed) {
            noteFailure(text, statement);
            return false;
        }
        onRow(statement);
    }
}

template <typename Body>
WriteResult Database::inTransaction(Body body) {
    // Inside an outer transaction the writes already stand or fall together.
    if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0) return body();
    if (WriteResult refused = refusal(); !refused) return refused;
    const WriteResult began = run("BEGIN IMMEDIATE");
    if (!began) return began;
    WriteResult result = body();
    // Some failures (a full disk, an I/O error) make SQLite roll the whole transaction back
    // by itself; then nothing of it was kept.
    if (sqlite3_get_autocommit(db_) != 0) {
        log_.write("database: a transaction was rolled back by SQLite");
        return result ? WriteResult{false, "the transaction was rolled back", WriteProblem::Failed} : result;
    }
    const WriteResult committed = run("COMMIT");
    if (!committed) {
        // The failed commit is what the caller hears of; a failed rollback is logged by run.
        static_cast<void>(run("ROLLBACK"));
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

Database::Database(ports::Files& files, ports::Log& log, ports::NativeAlert& alerts, ports::Scheduler& scheduler)
    : files_(files), log_(log), alerts_(alerts), scheduler_(scheduler) {}

Database::~Database() {
    close();
}

// What the header and the schema say about a file, read before anything is written.
struct Database::Schema {
    int resultCode = SQLITE_OK;
    std::string error;
    std::int64_t userVersion = 0;
    std::vector<std::string> objects;  // the names of the tables, views and triggers
};

namespace {

enum class Connection { ReadWrite, ReadOnly, Immutable };

sqlite3* connectTo(const std::string& path, Connection mode, ports::Log& log) {
    sqlite3* db = nullptr;
    const int flags = mode == Connection::ReadWrite  ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                      : mode == Connection::ReadOnly ? SQLITE_OPEN_READONLY
                                                     : SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    const std::string name = mode == Connection::Immutable ? immutableUri(path) : path;
    const int opened = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (opened != SQLITE_OK) {
        log.write(std::string("database: ") + std::filesystem::path(path).filename().string() +
                  " could not be opened: " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(opened)));
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, Database::kBusyTimeoutMs);
    // Until the file is known to be sound, closing must not write a checkpoint into it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return db;
}

// Reads the header and the schema, which is all that a clean start needs to read.
template <typename Schema>
Schema readSchema(sqlite3* db) {
    Schema schema;
    const auto failed = [&](const SqliteStatement& statement) {
        schema.resultCode = statement.resultCode();
        schema.error = statement.error();
        return schema;
    };
    SqliteStatement version(db, "PRAGMA user_version", {});
    SqliteStatement::Step step = version.step();
    if (step == SqliteStatement::Step::Failed) return failed(version);
    if (step == SqliteStatement::Step::Row) schema.userVersion = version.integer(version.columnName(0));
    SqliteStatement objects(db, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view', 'trigger')", {});
    while ((step = objects.step()) == SqliteStatement::Step::Row) schema.objects.push_back(objects.text("name"));
    if (step == SqliteStatement::Step::Failed) return failed(objects);
    return schema;
}

// The column names of one table, in table order.
std::string columnsOf(sqlite3* db, std::string_view table) {
    std::string columns;
    SqliteStatement info(db, "SELECT name FROM pragma_table_info(?)", {std::string(table)});
    while (info.step() == SqliteStatement::Step::Row) columns += (columns.empty() ? "" : ", ") + info.text("name");
    return columns;
}

// Why a store is not one that this app may write, or nothing when it is its own: the
// tables of any earlier version, with their columns exactly, and nothing else.
template <typename Schema>
std::optional<std::string> foreignReason(sqlite3* db, const Schema& schema) {
    if (schema.userVersion > Database::kSchemaVersion)
        return "data.db was written by a newer version of the app";
    if (schema.userVersion < 0) return "data.db holds data of another program";
    const std::array<std::string_view, 5> columns = {kUserColumns, kSettingColumns, kCustomColumns,
                                                     kHistoryColumnList, kMapRoadColumns};
    for (const std::string& object : schema.objects) {
        if (object == "sqlite_sequence") continue;
        const auto known = std::find(Database::kTableNames.begin(), Database::kTableNames.end(), object);
        if (known == Database::kTableNames.end() ||
            columnsOf(db, *known) != columns[static_cast<std::size_t>(known - Database::kTableNames.begin())])
            return "data.db holds data of another program";
    }
    return std::nullopt;
}

bool leftOpen(const ports::Files& files, const std::string& path) {
    return std::any_of(kCompanions.begin(), kCompanions.end(), [&](std::string_view companion) {
        if (companion == "-shm") return false;
        const std::optional<std::uint64_t> bytes = files.size(path + std::string(companion));
        return bytes && *bytes > 0;
    });
}

}  // namespace

void Database::open() {
    if (access_ != Access::None) return;
    const auto path = files_.path(std::string(kFileName), ports::BaseDir::Documents);
    if (!path) {
        log_.write("database: the documents directory has no path for data.db");
        return;
    }
    path_ = *path;
    if (openFile() == Opened::Waiting) waitForLock();
}

Database::Opened Database::openFile() {
    // A log or a journal with content is what an unclean exit leaves; SQLite replays it, and
    // the whole file is checked once before it is trusted again.
    const bool unclean = leftOpen(files_, path_) || files_.exists(path_ + std::string(kCheckMarker));
    if (std::optional<std::string> notADatabase = headerProblem()) {
        if (!moveAside(path_, *notADatabase)) return Opened::Done;
    }
    // SQLite gives a file it creates the process's default mode, and the -wal and -shm
    // files the mode of the database; a database made private first keeps all three to
    // the user.
    if (const ports::FileStatus made = files_.createPrivateFile(path_); !made.ok) {
        log_.write("database: data.db could not be created private: " + made.error);
    }
    db_ = connectTo(path_, Connection::ReadWrite, log_);
    if (db_ == nullptr) {
        tell("The workout data could not be opened, so workouts cannot be saved.");
        return Opened::Done;
    }
    const bool fileReadOnly = sqlite3_db_readonly(db_, "main") == 1;
    Schema schema = readSchema<Schema>(db_);
    if (isInUse(schema.resultCode)) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return Opened::Waiting;
    }
    if (isUnwritable(schema.resultCode) && !leftOpen(files_, path_)) {
        // A store in write-ahead mode that cannot be written, or whose folder cannot:
        // SQLite cannot make the files it reads through, and with no log to replay the
        // file alone is whole.
        sqlite3_close_v2(db_);
        db_ = connectTo(path_, Connection::Immutable, log_);
        if (db_ == nullptr) return Opened::Done;
        schema = readSchema<Schema>(db_);
        if (schema.resultCode == SQLITE_OK) {
            becomeReadOnly(foreignReason(db_, schema)
                               .value_or(fileReadOnly ? "data.db is read-only"
                                                      : "the folder of data.db cannot be written"));
            return Opened::Done;
        }
    }
    std::optional<std::string> problem;
    if (isUnreadable(schema.resultCode)) {
        problem = schema.error;
    } else if (schema.resultCode != SQLITE_OK) {
        logFailure("reading the schema", schema.error);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        tell("The workout data could not be opened, so workouts cannot be saved.");
        return Opened::Done;
    } else if (unclean) {
        problem = fullCheck();
    }
    if (files_.exists(path_ + std::string(kCheckMarker))) {
        // A marker left behind only makes the next start check the whole file once more.
        static_cast<void>(files_.remove(path_ + std::string(kCheckMarker)));
    }
    if (problem) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        if (!moveAside(path_, *problem)) return Opened::Done;
        db_ = connectTo(path_, Connection::ReadWrite, log_);
        if (db_ == nullptr) return Opened::Done;
        schema = Schema{};
    }

    if (const std::optional<std::string> foreign = foreignReason(db_, schema)) {
        // Reopened read-only, so that nothing of the app's can change the file.
        sqlite3_close_v2(db_);
        db_ = connectTo(path_, Connection::ReadOnly, log_);
        if (db_ != nullptr) becomeReadOnly(*foreign);
        return Opened::Done;
    }
    if (sqlite3_db_readonly(db_, "main") == 1) {
        becomeReadOnly("data.db is read-only");
        return Opened::Done;
    }
    if (!holdInstanceLock()) return Opened::Waiting;
    return setUp(schema.objects.empty());
}

std::optional<std::string> Database::headerProblem() {
    if (files_.size(path_).value_or(0) == 0) return std::nullopt;
    // Read as immutable, SQLite looks at the main file alone and leaves the files beside
    // it untouched, so that a file that is no database at all moves aside exactly as it
    // was found. Damage past the header is left to the reading with the log replayed.
    sqlite3* header = connectTo(path_, Connection::Immutable, log_);
    if (header == nullptr) return std::nullopt;
    const Schema schema = readSchema<Schema>(header);
    sqlite3_close_v2(header);
    if (schema.resultCode == SQLITE_NOTADB) return schema.error;
    return std::nullopt;
}

Database::Opened Database::retryOpen() {
    if (db_ == nullptr) return openFile();
    // The file was read already; only the lock stood in the way.
    if (!holdInstanceLock()) return Opened::Waiting;
    return setUp(readSchema<Schema>(db_).objects.empty());
}

Database::Opened Database::setUp(bool created) {
    configure();
    const int changesBefore = sqlite3_total_changes(db_);
    const WriteResult began = run("BEGIN IMMEDIATE");
    if (!began) {
        if (began.problem == WriteProblem::InUse) return Opened::Waiting;
        becomeReadOnly("data.db cannot be written (" + began.error + ")");
        return Opened::Done;
    }
    settingUp_ = true;
    // Tables and default rows are made in one transaction, so that two apps starting at
    // once on an empty folder never both write them.
    createTables();
    writeDefaultRows();
    checkHasUser();
    WriteResult written;
    if (created) {
        written = run("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    } else if (sqlite3_total_changes(db_) == changesBefore) {
        // Nothing needed writing; touching the header shows whether the file and its folder
        // take writes, and the rollback below leaves the file as it was.
        SqliteStatement version(db_, "PRAGMA user_version", {});
        const std::int64_t current =
            version.step() == SqliteStatement::Step::Row ? version.integer(version.columnName(0)) : 0;
        written = run("PRAGMA user_version = " + std::to_string(current));
        if (written) written = run("ROLLBACK");
    }
    if (written && sqlite3_get_autocommit(db_) == 0) written = run("COMMIT");
    settingUp_ = false;
    if (!written) {
        // The failed setup write decides what happens next; a failed rollback is logged by run.
        if (sqlite3_get_autocommit(db_) == 0) static_cast<void>(run("ROLLBACK"));
        if (written.problem == WriteProblem::InUse) return Opened::Waiting;
        // The file itself takes writes (SQLite opened it so), so what refuses is its folder,
        // where the journal and the log are made.
        becomeReadOnly(written.problem == WriteProblem::ReadOnly
                           ? "the folder of data.db cannot be written"
                           : "data.db cannot be written (" + written.error + ")");
        return Opened::Done;
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    const bool waited = access_ == Access::Waiting;
    access_ = Access::Writable;
    if (waited) {
        log_.write("database: data.db is free again");
        if (onAvailable) onAvailable();
    }
    return Opened::Done;
}

void Database::waitForLock() {
    // What can be read stays readable; nothing is written until the other program is done.
    access_ = Access::Waiting;
    if (!toldInUse_) {
        toldInUse_ = true;
        log_.write("database: data.db is in use by another program; trying again every " +
                   std::to_string(kLockRetryMs) + " ms");
        tell("The workout data is in use by another program. Nothing is saved until it is free; the app "
             "keeps trying.");
    }
    scheduler_.after(kLockRetryMs, [this, token = std::weak_ptr<int>(alive_)] {
        if (token.expired() || access_ != Access::Waiting) return;
        if (retryOpen() == Opened::Waiting) waitForLock();
    });
}

bool Database::holdInstanceLock() {
    if (instanceLock_ != nullptr) {
        // Held from an earlier attempt; a retry only needs the store itself.
        return true;
    }
    // Opening the lock file just below creates it when this could not, and logs if that fails.
    static_cast<void>(files_.createPrivateFile(path_ + ".lock"));
    sqlite3* lock = connectTo(path_ + ".lock", Connection::ReadWrite, log_);
    if (lock == nullptr) return true;
    sqlite3_busy_timeout(lock, 0);
    // A lock file with a page of its own takes the lock without writing a journal, so a
    // killed app leaves nothing to replay; SQLite drops the lock when the process ends.
    const auto exec = [&](const char* text) { return sqlite3_exec(lock, text, nullptr, nullptr, nullptr); };
    int result = files_.size(path_ + ".lock").value_or(0) == 0 ? exec("PRAGMA user_version = 1") : SQLITE_OK;
    if (result == SQLITE_OK) result = exec("BEGIN IMMEDIATE");
    if (result == SQLITE_OK) {
        instanceLock_ = lock;
        return true;
    }
    sqlite3_close_v2(lock);
    if (isInUse(result & 0xff)) return false;
    log_.write(std::string("database: data.db.lock could not be taken: ") + sqlite3_errstr(result));
    return true;
}

void Database::becomeReadOnly(const std::string& reason) {
    access_ = Access::ReadOnly;
    readOnlyReason_ = reason;
    log_.write("database: opened read-only, " + reason);
    tell("Workouts cannot be saved, because " + reason + ". The saved workouts are shown and nothing is changed.");
}

void Database::tell(const std::string& message) {
    alerts_.show(std::string(kAlertTitle), message, {"OK"}, [](int) {});
}

std::optional<std::string> Database::fullCheck() {
    log_.write("database: data.db was not closed cleanly; checking the whole file");
    std::optional<std::string> problem;
    SqliteStatement check(db_, "PRAGMA quick_check", {});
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
    return problem;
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
    // Logged by run when refused; the store still works without it, so opening goes on.
    static_cast<void>(run("PRAGMA synchronous=FULL"));
}

void Database::createTables() {
    for (const auto& [table, columns] : kDeclarations) {
        // Logged by run when refused; a missing table then fails each later write, which is reported.
        static_cast<void>(run(sql({"CREATE TABLE IF NOT EXISTS ", table, " (", columns, ")"})));
    }
}

void Database::writeDefaultRows() {
    if (count(kSettingTable) == 0) {
        // The settings row is addressed as id 1 everywhere, also when an earlier row left
        // a higher autoincrement counter behind.
        // Logged by run when refused; opening goes on, and a later read finds no row.
        static_cast<void>(
            run(sql({"INSERT INTO ", kSettingTable, " (id, isMetric, currentUserId, isBLE) VALUES (?, ?, ?, ?)"}),
                {std::int64_t{1}, std::int64_t{1}, std::int64_t{1}, std::int64_t{1}}));
    }
    if (count(kCustomTable) == 0) {
        for (std::int64_t isMetric = 1; isMetric <= 2; ++isMetric) {
            for (std::int64_t num = 1; num <= 4; ++num) {
                // Logged by run when refused; opening goes on, and a later read finds no row.
                static_cast<void>(run(sql({"INSERT INTO ", kCustomTable,
                                           " (num, isMetric, Speeds, Inclines, Resistances) VALUES (?, ?, ?, ?, ?)"}),
                                      {num, isMetric, std::string(kSeedList), std::string(kSeedList),
                                       std::string(kSeedList)}));
            }
        }
    }
}

void Database::close() {
    // Retries that are still due find the store closed and stop.
    alive_ = std::make_shared<int>(0);
    access_ = Access::None;
    settingUp_ = false;
    damaged_ = false;
    for (sqlite3** connection : {&db_, &instanceLock_}) {
        if (*connection == nullptr) continue;
        const int closed = sqlite3_close_v2(*connection);
        if (closed != SQLITE_OK) log_.write(std::string("database: closing failed: ") + sqlite3_errstr(closed));
        *connection = nullptr;
    }
}

void Database::checkHasUser() {
    // Its statements log their own failures; opening goes on without a user row.
    if (count(kUserTable) == 0) static_cast<void>(addNewUser());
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
    return write(sql({"INSERT INTO ", kUserTable,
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
    // Runs inside the adding transaction, whose insert result is what the caller hears.
    if (last) static_cast<void>(setCurrentUserId(*last));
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
    return write(sql({"UPDATE ", kUserTable,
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
    return write(
        sql({"UPDATE ", kSettingTable, " SET currentUserId = ?, isMetric = ?, isBLE = ? WHERE id = ?"}),
        {currentUserId, std::int64_t{isMetric}, std::int64_t{isBLE}, std::int64_t{1}});
}

WriteResult Database::setCurrentUserId(std::int64_t id) {
    return write(sql({"UPDATE ", kSettingTable, " SET currentUserId = ? WHERE id = ?"}), {id, std::int64_t{1}});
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
    return write(sql({"UPDATE ", kCustomTable,
                    " SET Speeds = ?, Inclines = ?, Resistances = ? WHERE num = ? AND isMetric = ?"}),
               {speeds, inclines, resistances, std::int64_t{num}, std::int64_t{isMetric}});
}

WriteResult Database::insertCustom(int num, int isMetric, const std::string& speeds,
                                   const std::string& inclines, const std::string& resistances) {
    return write(
        sql({"INSERT INTO ", kCustomTable, " (num, isMetric, Speeds, Inclines, Resistances) VALUES (?, ?, ?, ?, ?)"}),
        {std::int64_t{num}, std::int64_t{isMetric}, speeds, inclines, resistances});
}

WriteResult Database::insertHistory(const HistoryRow& row) {
    const SqlValue savetime = row.savetime.empty() ? SqlValue(nullptr) : SqlValue(row.savetime);
    return write(
        sql({"INSERT INTO ", kHistoryTable,
             " (unitType, programeName, distance, time, calories, speed, step, rpm, watt, heart, detail, "
             "device, savetime, currentUserId) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, COALESCE(?, CURRENT_TIMESTAMP), ?)"}),
        {row.unitType, row.programeName, row.distance, row.time, row.calories, row.speed, row.step, row.rpm,
         row.watt, row.heart, row.detail, row.device, savetime, row.currentUserId});
}

std::optional<HistoryRow> Database::getHistory(std::int64_t id) {
    std::optional<HistoryRow> found;
    query(sql({"SELECT ", kHistoryColumnList, " FROM ", kHistoryTable, " WHERE id = ?"}), {id},
          [&](const SqliteStatement& row) { found = readHistory(row); });
    return found;
}

std::vector<HistoryRow> Database::historyInRange(std::int64_t userId, const std::string& fromText,
                                                 const std::string& toText) {
    std::vector<HistoryRow> rows;
    query(sql({"SELECT ", kHistoryColumnList, " FROM ", kHistoryTable,
               " WHERE currentUserId = ? AND savetime BETWEEN ? AND ? ORDER BY id DESC"}),
          {std::to_string(userId), fromText, toText},
          [&](const SqliteStatement& row) { rows.push_back(readHistory(row)); });
    return rows;
}

WriteResult Database::deleteHistory(std::int64_t id) {
    return write(sql({"DELETE FROM ", kHistoryTable, " WHERE id = ?"}), {id});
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
    return write(sql({"INSERT INTO ", kMapRoadTable, " (jsonData, name, isbaidu) VALUES (?, ?, ?)"}),
               {jsonData, name, isbaidu});
}

WriteResult Database::deleteMapRoad(std::int64_t id) {
    return write(sql({"DELETE FROM ", kMapRoadTable, " WHERE id = ?"}), {id});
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
        noteFailure(text, statement);
        return {false, statement.error(), problemOf(statement.resultCode())};
    }
    return {};
}

WriteResult Database::write(const std::string& text, const std::vector<SqlValue>& params) {
    if (WriteResult refused = refusal(); !refused) return refused;
    return run(text, params);
}

WriteResult Database::refusal() const {
    if (settingUp_) return {};
    if (access_ == Access::ReadOnly) return {false, readOnlyReason_, WriteProblem::ReadOnly};
    if (access_ == Access::Waiting)
        return {false, "the workout data is in use by another program", WriteProblem::InUse};
    return {};
}

void Database::noteFailure(const std::string& text, const SqliteStatement& statement) {
    logFailure(text, statement.error());
    // Found in the middle of a run, damage is not repaired behind the user's back: the file
    // stays as it is, and the user hears of it once.
    if (!isUnreadable(statement.resultCode()) || access_ == Access::None || damaged_) return;
    damaged_ = true;
    // Nothing more is written into a damaged file, and the next start checks it whole.
    access_ = Access::ReadOnly;
    readOnlyReason_ = "data.db is damaged";
    // The user is told of the damage below; without the marker only the next start's full check is lost.
    static_cast<void>(files_.createPrivateFile(path_ + std::string(kCheckMarker)));
    log_.write("database: data.db is damaged; nothing more is written, and it is checked at the next start");
    tell("Some of the saved data is damaged and could not be read. Workouts cannot be saved until the app "
         "starts again and checks the data.");
}

void Database::logFailure(const std::string& text, const std::string& error) {
    log_.write("database: " + error + " (in: " + text + ")");
}

}  // namespace pacelink::plugins
