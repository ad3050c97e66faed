// The store opened on every kind of bad data.db that a phone or a desktop can leave: what
// the user is told, what can still be read, and that the file is kept as it was or intact.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "StoreChecks.h"
#include "app/plugins/HistorySaver.h"
#include "app/plugins/database.h"
#include "engine/headless/DiskFiles.h"
#include "engine/headless/RecordedAlerts.h"
#include "engine/headless/RecordingLog.h"
#include "engine/headless/VirtualScheduler.h"
#include "engine/ports/ErrorGuard.h"

namespace pacelink::plugins {
namespace {

namespace fs = std::filesystem;

// Each workout carries a 1500-byte text, so a page of 4096 bytes holds two and 40 rows fill about
// 20 pages. That puts the middle of the file on history rows, which flipMidFile relies on.
constexpr int kSavedRows = 40;
// SQLite's default page size, which the store is expected to use. It finds the start of a page in
// flipMidFile and turns the file size into a page count for the full disk; a store with other
// pages would upset both.
constexpr int kPageSize = 4096;
// The rows before the damage are shown, and none after it.
constexpr std::size_t kSomeRows = static_cast<std::size_t>(-1);

// The tests compare alerts by their whole text and in order, so a change of wording in the app has
// to be made here too.
const std::string kMovedAside =
    "The saved data could not be read. It was moved aside as data.db.corrupt-1 and a new store was created.";
const std::string kInUse =
    "The workout data is in use by another program. Nothing is saved until it is free; the app keeps trying.";
const std::string kDamaged =
    "Some of the saved data is damaged and could not be read. Workouts cannot be saved until the app starts "
    "again and checks the data.";
const std::string kNotSaved = "The workout could not be saved.";

// The reason goes in the middle of a fixed sentence, so it carries no full stop of its own:
// "data.db is read-only" gives "Workouts cannot be saved, because data.db is read-only. The saved
// workouts are shown ...".
std::string cannotSave(const std::string& because) {
    return "Workouts cannot be saved, because " + because + ". The saved workouts are shown and nothing is changed.";
}

// Binary mode keeps each byte as it is on the disk, which the before and after comparisons need. A
// file that cannot be opened gives an empty string, as an empty file does.
std::string readPath(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

// The stream is a temporary that is flushed and closed at the end of the statement, so the bytes
// are in the file before the caller goes on. Truncating keeps an existing file's permissions.
void writePath(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Opening creates the file when there is none, as the foreign schema case needs. Closing the last
// connection also brings a write-ahead log back into data.db, so a later readPath sees the change.
void exec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) ADD_FAILURE() << sql << ": " << error;
    sqlite3_free(error);
    sqlite3_close(db);
}

// The letter and the fifth value tell rows apart: workout(0) has 600 and a run of 'a', workout(27)
// has 627 and a run of 'b'. The date is the same in all rows and lies inside the range that run()
// reads.
HistoryRow workout(int n) {
    return HistoryRow{0,   "1", "quick", "1.3", std::to_string(600 + n), "42", "7.8", "0", "0", "0", "96",
                      std::string(1500, static_cast<char>('a' + n % 26)), "DEV_Treadmill", "2024-03-07 18:05:40",
                      "1"};
}

// What one run of the app saw: the alerts, the access, the rows it could show, and whether
// its one save reached the file.
struct Outcome {
    std::vector<std::string> messages;
    // Taken right after open(), so a store that becomes writable later in the run still shows its
    // first state. It is an int so that it can pass through JSON.
    int access = 0;
    std::size_t rowsShown = 0;
    // Read through the same open store just before it is closed, after the save and the whileOpen
    // step.
    std::size_t rowsAfterSave = 0;
};

// The app's documents folder with a store as the app writes it, and one run of the store
// and the saver on it.
class StoreFolder {
public:
    StoreFolder()
        : root_(virtualports::makeTemporaryDirectory("pacelink-bad-store")),
          files_({root_ + "/resources", root_ + "/documents", root_ + "/temporary"}) {
        // Another user must be able to reach the folder for the unprivileged runs.
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        // SQLite creates its journal or log files beside data.db, so an unprivileged run needs to
        // write the folder as well as the file. Cases that test a read-only folder take this away
        // again.
        fs::permissions(documents(), fs::perms::all);
    }
    // The error_code overloads keep a failed clean-up from throwing out of the destructor. Full
    // owner rights come back first, because deleting the files needs write access to their folder.
    ~StoreFolder() {
        std::error_code ec;
        fs::permissions(documents(), fs::perms::owner_all, ec);
        fs::remove_all(root_, ec);
    }
    // A copy would share the same temporary directory, and the first of the two to be destroyed
    // would delete it under the other.
    StoreFolder(const StoreFolder&) = delete;
    StoreFolder& operator=(const StoreFolder&) = delete;

