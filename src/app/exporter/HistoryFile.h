#pragma once
// A store's workout history read from outside the app: the records, their users and the
// current user of a "data.db", opened read-only.
//
// Contract:
// - Nothing is ever written into the file or moved. When no write-ahead log lies beside
//   it, no app has it open, so it is read as a file that nothing changes, which makes
//   SQLite leave no companion file behind. With a log there (an app has it open, or ended
//   without closing it) it is read through the log, as SQLite always reads such a file, so
//   the newest records are seen; SQLite may then add its shared-memory file beside the log.
// - A missing file, one that is not SQLite, and one without the history table of this app
//   give nothing from `open`, with a one-line reason. Reads after that never throw: a
//   failed read gives nothing, or an empty list, with SQLite's message in the problem.
// - The connection is the caller's for the life of the object, on one thread.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/plugins/database.h"

namespace pacelink::exporter {

// Whether writing `out` would replace the store at `store` or one of the files SQLite keeps
// beside it, so that an export never overwrites the history it was read from.
bool replacesTheStore(const std::filesystem::path& out, const std::filesystem::path& store);

// Whether a write-ahead log ("data.db-wal") lies beside the file; the caller looks.
enum class WriteAheadLog { Absent, Present };

class HistoryFile {
public:
    // Opens the store at `path`, or gives nothing with the reason in `problem`.
    static std::unique_ptr<HistoryFile> open(const std::string& path, WriteAheadLog log,
                                             std::string& problem);
    ~HistoryFile();
    HistoryFile(const HistoryFile&) = delete;
    HistoryFile& operator=(const HistoryFile&) = delete;

    // The record with that id, or nothing (with `problem` set only when the read failed).
    std::optional<plugins::HistoryRow> record(std::int64_t id, std::string& problem);
    // The records of one user, or of every user, highest id first as the app lists them.
    std::vector<plugins::HistoryRow> records(std::optional<std::int64_t> userId, std::string& problem);
    // The current user of the settings row, when the store has one.
    std::optional<std::int64_t> currentUserId();
    // Each user's nickname by id; empty when the store has no user table.
    std::map<std::int64_t, std::string> nicknames();

private:
    explicit HistoryFile(sqlite3* db) : db_(db) {}

    sqlite3* db_;
};

}  // namespace pacelink::exporter
