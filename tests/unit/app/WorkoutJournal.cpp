// The journal of workouts under way: records survive the app that wrote them, go with the
// workout they belong to, and a file that is not a journal is moved aside, never deleted.

#include "app/plugins/WorkoutJournal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/headless/DiskFiles.h"
#include "engine/headless/RecordingLog.h"

namespace pacelink::plugins {
namespace {

namespace fs = std::filesystem;

// Rows built here differ in time alone, so comparing a whole row tells which record came back. The
// detail holds two lines ending in CR LF, which a record has to bring back unchanged.
HistoryRow workoutOf(const std::string& time) {
    HistoryRow row;
    row.unitType = "1";
    row.programeName = "quick";
    row.distance = "0.42";
    row.time = time;
    row.detail = "12/25/2026,10:00:05,T,96,4,0,08.0,00.4,000,,M\r\n12/25/2026,10:00:05,T,96,4,0,08.0,00.4,000,S,M\r\n";
    row.device = "DEV_Treadmill";
    row.savetime = "2026-12-25 10:00:05";
    row.currentUserId = "1";
    return row;
}

// Creates the file at path if there is none, then runs the statements on it. A failed ASSERT
// returns from this helper only; the calling test goes on with the failure recorded.
void sql(const std::string& path, const std::string& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

class Journal : public ::testing::Test {
protected:
    // root_ has to be declared before files_, because directories() reads it while files_ is being
    // built.
    Journal() : root_(virtualports::makeTemporaryDirectory("pacelink-journal")), files_(directories()) {}
    ~Journal() override { fs::remove_all(root_); }

    virtualports::Directories directories() const {
        return {root_ + "/resources", root_ + "/documents", root_ + "/temporary"};
    }
    // Each call builds a new journal over the same path. Opening again after the earlier one is
    // destroyed stands for the next run of the app.
    std::unique_ptr<WorkoutJournal> open() {
        return std::make_unique<WorkoutJournal>(path(), files_, log_);
    }
    std::string path() const { return root_ + "/documents/" + WorkoutJournal::kFileName; }

    std::string root_;
    virtualports::DiskFiles files_;
    virtualports::RecordingLog log_;
};

TEST_F(Journal, ARecordOutlivesItsWriterAndGoesWithItsWorkout) {
    {
        auto journal = open();
        EXPECT_TRUE(journal->leftOver().empty());
        // Opening creates no file; once workouts are recorded there is one, readable and writable
        // by its owner alone.
        EXPECT_FALSE(fs::exists(path()));
        const auto first = journal->begin();
        const auto second = journal->begin();
        journal->record(first, workoutOf("20"));
        journal->record(first, workoutOf("25"));  // replaces the one before
        journal->record(second, workoutOf("40"));
        EXPECT_EQ((fs::status(path()).permissions() & fs::perms::all),
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    auto next = open();
    ASSERT_EQ(next->leftOver().size(), 2u);
    EXPECT_EQ(next->leftOver()[0].row, workoutOf("25"));
    EXPECT_EQ(next->leftOver()[1].row, workoutOf("40"));
    // New workouts never take the number of one left over.
    const auto later = next->begin();
    EXPECT_GT(later, next->leftOver()[1].workout);
    next->record(later, workoutOf("60"));
    // forget() also shortens leftOver(), so index 0 here is the record of 25, and index 0 further
    // down is the record of 40. The file stays while a record is left and is deleted with the last
    // one.
    next->forget(next->leftOver()[0].workout);
    next->forget(later);
    EXPECT_TRUE(fs::exists(path()));
    ASSERT_EQ(next->leftOver().size(), 1u);
    next->forget(next->leftOver()[0].workout);
    EXPECT_FALSE(fs::exists(path()));
    EXPECT_TRUE(log_.lines.empty());
}

struct BadFile {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::size_t offered;
    bool movedAside;
    const char* logged;  // a part of the log line, or "" for none
};

TEST_F(Journal, AFileThatIsNoJournalIsMovedAsideAndNothingIsOffered) {
    // SQLite opens an empty file as a database without tables, so it stays in place and nothing is
    // logged, unlike another program's database that lacks the table. In the last case the table
    // is right but neither row holds a workout: both are refused and the file stays.
    const BadFile cases[] = {
        {"not a database",
         [](const std::string& p) { std::ofstream(p) << "this is not a database, it is a note to myself"; }, 0,
         true, "cannot be read"},
        {"another program's database", [](const std::string& p) { sql(p, "CREATE TABLE notes (text)"); }, 0, true,
         "no such table"},
        {"made just before a crash", [](const std::string& p) { std::ofstream{p}; }, 0, false, ""},
        {"one record that is not a workout",
         [](const std::string& p) {
             sql(p,
                 "CREATE TABLE workout (id INTEGER PRIMARY KEY, row TEXT NOT NULL);"
                 "INSERT INTO workout VALUES (3, '[1,2]');"
                 "INSERT INTO workout VALUES (4, '{\"time\":\"12\"}');");
         },
         0, false, "is not a workout record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before leaves its record of 30 in the file, so both files go before the next
        // case is made.
        log_.lines.clear();
        fs::remove(path());
        fs::remove(path() + ".unreadable");
        c.make(path());
        auto journal = open();
        EXPECT_EQ(journal->leftOver().size(), c.offered);
        EXPECT_EQ(fs::exists(path() + ".unreadable"), c.movedAside);
        if (*c.logged == '\0') {
            EXPECT_TRUE(log_.lines.empty());
        } else {
            EXPECT_TRUE(log_.contains(c.logged));
        }
        // The journal works again for the next workout.
        const auto workout = journal->begin();
        journal->record(workout, workoutOf("30"));
        EXPECT_FALSE(log_.contains("could not be written"));
    }
}

}  // namespace
}  // namespace pacelink::plugins
