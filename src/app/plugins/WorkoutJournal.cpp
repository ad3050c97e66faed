/*
 * Keeps the latest record of each unfinished workout as JSON text in a SQLite table, one row per
 * workout number. The constructor reads the rows that an earlier run left and the highest number
 * among them, from which `begin` counts on. `record` and `forget` both write through `change`,
 * which opens its own connection and commits one transaction. A connection is closed before the
 * file is renamed or removed, which the inner blocks see to.
 */
#include "app/plugins/WorkoutJournal.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/plugins/SqliteStatement.h"

namespace pacelink::plugins {

namespace {

constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS workout (id INTEGER PRIMARY KEY, row TEXT NOT NULL)";

using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)>;

// The record's columns by the history table's names, so the file reads like the store.
nlohmann::json toJson(const HistoryRow& row) {
    // The keys must match those in `fromJson`, which refuses a record that lacks one of them.
    return {{"unitType", row.unitType}, {"programeName", row.programeName},
            {"distance", row.distance}, {"time", row.time},
            {"calories", row.calories}, {"speed", row.speed},
            {"step", row.step},         {"rpm", row.rpm},
            {"watt", row.watt},         {"heart", row.heart},
            {"detail", row.detail},     {"device", row.device},
            {"savetime", row.savetime}, {"currentUserId", row.currentUserId}};
}

// All or nothing: a missing field, or one that is not a string, rejects the whole record, so a
// half-filled row never reaches `leftOver_`.
std::optional<HistoryRow> fromJson(const std::string& text) {
    // With exceptions off, broken text parses to a discarded value. That is not an object, so the
    // next line catches it too.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    HistoryRow row;
    const std::pair<const char*, std::string*> fields[] = {
        {"unitType", &row.unitType}, {"programeName", &row.programeName},
        {"distance", &row.distance}, {"time", &row.time},
        {"calories", &row.calories}, {"speed", &row.speed},
        {"step", &row.step},         {"rpm", &row.rpm},
        {"watt", &row.watt},         {"heart", &row.heart},
        {"detail", &row.detail},     {"device", &row.device},
        {"savetime", &row.savetime}, {"currentUserId", &row.currentUserId}};
    for (const auto& [name, field] : fields) {
        const auto found = json.find(name);
        if (found == json.end() || !found->is_string()) return std::nullopt;
        *field = found->get<std::string>();
    }
    return row;
}

Connection connect(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Wrapped before the result is checked, because SQLite usually hands out a handle even when
    // opening fails, and that handle must be closed as well.
    Connection connection(db, &sqlite3_close_v2);
    if (opened != SQLITE_OK) {
        // The message is copied while the handle is still open. Without a handle, as when memory
        // runs out, the text comes from the result code alone.
        error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(opened);
        return Connection(nullptr, &sqlite3_close_v2);
    }
    return connection;
}

// Runs one statement that returns no rows; false with SQLite's message when it fails.
bool exec(sqlite3* db, const std::string& sql, const std::vector<SqlValue>& params, std::string& error) {
    // A failure to prepare or bind needs no test of its own, since stepping such a statement
    // reports Failed at once. The statement is finalised on return, before the caller runs its
    // next one.
    SqliteStatement statement(db, sql, params);
    if (statement.step() != SqliteStatement::Step::Failed) return true;
    error = statement.error();
    return false;
}

}  // namespace

WorkoutJournal::WorkoutJournal(std::string path, ports::Files& files, ports::Log& log)
    : path_(std::move(path)), files_(files), log_(log) {
    readLeftOver();
}

void WorkoutJournal::readLeftOver() {
    if (path_.empty() || !files_.exists(path_)) return;
    // A file made just before a crash, before anything was written to it, holds nothing.
    if (files_.size(path_).value_or(1) == 0) {
        // A size that cannot be read counts as 1, so the file is deleted here only when it is
        // known to be empty.
        static_cast<void>(files_.remove(path_));
        return;
    }
    std::string error;
    {
        // SQLite reads the file lazily, so a file that is no database usually opens without
        // complaint and fails at the first statement below.
        Connection db = connect(path_, error);
        if (!db) {
            setAside(error);
            return;
        }
        SqliteStatement rows(db.get(), "SELECT id, row FROM workout ORDER BY id", {});
        for (auto step = rows.step(); step != SqliteStatement::Step::Done; step = rows.step()) {
            if (step == SqliteStatement::Step::Failed) {
                error = rows.error();
                // A file that fails midway yields no entries, not even those already read, because
                // the whole file is about to be moved aside.
                leftOver_.clear();
                break;
            }
            const std::int64_t workout = rows.integer("id");
            // Raised before the record is parsed, so that the number of an unreadable row is not
            // given out again and its row replaced.
            lastWorkout_ = std::max(lastWorkout_, workout);
            if (auto row = fromJson(rows.text("row"))) {
                leftOver_.push_back({workout, std::move(*row)});
            } else {
                log_.write("The unsaved workout " + std::to_string(workout) + " in " + kFileName +
                           " is not a workout record; it is left in the file");
            }
        }
    }
    // Reached after the block has finalised the statement and closed the connection, so the file
    // is no longer open when it is moved.
    if (!error.empty()) setAside(error);
}