    std::string documents() const { return root_ + "/documents"; }
    std::string db() const { return documents() + "/data.db"; }

    // A store with kSavedRows workouts, closed cleanly.
    void writeStore() {
        virtualports::RecordingLog log;
        ports::ErrorGuard guard(log);
        virtualports::RecordedAlerts alerts(guard);
        virtualports::VirtualScheduler scheduler(&guard);
        Database store(files_, log, alerts, scheduler);
        store.open();
        // A failed ASSERT returns from writeStore alone; the calling test goes on with fewer rows
        // and is still reported as failed.
        for (int n = 0; n < kSavedRows; ++n) ASSERT_TRUE(store.insertHistory(workout(n)));
        store.close();
        // Others may write the file, so that in the read-only folder cases it is the folder that
        // stands in the way. With the usual mode of a new file, another user would meet a
        // read-only file first.
        fs::permissions(db(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read | fs::perms::others_write);
    }

    // One run of the app on the folder: open, read the history, save one workout, close.
    Outcome run(const std::function<void(ports::Scheduler&)>& whileOpen = {}) {
        // Everything here is built anew for each run, so two runs on one folder share only what is
        // on the disk. The store and the saver report to the same alerts, which keeps their
        // messages in the order the user would see them. The saver is declared after the store it
        // uses and is destroyed before it.
        virtualports::RecordingLog log;
        ports::ErrorGuard guard(log);
        virtualports::RecordedAlerts alerts(guard);
        virtualports::VirtualScheduler scheduler(&guard);
        Database store(files_, log, alerts, scheduler);
        HistorySaver saver(store, scheduler, alerts, log, [] { return std::string("Sorry"); });
        store.open();
        Outcome outcome;
        outcome.access = static_cast<int>(store.access());
        // The bounds compare as text and lie around any real date, so the count covers the whole
        // history of user 1.
        outcome.rowsShown = store.historyInRange(1, "0000-00-00", "9999-99-99").size();
        saver.save(workout(99));
        // run() does not advance the virtual clock itself. A test that needs the timed retries
        // does it here, after the save was asked for and before the rows are counted again.
        if (whileOpen) whileOpen(scheduler);
        outcome.rowsAfterSave = store.historyInRange(1, "0000-00-00", "9999-99-99").size();
        store.close();
        for (const auto& alert : alerts.shown) outcome.messages.push_back(alert.message);
        return outcome;
    }

    // The same run as an unprivileged user, whom file modes bind, when the test runs as root.
    Outcome runUnprivileged() {
        // File modes already bind a user who is not root, so no second process is needed.
        if (geteuid() != 0) return run();
        int pipe[2];
        if (::pipe(pipe) != 0) return {};
        const pid_t child = fork();
        if (child == 0) {
            close(pipe[0]);
            // The group goes first: after setuid the process has no right left to change it.
            const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
            nlohmann::json answer = {{"dropped", dropped}};
            if (dropped) {
                // A failure that gtest records in the child stays in the child's memory. Only what
                // is put into the answer reaches the parent.
                const Outcome outcome = run();
                answer["messages"] = outcome.messages;
                answer["access"] = outcome.access;
                answer["rowsShown"] = outcome.rowsShown;
                answer["rowsAfterSave"] = outcome.rowsAfterSave;
            }
            const std::string text = answer.dump();
            // A failed write leaves the parent with text that does not parse, which it reports as
            // a failed run.
            if (write(pipe[1], text.data(), text.size()) < 0) _exit(2);
            // Returning would let the child go on with the rest of the tests and delete the folder
            // that the parent still uses. _exit also skips exit handlers and output buffers copied
            // from the parent.
            _exit(0);
        }
        // The parent's own copy of the write end has to be closed, or read() would wait for an end
        // of file that does not come.
        close(pipe[1]);
        std::string text;
        char buffer[4096];
        // Reading to the end before waitpid means that the child cannot block on a full pipe while
        // the parent waits for it to exit.
        for (ssize_t got; (got = read(pipe[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
        close(pipe[0]);
        int status = 0;
        waitpid(child, &status, 0);
        // With exceptions off, bad text gives a discarded value. That has to be tested before
        // value(), which throws on anything but an object.
        const nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
        if (answer.is_discarded() || !answer.value("dropped", false)) {
            ADD_FAILURE() << "the unprivileged run failed: " << text;
            return {};
        }
        return Outcome{answer["messages"].get<std::vector<std::string>>(), answer["access"].get<int>(),
                       answer["rowsShown"].get<std::size_t>(), answer["rowsAfterSave"].get<std::size_t>()};
    }

    virtualports::DiskFiles& files() { return files_; }

private:
    // files_ is built from root_, and members are initialized in the order of their declaration,
    // so root_ has to stay first.
    std::string root_;
    virtualports::DiskFiles files_;
};

enum class Kept {
    ByteIdentical,     // data.db is exactly what it was
    MovedAside,        // data.db.corrupt-1 is exactly what data.db was
    Intact,            // data.db passes SQLite's integrity check
};

enum class RunAs { Owner, Unprivileged };

// One row of the table: prepare makes the bad file in a fresh folder, and the rest is what a
// single run must give. A rowsShown or rowsAfterSave of kSomeRows accepts any count below
// kSavedRows.
struct BadStore {
    const char* name;
    std::function<void(StoreFolder&)> prepare;
    std::vector<std::string> messages;
    Database::Access access;
    std::size_t rowsShown;
    std::size_t rowsAfterSave;
    Kept kept;
    // Owner runs in the test's own process. A case that depends on file modes needs Unprivileged,
    // since root may write in spite of them.
    RunAs runAs = RunAs::Owner;
};

// Inverting all bits makes sure that each byte in the range differs from before, whatever it was.
// The range is cut at the end of the file, so the size stays the same.
void flipBytes(const std::string& path, std::size_t offset, std::size_t count) {
    std::string bytes = readPath(path);
    for (std::size_t i = offset; i < offset + count && i < bytes.size(); ++i) bytes[i] = static_cast<char>(~bytes[i]);
    writePath(path, bytes);
}

// The middle of the file, on the history rows' pages.
void flipMidFile(StoreFolder& folder) {
    // Dividing and multiplying by the page size rounds down to a page start: with 25 pages, 102400
    // / 2 = 51200 becomes 49152, the start of the 13th page. The 64 bytes cover the page's b-tree
    // header, so SQLite notices the damage when it reads that page.
    const std::size_t size = fs::file_size(folder.db());
    flipBytes(folder.db(), size / 2 / kPageSize * kPageSize, 64);
}

TEST(BadStores, EachIsToldToTheUserAndTheFileIsKept) {
    using Access = Database::Access;
    // Zero bytes is the one case without a message, because SQLite takes an empty file for a new
    // database. Where the store stays open but cannot save, the message about the store comes
    // first and the saver's kNotSaved second.
    const std::vector<BadStore> cases = {
        {"a text file",
         [](StoreFolder& f) { writePath(f.db(), "Shopping list\nmilk\neggs\n"); },
         {kMovedAside}, Access::Writable, 0, 1, Kept::MovedAside},
        {"0 bytes", [](StoreFolder& f) { writePath(f.db(), ""); }, {}, Access::Writable, 0, 1, Kept::Intact},
        {"truncated to half",
         [](StoreFolder& f) {
             f.writeStore();
             // Page 1 survives, and its header still counts the pages that are gone.
             fs::resize_file(f.db(), fs::file_size(f.db()) / 2);
         },
         {kMovedAside}, Access::Writable, 0, 1, Kept::MovedAside},
        {"bytes flipped in the middle",
         [](StoreFolder& f) {
             f.writeStore();
             // The header and the schema are whole, so the store opens as writable and the damage
             // shows only when the rows are read. That is why the file stays in place during this
             // run.
             flipMidFile(f);
         },
         {kDamaged, kNotSaved}, Access::Writable, kSomeRows, kSomeRows, Kept::ByteIdentical},
        {"bytes flipped in the header",
         [](StoreFolder& f) {
             f.writeStore();
             // A database file starts with the text "SQLite format 3". Without it SQLite does not
             // take the file for a database.
             flipBytes(f.db(), 0, 8);
         },
         {kMovedAside}, Access::Writable, 0, 1, Kept::MovedAside},
        {"bytes flipped in the schema on page 1",
         [](StoreFolder& f) {
             f.writeStore();
             // The file header takes the first 100 bytes. The b-tree header of the schema table
             // follows, and without it no table can be found.
             flipBytes(f.db(), 100, 8);
         },
         {kMovedAside}, Access::Writable, 0, 1, Kept::MovedAside},
        {"a foreign schema",
         [](StoreFolder& f) { exec(f.db(), "CREATE TABLE history (a, b); INSERT INTO history VALUES (1, 2);"); },
         {cannotSave("data.db holds data of another program"), kNotSaved}, Access::ReadOnly, 0, 0,
         Kept::ByteIdentical},
        {"a table of another program beside ours",
         [](StoreFolder& f) {
             f.writeStore();
             // Our own tables are untouched, so the 40 workouts are still shown, unlike in the
             // case above where the history table itself is foreign.
             exec(f.db(), "CREATE TABLE notes (text);");
         },
         {cannotSave("data.db holds data of another program"), kNotSaved}, Access::ReadOnly, kSavedRows,
         kSavedRows, Kept::ByteIdentical},
        {"user_version 99",
         [](StoreFolder& f) {
             f.writeStore();
             // SQLite stores this number for the application and gives it no meaning, so refusing
             // it is the store's own decision.
             exec(f.db(), "PRAGMA user_version = 99;");
         },
         {cannotSave("data.db was written by a newer version of the app"), kNotSaved}, Access::ReadOnly,
         kSavedRows, kSavedRows, Kept::ByteIdentical},
        {"a read-only file",
         [](StoreFolder& f) {
             f.writeStore();
             fs::permissions(f.db(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         {cannotSave("data.db is read-only"), kNotSaved}, Access::ReadOnly, kSavedRows, kSavedRows,
         Kept::ByteIdentical, RunAs::Unprivileged},
        {"a read-only folder",
         [](StoreFolder& f) {
             f.writeStore();
             // data.db keeps its mode; what is taken away is the right of other users to create
             // the files that SQLite needs beside it for a write.
             fs::permissions(f.documents(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                fs::perms::others_read | fs::perms::others_exec);
         },
         {cannotSave("the folder of data.db cannot be written"), kNotSaved}, Access::ReadOnly, kSavedRows,
         kSavedRows, Kept::ByteIdentical, RunAs::Unprivileged},
        {"a read-only folder with an earlier rollback-journal store",
         [](StoreFolder& f) {
             f.writeStore();
             // Leaving write-ahead logging is recorded in the file, so the run meets a store that
             // can be read without a shared-memory file beside it.
             exec(f.db(), "PRAGMA journal_mode = DELETE;");
             fs::permissions(f.documents(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                fs::perms::others_read | fs::perms::others_exec);
         },
         {cannotSave("the folder of data.db cannot be written"), kNotSaved}, Access::ReadOnly, kSavedRows,
         kSavedRows, Kept::ByteIdentical, RunAs::Unprivileged},
    };
    for (const BadStore& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case also keeps the number in the moved file's name at 1.
        StoreFolder folder;
        c.prepare(folder);
        // Taken after prepare and before the run, so it holds the bad file itself and not the
        // sound store it was made from.
        const std::string before = readPath(folder.db());

        const Outcome outcome = c.runAs == RunAs::Unprivileged ? folder.runUnprivileged() : folder.run();

        EXPECT_EQ(outcome.messages, c.messages);
        EXPECT_EQ(outcome.access, static_cast<int>(c.access));
        for (const auto& [seen, expected] : {std::pair{outcome.rowsShown, c.rowsShown},
                                             std::pair{outcome.rowsAfterSave, c.rowsAfterSave}}) {
            if (expected == kSomeRows) {
                EXPECT_LT(seen, static_cast<std::size_t>(kSavedRows));
            } else {
                EXPECT_EQ(seen, expected);
            }
        }
        switch (c.kept) {
            case Kept::ByteIdentical:
                EXPECT_EQ(readPath(folder.db()), before);
                break;
            case Kept::MovedAside:
                EXPECT_EQ(readPath(folder.db() + ".corrupt-1"), before);
                // The bad file is gone from its old name, so this checks the new store that took
                // its place.
                EXPECT_EQ(testing::integrityCheck(folder.db()), "ok");
                break;
            case Kept::Intact:
                EXPECT_EQ(testing::integrityCheck(folder.db()), "ok");
                break;
        }
    }
}

TEST(BadStores, DamageMetWhileRunningIsCheckedAndMovedAsideAtTheNextStart) {
    StoreFolder folder;
    folder.writeStore();
    flipMidFile(folder);
    const std::string damaged = readPath(folder.db());
    // This run only meets the damage. The comparison with damaged further down shows that it left
    // the bytes alone.
    EXPECT_EQ(folder.run().messages, (std::vector<std::string>{kDamaged, kNotSaved}));

    const Outcome next = folder.run();

    // No kNotSaved this time: the workout goes into the new store. It is the only row there, as
    // the old ones stay in the file moved aside.
    EXPECT_EQ(next.messages, std::vector<std::string>{kMovedAside});
    EXPECT_EQ(readPath(folder.db() + ".corrupt-1"), damaged);
    EXPECT_EQ(next.rowsAfterSave, 1u);
    EXPECT_FALSE(fs::exists(folder.db() + "-check"));
}

// A max_page_count at the store's present size on every connection that SQLite opens, as a
// disk that has no room left.
int pageCap = 0;
// SQLite calls this for each connection it opens and passes no argument of the test's own, hence
// the global pageCap. The limit belongs to the connection and is not stored in the file.
int capPages(sqlite3* db, const char**, const sqlite3_api_routines*) {
    const std::string pragma = "PRAGMA max_page_count = " + std::to_string(pageCap);
    return sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr);
}

TEST(BadStores, AFullDiskLosesNoSavedRowAndSaysTheWorkoutWasNotSaved) {
    StoreFolder folder;
    folder.writeStore();
    // The cap equals the pages in use, for example 102400 / 4096 = 25. Two rows leave at most 1096
    // bytes free on a page, so one more workout needs a new page and the insert fails as full.
    pageCap = static_cast<int>(fs::file_size(folder.db()) / kPageSize);
    // Registered only after writeStore, so the 40 rows are written without the cap. The
    // registration holds for the whole process and has to be cancelled, or later tests would run
    // with it too.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(capPages));
    const Outcome outcome = folder.run();
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(capPages));

    EXPECT_EQ(outcome.messages, std::vector<std::string>{kNotSaved});
    EXPECT_EQ(outcome.rowsShown, static_cast<std::size_t>(kSavedRows));
    EXPECT_EQ(outcome.rowsAfterSave, static_cast<std::size_t>(kSavedRows));
    EXPECT_EQ(testing::integrityCheck(folder.db()), "ok");
}

// Another program holds the store; it lets go after the app has tried for a while.
struct LockedStore {
    const char* name;
    const char* journalMode;
    const char* lockSql;
    // An exclusive lock on a rollback journal shuts out readers as well, so nothing is shown. With
    // a write-ahead log, readers go on beside the writer and see all 40 rows.
    std::size_t rowsWhileHeld;
};

TEST(BadStores, ALockedStoreIsToldOnceWaitedForInTheBackgroundAndThenWritten) {
    const std::vector<LockedStore> cases = {
        {"rollback journal, exclusive lock", "DELETE", "BEGIN EXCLUSIVE", 0},
        {"write-ahead log, write lock", "WAL", "BEGIN EXCLUSIVE", kSavedRows},
    };
    for (const LockedStore& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFolder folder;
        folder.writeStore();
        // Set before the other connection opens, because a change to or from write-ahead logging
        // needs the file to itself.
        exec(folder.db(), std::string("PRAGMA journal_mode = ") + c.journalMode);
        sqlite3* other = nullptr;
        sqlite3_open(folder.db().c_str(), &other);
        ASSERT_EQ(sqlite3_exec(other, c.lockSql, nullptr, nullptr, nullptr), SQLITE_OK);
        const std::string before = readPath(folder.db());

        const Outcome outcome = folder.run([&](ports::Scheduler& scheduler) {
            auto& virtualTime = static_cast<virtualports::VirtualScheduler&>(scheduler);
            // Several retries pass while the lock is held, yet kInUse is expected once in the
            // messages: waiting on is not told again.
            virtualTime.advance(3 * Database::kLockRetryMs);
            // Nothing was written while the other program held the store.
            EXPECT_EQ(readPath(folder.db()), before);
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            // Long enough for the store to find the file free at its next retry and for the saver
            // to try again after that, even at its slow pace.
            virtualTime.advance(HistorySaver::kSlowRetryMs + Database::kLockRetryMs);
        });
        sqlite3_close(other);

        EXPECT_EQ(outcome.messages, (std::vector<std::string>{
                                        kInUse,
                                        "The workout data is in use by another program. The workout is kept and "
                                        "saved as soon as the data is free; it is lost if the app is closed before "
                                        "then.",
                                        "The workout that was kept has now been saved."}));
        EXPECT_EQ(outcome.access, static_cast<int>(Database::Access::Waiting));
        EXPECT_EQ(outcome.rowsShown, c.rowsWhileHeld);
        // The 40 rows and the kept workout, once: 41. A retry that saved it twice would show here.
        EXPECT_EQ(outcome.rowsAfterSave, kSavedRows + 1u);
        EXPECT_EQ(testing::integrityCheck(folder.db()), "ok");
    }
}

TEST(BadStores, ASecondAppOnTheSameFolderWaitsForTheFirst) {
    StoreFolder folder;
    virtualports::RecordingLog log;
    ports::ErrorGuard guard(log);
    virtualports::RecordedAlerts alerts(guard);
    virtualports::VirtualScheduler scheduler(&guard);
    virtualports::DiskFiles& files = folder.files();
    // Held by pointer so that the test can end the first app midway, while the second goes on with
    // the same files and clock.
    auto first = std::make_unique<Database>(files, log, alerts, scheduler);
    first->open();
    ASSERT_EQ(first->access(), Database::Access::Writable);

    Database second(files, log, alerts, scheduler);
    int available = 0;
    second.onAvailable = [&] { ++available; };
    second.open();
    // The first store has no write under way; being open is enough to make the second wait.
    EXPECT_EQ(second.access(), Database::Access::Waiting);
    // A waiting store still answers with a default user, so callers have one to show, while a
    // write is refused with its reason.
    EXPECT_EQ(second.getCurrentUser()->nickname, "User");
    EXPECT_EQ(second.addNewUser().problem, WriteProblem::InUse);
    scheduler.advance(Database::kLockRetryMs);
    EXPECT_EQ(second.access(), Database::Access::Waiting);

    first.reset();
    scheduler.advance(Database::kLockRetryMs);

    EXPECT_EQ(second.access(), Database::Access::Writable);
    // Called once when the store becomes writable, and not for the retry that failed before.
    EXPECT_EQ(available, 1);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, kInUse);
    // One set of default rows, written by the first app alone.
    EXPECT_EQ(second.dumpTable("custom").size(), 8u);
    EXPECT_EQ(second.users().size(), 1u);
}

}  // namespace
}  // namespace pacelink::plugins
