/*
 * Opens a workout store read-only and serves its records, current user and nicknames over one
 * SQLite connection. `open` hands the connection to a new object only after storeProblem finds
 * nothing against it, and the destructor closes it. The layout check and the record reads build
 * their SQL with the same historyQuery, so a table that passes has the columns that later reads
 * name. Record reads report a failure through `problem`, while the user and nickname reads just
 * end without a value.
 */
#include "app/exporter/HistoryFile.h"

#include <string_view>

#include "app/plugins/SqliteStatement.h"

namespace pacelink::exporter {

namespace {

using plugins::SqliteStatement;

constexpr int kBusyTimeoutMs = 2000;

// `where` goes into the SQL as it stands, so it must start with a space and leave its values to
// `?` placeholders.
std::string historyQuery(std::string_view where) {
    return "SELECT " + std::string(plugins::kHistoryColumnList) + " FROM " +
           std::string(plugins::Database::kHistoryTable) + std::string(where) + " ORDER BY id DESC";
}

// Why the opened file is not a store of this app, or nothing when its history can be read.
std::optional<std::string> storeProblem(sqlite3* db, const std::string& path) {
    SqliteStatement tables(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?",
                           {std::string(plugins::Database::kHistoryTable)});
    // Opening a database does not yet read its content, so a file that is not SQLite first shows
    // itself here, as a Failed step.
    const SqliteStatement::Step step = tables.step();
    if (step == SqliteStatement::Step::Failed) return path + " cannot be read: " + tables.error();
    if (step != SqliteStatement::Step::Row)
        return path + " holds no workout history: it is not a Pacelink store";
    // Every column the records need must be there; the statement names them all.
    SqliteStatement columns(db, historyQuery(" WHERE 0"), {});
    // The condition 0 matches no row, so a fitting table simply ends; a missing column makes the
    // step fail.
    if (columns.step() == SqliteStatement::Step::Failed)
        return path + " has a history table of another layout: " + columns.error();
    return std::nullopt;
}

}  // namespace

std::unique_ptr<HistoryFile> HistoryFile::open(const std::string& path, WriteAheadLog log,
                                               std::string& problem) {
    sqlite3* db = nullptr;
    const bool immutable = log == WriteAheadLog::Absent;
    const std::string name = immutable ? plugins::immutableUri(path) : path;
    // The URI flag is what makes SQLite read the immutable name as a URI with parameters rather
    // than as a plain file name.
    const int flags = immutable ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI : SQLITE_OPEN_READONLY;
    const int opened = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    // A failed open usually still leaves a handle, which holds the fuller message and must be
    // closed too. The handle is null only when SQLite had no memory for it, and closing null does
    // nothing. The message is copied before the close, as it belongs to the connection.
    if (opened != SQLITE_OK) {
        problem =
            path + " cannot be opened: " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(opened));
        sqlite3_close(db);
        return nullptr;
    }
    // An app that holds the store may be writing to it; a read waits for it a moment.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Closing a connection that only reads must never write a checkpoint into the file.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (auto why = storeProblem(db, path)) {
        problem = *why;
        sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<HistoryFile>(new HistoryFile(db));
}

HistoryFile::~HistoryFile() {
    // sqlite3_close refuses while a statement is unfinished, so the methods keep their statements
    // as locals.
    sqlite3_close(db_);
}

std::optional<plugins::HistoryRow> HistoryFile::record(std::int64_t id, std::string& problem) {
    SqliteStatement statement(db_, historyQuery(" WHERE id = ?"), {id});
    const SqliteStatement::Step step = statement.step();
    if (step == SqliteStatement::Step::Failed) problem = statement.error();
    if (step != SqliteStatement::Step::Row) return std::nullopt;
    return plugins::readHistory(statement);
}

std::vector<plugins::HistoryRow> HistoryFile::records(std::optional<std::int64_t> userId,
                                                      std::string& problem) {
    // Records keep their user's id as text.
    SqliteStatement statement =
        userId ? SqliteStatement(db_, historyQuery(" WHERE currentUserId = ?"), {std::to_string(*userId)})
               : SqliteStatement(db_, historyQuery(""), {});
    std::vector<plugins::HistoryRow> rows;
    SqliteStatement::Step step;
    // The loop ends on the last row or on a failure, and the final step tells which. Rows read
    // before a failure stay in the list.
    while ((step = statement.step()) == SqliteStatement::Step::Row)
        rows.push_back(plugins::readHistory(statement));
    if (step == SqliteStatement::Step::Failed) problem = statement.error();
    return rows;
}

std::optional<std::int64_t> HistoryFile::currentUserId() {
    SqliteStatement statement(
        db_,
        "SELECT currentUserId FROM " + std::string(plugins::Database::kSettingTable) + " ORDER BY id LIMIT 1",
        {});
    // The settings row with the lowest id counts; a failed read gives nothing, just as an empty
    // table does.
    if (statement.step() != SqliteStatement::Step::Row) return std::nullopt;
    return statement.integer("currentUserId");
}

std::map<std::int64_t, std::string> HistoryFile::nicknames() {
    std::map<std::int64_t, std::string> names;
    SqliteStatement statement(db_, "SELECT id, nickname FROM " + std::string(plugins::Database::kUserTable),
                              {});
    while (statement.step() == SqliteStatement::Step::Row)
        names[statement.integer("id")] = statement.text("nickname");
    return names;
}

namespace fs = std::filesystem;

bool replacesTheStore(const fs::path& out, const fs::path& store) {
    std::error_code error;
    // For an existing `out` this compares the files themselves, so a link to the store under
    // another name is caught.
    if (fs::exists(out, error) && fs::equivalent(out, store, error)) return true;
    // An `out` that does not exist yet can only be compared by path, once links and dots in both
    // are resolved.
    const fs::path target = fs::weakly_canonical(out, error);
    const fs::path base = fs::weakly_canonical(store, error);
    if (target == base) return true;
    for (std::string_view companion : plugins::Database::kCompanionSuffixes) {
        // Suffixes follow the whole file name, as in "data.db" and "data.db-wal", and the
        // companion need not exist to be refused.
        if (target == fs::path(base.string() + std::string(companion))) return true;
    }
    return false;
}

}  // namespace pacelink::exporter