void WorkoutJournal::setAside(const std::string& error) {
    const std::string aside = path_ + ".unreadable";
    const ports::FileStatus moved = files_.rename(path_, aside);
    log_.write(std::string("The journal of unsaved workouts ") + kFileName + " cannot be read (" + error + "); " +
               (moved.ok ? "it is kept as " + std::string(kFileName) + ".unreadable"
                         : "it could not be moved aside either: " + moved.error));
}

// With rows 3 and 7 in the file the first new workout is 8; without rows it is 1. Nothing is
// written until `record`.
std::int64_t WorkoutJournal::begin() { return ++lastWorkout_; }

bool WorkoutJournal::change(const std::string& sql, const std::vector<SqlValue>& params, std::string& error) {
    // Created here because SQLite would otherwise make the file itself, with its default
    // permissions.
    if (!files_.exists(path_)) {
        if (const ports::FileStatus made = files_.createPrivateFile(path_); !made.ok) {
            error = made.error;
            return false;
        }
    }
    Connection db = connect(path_, error);
    if (!db) return false;
    // Waits up to a second for a lock held by another connection before a statement fails as busy.
    sqlite3_busy_timeout(db.get(), 1000);
    // Each change must be on the disk before the workout goes on: a crash may come next.
    if (!exec(db.get(), "PRAGMA synchronous = FULL", {}, error) || !exec(db.get(), kSchema, {}, error) ||
        !exec(db.get(), "BEGIN IMMEDIATE", {}, error)) {
        return false;
    }
    if (!exec(db.get(), sql, params, error) || !exec(db.get(), "COMMIT", {}, error)) {
        // The rollback's own message goes to a separate string, so `error` keeps the reason for
        // the first failure. SQLite may have rolled back already, and this then fails without
        // effect.
        std::string ignored;
        static_cast<void>(exec(db.get(), "ROLLBACK", {}, ignored));
        return false;
    }
    return true;
}

void WorkoutJournal::record(std::int64_t workout, const HistoryRow& row) {
    if (path_.empty()) return;
    std::string error;
    // The workout number is the primary key, so a second record for workout 8 replaces the first
    // and the file keeps one row for it.
    if (change("INSERT OR REPLACE INTO workout (id, row) VALUES (?, ?)", {workout, toJson(row).dump()}, error)) {
        return;
    }
    // Once per workout: a full disk would otherwise log every five seconds.
    if (failed_.insert(workout).second) {
        log_.write("The workout under way could not be written to " + std::string(kFileName) + ": " + error);
    }
}

void WorkoutJournal::forget(std::int64_t workout) {
    // Without a file there is nothing to remove, and `change` would create one just to delete from
    // it.
    if (path_.empty() || !files_.exists(path_)) return;
    std::string error;
    if (!change("DELETE FROM workout WHERE id = ?", {workout}, error)) {
        log_.write("The unsaved workout could not be removed from " + std::string(kFileName) + ": " + error);
        return;
    }
    // Done after the delete has been committed, so `leftOver_` does not lose an entry that the
    // file still holds.
    std::erase_if(leftOver_, [workout](const Entry& entry) { return entry.workout == workout; });
    bool empty = false;
    {
        Connection db = connect(path_, error);
        if (!db) return;
        SqliteStatement count(db.get(), "SELECT count(*) AS n FROM workout", {});
        // A count that fails leaves `empty` false and the file in place. Rows that could not be
        // parsed are counted too, so they also keep the file.
        empty = count.step() == SqliteStatement::Step::Row && count.integer("n") == 0;
    }
    if (empty) {
        if (const ports::FileStatus removed = files_.remove(path_); !removed.ok) {
            log_.write("The empty journal " + std::string(kFileName) + " could not be removed: " + removed.error);
        }
    }
}

}  // namespace pacelink::plugins
