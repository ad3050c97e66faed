#pragma once
// The journal of the workouts under way: for each one, the history record that saving it
// at this moment would write, kept in a small SQLite file of its own beside the store
// (outside the store's schema), so that a crash or a power cut loses at most the seconds
// since its last trace line.
//
// Contract:
// - Thread: the event thread. Each call opens the file, does its work in one transaction
//   with full syncs and closes it again, so after a crash at any moment the file holds
//   either the record before the call or the one after it.
// - `begin` gives a number for a new workout that no record in the file has; `record`
//   replaces that workout's record; `forget` removes it, and the file with it when no
//   record is left.
// - `leftOver` gives the records that a previous run left behind (read once, when the
//   journal is made): they are workouts that ended without being saved.
// - A file that SQLite cannot read is logged and moved aside as "<name>.unreadable", never
//   deleted; a failed write is logged once per workout and does not stop the workout.
// - Ownership: borrows the files and the log, which must outlive it.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/plugins/database.h"
#include "engine/ports/Files.h"
#include "engine/ports/Log.h"

namespace pacelink::plugins {

class WorkoutJournal {
public:
    static constexpr const char* kFileName = "unsaved-workout.db";

    struct Entry {
        std::int64_t workout = 0;
        HistoryRow row;
    };

    // `path` is the journal file's full path; an empty path keeps no journal.
    WorkoutJournal(std::string path, ports::Files& files, ports::Log& log);

    const std::vector<Entry>& leftOver() const { return leftOver_; }
    std::int64_t begin();
    void record(std::int64_t workout, const HistoryRow& row);
    void forget(std::int64_t workout);

private:
    void readLeftOver();
    // Runs one statement in its own synced transaction, creating the file private to its
    // owner when it is not there; false with the reason, for the caller to log.
    bool change(const std::string& sql, const std::vector<SqlValue>& params, std::string& error);
    void setAside(const std::string& error);

    std::string path_;
    ports::Files& files_;
    ports::Log& log_;
    std::vector<Entry> leftOver_;
    std::int64_t lastWorkout_ = 0;
    std::set<std::int64_t> failed_;  // workouts whose failed write has been logged
};

}  // namespace pacelink::plugins
