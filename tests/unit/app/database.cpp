#include "app/plugins/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/headless/DiskFiles.h"
#include "engine/headless/RecordedAlerts.h"
#include "engine/headless/RecordingLog.h"
#include "engine/headless/VirtualScheduler.h"
#include "engine/ports/ErrorGuard.h"

namespace pacelink::plugins {
namespace {

namespace fs = std::filesystem;

using Rows = std::vector<std::vector<std::string>>;

// What `sqlite3 data.db .schema` shows for a store that this app created.
const std::vector<std::string> kSchema = {
    "CREATE TABLE user (id INTEGER PRIMARY KEY AUTOINCREMENT, nickname, age, sex, mhigh, mweight, imhigh, "
    "imweight, wexUserId, wexPassword)",
    "CREATE TABLE sqlite_sequence(name,seq)",
    "CREATE TABLE setting (id INTEGER PRIMARY KEY AUTOINCREMENT, isMetric, currentUserId, isBLE)",
    "CREATE TABLE custom (id INTEGER PRIMARY KEY AUTOINCREMENT, num, isMetric, Speeds, Inclines, "
    "Resistances)",
    "CREATE TABLE history (id INTEGER PRIMARY KEY AUTOINCREMENT, unitType, programeName, distance, time, "
    "calories, speed, step, rpm, watt, heart, detail, device, savetime TIMESTAMP DEFAULT CURRENT_TIMESTAMP, "
    "currentUserId)",
    "CREATE TABLE mapRoad (id INTEGER PRIMARY KEY AUTOINCREMENT, jsonData, name, isbaidu)",
};

// Written in the form that RawDb::rows gives a text cell. Where the bare list is needed, substr(5)
// cuts off the "text:" prefix.
const std::string kZeros = "text:0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";

// A direct connection to a file: prepares files the way earlier versions of the app wrote
// them, and reads back exactly what the store wrote, each cell as "class:value".
class RawDb {
public:
    // SQLite creates a missing file when it is first written, which lets a test build a database
    // from nothing.
    explicit RawDb(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~RawDb() { sqlite3_close(db_); }
    // The object owns the connection, and a copy would close the same handle twice.
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Runs several statements separated by semicolons in one call and stops at the first that
    // fails. A failure is recorded against the test without ending it.
    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error != nullptr ? error : "?");
        }
        // On success error is still null, which sqlite3_free accepts.
        sqlite3_free(error);
    }

    Rows rows(const std::string& sql) {
        Rows result;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return result;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                switch (sqlite3_column_type(stmt, i)) {
                    case SQLITE_INTEGER:
                        row.push_back(std::string("integer:") + text);
                        break;
                    case SQLITE_FLOAT:
                        row.push_back(std::string("real:") + text);
                        break;
                    case SQLITE_TEXT:
                        row.push_back(std::string("text:") + text);
                        break;
                    // SQLite returns a null text pointer for NULL, so this case must not append
                    // text.
                    case SQLITE_NULL:
                        row.push_back("null");
                        break;
                    default:
                        row.push_back("blob");
                        break;
                }
            }
            result.push_back(row);
        }
        // An unfinalized statement would make sqlite3_close refuse and leave the connection open.
        sqlite3_finalize(stmt);
        return result;
    }

    // Rowid order is the order of creation, so a comparison with kSchema also checks the order in
    // which the tables were made. sqlite_sequence comes second there because SQLite adds it along
    // with the first AUTOINCREMENT table.
    std::vector<std::string> schema() {
        std::vector<std::string> texts;
        for (const auto& row : rows("SELECT sql FROM sqlite_master ORDER BY rowid")) {
            texts.push_back(row[0].starts_with("text:") ? row[0].substr(5) : row[0]);
        }
        return texts;
    }

    // Everything a file holds: its objects and every row of every table.
    std::string snapshot() {
        // Rows are read in rowid order so that two snapshots of equal content are equal strings.
        // As sqlite_sequence is listed as a table too, the id counters are part of the comparison.
        std::ostringstream out;
        for (const auto& row : rows("SELECT type, name, sql FROM sqlite_master ORDER BY rowid")) {
            for (const auto& cell : row) out << cell << '|';
            out << '\n';
            if (row[0] != "text:table") continue;
            for (const auto& data : rows("SELECT * FROM \"" + row[1].substr(5) + "\" ORDER BY rowid")) {
                out << "  ";
                for (const auto& cell : data) out << cell << '|';
                out << '\n';
            }
        }
        return out.str();
    }

private:
    sqlite3* db_ = nullptr;
};

// A file as an earlier version left it: odd ids, deleted rows, a password in one profile,
// edited user programs, history and routes.
void writeEarlierFile(const std::string& path) {
    RawDb raw(path);
    for (const std::string& text : kSchema) {
        // SQLite reserves names beginning with sqlite_ and refuses to create them by hand. It
        // makes this table itself.
        if (text.find("sqlite_sequence") == std::string::npos) raw.exec(text);
    }
    // Deleting id 9 leaves the user counter at 9, ahead of the highest remaining id, 7. The
    // settings row selects Bob, id 4, and unit key 2.
    raw.exec(
        "INSERT INTO user VALUES (1, 'Ann', 30, 2, 160, 55, 63, 121, '', '');"
        "INSERT INTO user VALUES (4, 'Bob', 41, 1, 182, 90, 72, 198, 'wex-77', 'secret');"
        "INSERT INTO user VALUES (7, 'Cy', 19, 1, 175, 66, 69, 146, '', '');"
        "INSERT INTO user VALUES (9, 'Gone', 50, 1, 170, 70, 67, 154, '', '');"
        "DELETE FROM user WHERE id = 9;"
        "INSERT INTO setting (isMetric, currentUserId, isBLE) VALUES (2, 4, 0);");
    for (int isMetric = 1; isMetric <= 2; ++isMetric) {
        for (int num = 1; num <= 4; ++num) {
            const std::string zeros = "'" + kZeros.substr(5) + "'";
            // Each Speeds list starts with its own number, so a test can tell which row it got:
            // number 3 reads "3.5,0,0,...". The two unit keys share the same lists.
            raw.exec("INSERT INTO custom (num, isMetric, Speeds, Inclines, Resistances) VALUES (" +
                     std::to_string(num) + ", " + std::to_string(isMetric) + ", '" + std::to_string(num) +
                     ".5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0', " + zeros + ", " + zeros + ")");
        }
    }
    // The ids have gaps and the user ids are text, '4' and '1', although user.id is an integer.
    // Both must survive opening unchanged.
    raw.exec(
        "INSERT INTO history VALUES (3, '1', 'quick', '1.3', '600', '42', '7.8', '0', '0', '0', '96', "
        "'03/07/2024,18:05:40,T,96,42,0,08.5,01.3,000,,M\n', 'DEV_Treadmill', '2024-03-07 18:05:40', '4');"
        "INSERT INTO history VALUES (8, '2', 'trea_3', '0.8', '300', '20', '9.6', '0', '0', '0', '0', '', "
        "'DEV_Treadmill', '2024-03-08 07:00:00', '1');"
        "INSERT INTO mapRoad VALUES (5, '{\"points\":[]}', 'Park', '0');");
}

// Binary mode keeps the bytes exact. A file that does not exist gives an empty string, the same as
// an empty file.
std::string readPath(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

// Disk files whose renames of one chosen file fail, as on a directory that refuses them.
class RefusingFiles : public virtualports::DiskFiles {
public:
    using DiskFiles::DiskFiles;
    // Compares only the last part of the source path, so refusing "data.db" does not affect
    // "data.db-wal". An empty refusedName lets every rename through.
    ports::FileStatus rename(const std::string& from, const std::string& to) override {
        if (!refusedName.empty() && fs::path(from).filename() == refusedName) return {false, "refused"};
        return DiskFiles::rename(from, to);
    }
    std::string refusedName;
};

// Gives each test its own directory with a store that is not yet open, so a test can put files in
// place before calling openStore.
class DatabaseTest : public ::testing::Test {
protected:
    DatabaseTest()
        : dir_(virtualports::makeTemporaryDirectory("pacelink-database")),
          files_({dir_ + "/resources", dir_ + "/documents", dir_ + "/temporary"}),
          guard_(log_),
          alerts_(guard_) {}

    // The store goes first so that its connection is closed before the directory is deleted. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    ~DatabaseTest() override {
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string documents() const { return dir_ + "/documents"; }
    std::string dbPath() const { return documents() + "/data.db"; }

    // The returned reference lasts until the next openStore or store_.reset(). The new Database is
    // constructed before the assignment destroys the previous one, but it opens its file only
    // afterwards.
    Database& openStore() {
        store_ = std::make_unique<Database>(files_, log_, alerts_, scheduler_);
        store_->open();
        return *store_;
    }

    // Replaces any file of that name. The temporary stream is closed at the end of the statement,
    // so the bytes are on disk before the store opens.
    void writeFile(const std::string& name, const std::string& bytes) {
        std::ofstream(documents() + "/" + name, std::ios::binary) << bytes;
    }

    std::string readFile(const std::string& name) { return readPath(documents() + "/" + name); }

    // Opens a second connection for this one query, so it sees only what the store has committed,
    // not what it merely holds in memory.
    Rows rows(const std::string& sql) { return RawDb(dbPath()).rows(sql); }

    // Describes a store as first created: one settings row, eight user programs filled with zeros,
    // one default profile, and no history or routes.
    void expectNewStore() {
        EXPECT_EQ(RawDb(dbPath()).schema(), kSchema);
        EXPECT_EQ(rows("SELECT * FROM setting"),
                  (Rows{{"integer:1", "integer:1", "integer:1", "integer:1"}}));
        Rows custom;
        for (int isMetric = 1; isMetric <= 2; ++isMetric) {
            for (int num = 1; num <= 4; ++num) {
                // Ids run through the four numbers of unit key 1 and then those of key 2: number 1
                // with key 2 gives (2 - 1) * 4 + 1 = 5.
                const int id = (isMetric - 1) * 4 + num;
                custom.push_back({"integer:" + std::to_string(id), "integer:" + std::to_string(num),
                                  "integer:" + std::to_string(isMetric), kZeros, kZeros, kZeros});
            }
        }
        EXPECT_EQ(rows("SELECT * FROM custom"), custom);
        EXPECT_EQ(rows("SELECT * FROM user"),
                  (Rows{{"integer:1", "text:User", "integer:35", "integer:1", "integer:170", "integer:70",
                         "integer:67", "integer:154", "text:", "text:"}}));
        EXPECT_TRUE(rows("SELECT * FROM history").empty());
        EXPECT_TRUE(rows("SELECT * FROM mapRoad").empty());
    }

    // Members are constructed in this order and each uses earlier ones: files_ needs dir_, guard_
    // needs log_, alerts_ and scheduler_ need guard_. The store comes last because it uses nearly
    // all of them.
    std::string dir_;
    RefusingFiles files_;
    virtualports::RecordingLog log_;
    ports::ErrorGuard guard_;
    virtualports::RecordedAlerts alerts_;
    virtualports::VirtualScheduler scheduler_{&guard_};
    std::unique_ptr<Database> store_;
};

// Keeps the order of the rows, so comparing the result also checks how the store sorted them.
std::vector<std::int64_t> idsOf(const auto& rows) {
    std::vector<std::int64_t> ids;
    for (const auto& row : rows) ids.push_back(row.id);
    return ids;
}

// The leading 0 is only a placeholder, as the store assigns the id on insertion. Measurements are
// strings because history columns hold text.
HistoryRow workout(const std::string& userId, const std::string& savetime) {
    return HistoryRow{0,   "1", "quick", "1.3",    "600",           "42",     "7.8", "0",
                      "0", "0", "96",    "line\n", "DEV_Treadmill", savetime, userId};
}

TEST_F(DatabaseTest, ANewOrEmptyFileGetsTheSchemaAndTheDefaultRows) {
    struct Case {
        const char* name;
        bool emptyFileFirst;
    };
    for (const Case& c : {Case{"no file", false}, Case{"0-byte file", true}}) {
        SCOPED_TRACE(c.name);
        // The previous case's store must be closed before its files are removed. The -wal and -shm
        // files go too, since a leftover log would sit beside a database it does not belong to.
        store_.reset();
        fs::remove(dbPath());
        fs::remove(dbPath() + "-wal");
        fs::remove(dbPath() + "-shm");
        if (c.emptyFileFirst) writeFile("data.db", "");

        Database& store = openStore();
        expectNewStore();
        EXPECT_TRUE(alerts_.shown.empty());
        // Asserted rather than expected, because the next line dereferences the optional.
        ASSERT_TRUE(store.getCurrentUser());
        EXPECT_EQ(store.getCurrentUser()->id, 1);
        EXPECT_EQ(store.getSetting(), (SettingRow{1, 1, 1, 1}));
    }
}

TEST_F(DatabaseTest, AFileWrittenEarlierOpensWithNothingAltered) {
    writeEarlierFile(dbPath());
    // Taken before the store touches the file, through a connection that closes at the end of the
    // statement.
    const std::string before = RawDb(dbPath()).snapshot();

    Database& store = openStore();
    // Profiles are listed with the highest id first.
    EXPECT_EQ(idsOf(store.users()), (std::vector<std::int64_t>{7, 4, 1}));
    EXPECT_EQ(store.getCurrentUser()->nickname, "Bob");
    EXPECT_EQ(store.getSetting(), (SettingRow{1, 2, 4, 0}));
    EXPECT_EQ(store.getCustom(3, 1)->Speeds, "3.5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(idsOf(store.mapRoads()), (std::vector<std::int64_t>{5}));
    // Closing first means the comparison below also covers anything the store writes while
    // shutting down.
    store.close();

    EXPECT_EQ(RawDb(dbPath()).snapshot(), before);
    EXPECT_TRUE(alerts_.shown.empty());
}

TEST_F(DatabaseTest, AnEmptySettingTableGetsOnlyTheSettingsRowWithIdOne) {
    writeEarlierFile(dbPath());
    // The deleted row leaves the autoincrement counter at 1, so a plain insert would get id 2.
    RawDb(dbPath()).exec("DELETE FROM setting");
    // sqlite_sequence is included because inserting the settings row with an explicit id of 1 must
    // leave its counter at 1.
    const std::vector<std::string> others = {"user", "custom", "history", "mapRoad", "sqlite_sequence"};
    std::vector<Rows> before;
    for (const auto& table : others) before.push_back(rows("SELECT * FROM " + table));

    Database& store = openStore();
    store.close();

    EXPECT_EQ(rows("SELECT * FROM setting"), (Rows{{"integer:1", "integer:1", "integer:1", "integer:1"}}));
    for (std::size_t i = 0; i < others.size(); ++i) {
        EXPECT_EQ(rows("SELECT * FROM " + others[i]), before[i]) << others[i];
    }
}

TEST_F(DatabaseTest, IdsAreNotReusedAfterTheHighestIsDeleted) {
    Database& store = openStore();
    ASSERT_TRUE(store.addNewUser());
    ASSERT_TRUE(store.addNewUser());
    // Adding a profile also makes it current, so the second addition moves the setting from 2 to
    // 3.
    ASSERT_EQ(store.getSetting()->currentUserId, 3);

    // Removes the highest id. An id derived from the largest one present would now be 3 again;
    // AUTOINCREMENT gives 4, so history kept under a deleted id can never attach to a new profile.
    ASSERT_TRUE(store.deleteUserAndHistory(3));
    ASSERT_TRUE(store.addNewUser());

    EXPECT_EQ(idsOf(store.users()), (std::vector<std::int64_t>{4, 2, 1}));
    EXPECT_EQ(store.getSetting()->currentUserId, 4);
    EXPECT_EQ(store.getUser(3), std::nullopt);
}

TEST_F(DatabaseTest, AccountProfilesAreAlwaysNewRowsAndBecomeCurrent) {
    Database& store = openStore();
    // The same account is added twice on purpose: the store does not look for an existing row with
    // that wexUserId.
    ASSERT_TRUE(store.addNewUserFromWEX("Dee", 28, 2, 165, 58, 65, 128, "wex-5"));
    ASSERT_TRUE(store.addNewUserFromWEX("Dee", 28, 2, 165, 58, 65, 128, "wex-5"));

    EXPECT_EQ(idsOf(store.users()), (std::vector<std::int64_t>{3, 2, 1}));
    EXPECT_EQ(store.getCurrentUser(), (UserRow{3, "Dee", 28, 2, 165, 58, 65, 128, "wex-5", ""}));
    EXPECT_EQ(rows("SELECT * FROM user WHERE id = 3"),
              (Rows{{"integer:3", "text:Dee", "integer:28", "integer:2", "integer:165", "integer:58",
                     "integer:65", "integer:128", "text:wex-5", "text:"}}));
}

TEST_F(DatabaseTest, SavingAProfileWritesEveryColumnAndClearsTheOldPassword) {
    writeEarlierFile(dbPath());
    Database& store = openStore();
    // This is a copy of the row and still carries "secret" when it is handed back. saveUser must
    // therefore write an empty password whatever the row contains.
    UserRow bob = *store.getUser(4);
    EXPECT_EQ(bob.wexPassword, "secret");
    bob.nickname = "Robert";
    bob.age = 42;
    bob.mweight = 88;
    bob.imweight = 194;

    ASSERT_TRUE(store.saveUser(bob));

    EXPECT_EQ(rows("SELECT * FROM user WHERE id = 4"),
              (Rows{{"integer:4", "text:Robert", "integer:42", "integer:1", "integer:182", "integer:88",
                     "integer:72", "integer:194", "text:wex-77", "text:"}}));
    // Counts over the whole table, so a password left in any profile would show.
    EXPECT_EQ(rows("SELECT count(*) FROM user WHERE wexPassword <> ''"), (Rows{{"integer:0"}}));
}

TEST_F(DatabaseTest, SettingsAreWrittenAsIntegersIntoRowOne) {
    Database& store = openStore();
    // The arguments are user id, unit key, then isBLE, whereas the table has isMetric before
    // currentUserId: 4, 2, 0 is stored as 2, 4, 0. Three different values make a swap visible.
    ASSERT_TRUE(store.saveSetting(4, 2, 0));
    EXPECT_EQ(rows("SELECT * FROM setting"), (Rows{{"integer:1", "integer:2", "integer:4", "integer:0"}}));
    // Changes one column and must leave isMetric at 2 and isBLE at 0.
    ASSERT_TRUE(store.setCurrentUserId(1));
    EXPECT_EQ(store.getSetting(), (SettingRow{1, 2, 1, 0}));
}

TEST_F(DatabaseTest, ValuesOfAnotherStorageClassAreReadSensibly) {
    // The columns are declared without a type, so SQLite keeps each value in the class it was
    // given instead of converting it.
    writeEarlierFile(dbPath());
    RawDb(dbPath()).exec(
        "UPDATE user SET nickname = 42, age = '3', sex = 2.0, mhigh = NULL, mweight = ' 61 ', imhigh = "
        "'tall', "
        "imweight = 133.6 WHERE id = 1;"
        "UPDATE setting SET currentUserId = '1', isMetric = '2';");
    Database& store = openStore();

    // Numbers in text are parsed with surrounding blanks ignored, so ' 61 ' gives 61. NULL and
    // 'tall' become 0, 133.6 rounds to 134, and the integer 42 is read as the nickname "42".
    EXPECT_EQ(store.getUser(1), (UserRow{1, "42", 3, 2, 0, 61, 0, 134, "", ""}));
    EXPECT_EQ(store.getSetting(), (SettingRow{1, 2, 1, 0}));
    EXPECT_EQ(store.getCurrentUser()->id, 1);
}

TEST_F(DatabaseTest, HistoryKeepsTextAndIsFoundByUserIdAsTextAndByDay) {
    Database& store = openStore();
    struct Row {
        const char* user;
        const char* savetime;
    };
    // Ids 1 to 7, in this order.
    const std::vector<Row> saved = {
        {"3", "2024-03-06 23:59:59"},   // the day before the range
        {"3", "2024-03-07 00:00:00"},   // the first moment of the range
        {"4", "2024-03-07 12:00:00"},   // another user
        {"3", "2024-03-08 23:59:59"},   // the last moment of the range
        {"3", "2024-03-09 00:00:00"},   // exactly the upper bound's day: outside
        {"13", "2024-03-08 10:00:00"},  // a user whose id merely contains 3
        {"3", "2024-03-07 18:05:40"},
    };
    for (const Row& row : saved) ASSERT_TRUE(store.insertHistory(workout(row.user, row.savetime)));

    // Of user 3's rows, 1 falls before the range and 5 on the excluded upper day, which leaves 2,
    // 4 and 7. The order is by id and not by time: row 7 precedes row 4 although it was saved a
    // day earlier.
    EXPECT_EQ(idsOf(store.historyInRange(3, "2024-03-07", "2024-03-09")),
              (std::vector<std::int64_t>{7, 4, 2}));
    // DISTINCT folds all rows into one only if their classes agree. In "text:text" the first word
    // is the class of typeof's own answer and the second is the answer.
    EXPECT_EQ(rows("SELECT DISTINCT typeof(unitType), typeof(programeName), typeof(distance), typeof(time), "
                   "typeof(calories), typeof(speed), typeof(step), typeof(rpm), typeof(watt), typeof(heart), "
                   "typeof(detail), typeof(device), typeof(savetime), typeof(currentUserId) FROM history"),
              (Rows{std::vector<std::string>(14, "text:text")}));
    HistoryRow expected = workout("3", "2024-03-07 18:05:40");
    expected.id = 7;
    EXPECT_EQ(store.getHistory(7), expected);

    ASSERT_TRUE(store.deleteHistory(7));
    EXPECT_EQ(store.getHistory(7), std::nullopt);
    EXPECT_EQ(idsOf(store.historyInRange(3, "2024-03-07", "2024-03-09")), (std::vector<std::int64_t>{4, 2}));
}

TEST_F(DatabaseTest, DeletingAUserDeletesOnlyTheirHistory) {
    Database& store = openStore();
    ASSERT_TRUE(store.addNewUser());
    ASSERT_TRUE(store.insertHistory(workout("2", "2024-03-07 10:00:00")));
    ASSERT_TRUE(store.insertHistory(workout("1", "2024-03-07 11:00:00")));
    // User 12 has an id beginning with 2, so a deletion that matched part of the text would remove
    // this row as well.
    ASSERT_TRUE(store.insertHistory(workout("12", "2024-03-07 12:00:00")));

    ASSERT_TRUE(store.deleteUserAndHistory(2));

    EXPECT_EQ(idsOf(store.users()), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(rows("SELECT id, currentUserId FROM history"),
              (Rows{{"integer:2", "text:1"}, {"integer:3", "text:12"}}));
}

TEST_F(DatabaseTest, AHistoryRowWithoutATimeIsStampedWithTheStoresUtcTime) {
    Database& store = openStore();
    // An empty savetime asks the store to supply the time. The clock's value is unpredictable, so
    // only its shape can be checked.
    ASSERT_TRUE(store.insertHistory(workout("1", "")));
    const Rows stamp = rows("SELECT savetime FROM history");
    ASSERT_EQ(stamp.size(), 1u);
    // The shape of SQLite's date-time text, 'd' standing for any digit.
    const std::string shape = "text:dddd-dd-dd dd:dd:dd";
    // Equal lengths are required before the loop, which indexes both strings with the same i.
    ASSERT_EQ(stamp[0][0].size(), shape.size()) << stamp[0][0];
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // The "text:" prefix contains no d, so it is compared literally along with the separators.
        if (shape[i] == 'd') {
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamp[0][0][i]))) << stamp[0][0];
        } else {
            EXPECT_EQ(stamp[0][0][i], shape[i]) << stamp[0][0];
        }
    }

    // 1709834740 seconds are 19789 whole days and 65140 seconds, which is 18:05:40. The second
    // value falls on 29 February 2000, a leap day in a century year, and needs its hours, minutes
    // and seconds padded with zeros.
    EXPECT_EQ(utcDateTimeText(1709834740), "2024-03-07 18:05:40");
    EXPECT_EQ(utcDateTimeText(951782409), "2000-02-29 00:00:09");
}

TEST_F(DatabaseTest, UserProgramsAreReadAndRewrittenByNumberAndUnitKey) {
    Database& store = openStore();
    const std::string speeds = "8.5,9,9.5,10,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    const std::string inclines = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,0,-1,-2,-3,0";
    // Rewrites the existing row with id 2, which is number 2 under unit key 1.
    ASSERT_TRUE(store.saveCustom(2, 1, speeds, inclines, kZeros.substr(5)));

    EXPECT_EQ(store.getCustom(2, 1), (CustomRow{2, 2, 1, speeds, inclines, kZeros.substr(5)}));
    // Number 2 also exists under the other unit key and must still be all zeros, so an update that
    // matched only the number would fail here.
    EXPECT_EQ(store.getCustom(2, 2)->Speeds, kZeros.substr(5));
    EXPECT_EQ(store.getCustom(5, 1), std::nullopt);
    EXPECT_EQ(rows("SELECT typeof(num), typeof(isMetric), typeof(Speeds) FROM custom WHERE id = 2"),
              (Rows{{"text:integer", "text:integer", "text:text"}}));

    // A row that a foreign file lacks is added with the same storage classes.
    ASSERT_TRUE(store.insertCustom(5, 1, speeds, inclines, kZeros.substr(5)));
    // The eight default programs hold ids 1 to 8, so the added row gets 9.
    EXPECT_EQ(store.getCustom(5, 1), (CustomRow{9, 5, 1, speeds, inclines, kZeros.substr(5)}));
    EXPECT_EQ(rows("SELECT typeof(num), typeof(isMetric), typeof(Resistances) FROM custom WHERE id = 9"),
              (Rows{{"text:integer", "text:integer", "text:text"}}));
}

TEST_F(DatabaseTest, RoutesAreListedByServiceHighestIdFirst) {
    Database& store = openStore();
    ASSERT_TRUE(store.insertMapRoad("{\"a\":1}", "Lake", "1"));
    ASSERT_TRUE(store.insertMapRoad("{\"a\":2}", "Hill", "0"));
    ASSERT_TRUE(store.insertMapRoad("{\"a\":3}", "", "1"));

    // The service key is text, "1" or "0", and each list leaves out the routes of the other
    // service.
    EXPECT_EQ(idsOf(store.mapRoadsByBaidu("1")), (std::vector<std::int64_t>{3, 1}));
    EXPECT_EQ(idsOf(store.mapRoadsByBaidu("0")), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(idsOf(store.mapRoads()), (std::vector<std::int64_t>{3, 2, 1}));
    EXPECT_EQ(store.getMapRoad(2), (MapRoadRow{2, "{\"a\":2}", "Hill", "0"}));
    EXPECT_EQ(rows("SELECT DISTINCT typeof(jsonData), typeof(name), typeof(isbaidu) FROM mapRoad"),
              (Rows{{"text:text", "text:text", "text:text"}}));

    ASSERT_TRUE(store.deleteMapRoad(3));
    EXPECT_EQ(store.getMapRoad(3), std::nullopt);
    EXPECT_EQ(idsOf(store.mapRoadsByBaidu("1")), (std::vector<std::int64_t>{1}));
}

TEST_F(DatabaseTest, TextsAreStoredVerbatimBecauseTheyAreBound) {
    Database& store = openStore();
    // Quotes, an SQL statement, parameter marks, characters beyond ASCII and an empty string would
    // each come out differently if they were pasted into the SQL.
    for (const std::string& text :
         std::vector<std::string>{"O'Brien \"Bob\"", "'); DROP TABLE user; --", "Zoë 🏃 ?1 :name $x", ""}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(store.addNewUserFromWEX(text, 30, 1, 170, 70, 67, 154, text));
        EXPECT_EQ(store.getCurrentUser()->nickname, text);
        EXPECT_EQ(store.getCurrentUser()->wexUserId, text);
        ASSERT_TRUE(store.insertMapRoad(text, text, "1"));
        // The newest route has the highest id and so comes first, which makes front() the row just
        // inserted.
        EXPECT_EQ(store.mapRoadsByBaidu("1").front().name, text);
        EXPECT_EQ(store.mapRoadsByBaidu("1").front().jsonData, text);
    }
    EXPECT_EQ(RawDb(dbPath()).schema(), kSchema);
}

TEST_F(DatabaseTest, AnUnreadableFileIsMovedAsideAndANewStoreIsCreated) {
    // A fixed seed gives the same bytes in every run, since the standard defines this generator's
    // sequence exactly.
    std::mt19937 random(7);
    std::string noise(8192, '\0');
    for (char& byte : noise) byte = static_cast<char>(random() & 0xff);

    struct Case {
        const char* name;
        std::string bytes;
        std::map<std::string, std::string> companions;  // suffix -> bytes
        std::vector<std::string> alreadyThere;
        std::string aside;
    };
    // The number after "corrupt-" is the first one that is wholly free. In the last case 1 is
    // taken by a main file and 2 only by a -wal companion, yet 2 is passed over, so that a moved
    // group never mixes with older files.
    const std::vector<Case> cases = {
        {"random bytes", noise, {}, {}, "data.db.corrupt-1"},
        {"a text file", "Shopping list\nmilk\neggs\n", {}, {}, "data.db.corrupt-1"},
        {"with companions",
         noise,
         {{"-wal", "not a log"}, {"-shm", std::string(32, 'x')}},
         {},
         "data.db.corrupt-1"},
        {"earlier copies kept",
         noise,
         {},
         {"data.db.corrupt-1", "data.db.corrupt-2-wal"},
         "data.db.corrupt-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closes the previous case's store before its files are deleted. Alerts and log lines are
        // cleared as well, because the checks below count and search them.
        store_.reset();
        for (const auto& name : files_.list(documents())) fs::remove(documents() + "/" + name);
        alerts_.shown.clear();
        alerts_.open.clear();
        log_.lines.clear();
        writeFile("data.db", c.bytes);
        for (const auto& [suffix, bytes] : c.companions) writeFile("data.db" + suffix, bytes);
        for (const auto& name : c.alreadyThere) writeFile(name, "kept");

        openStore();

        EXPECT_EQ(readFile(c.aside), c.bytes);
        // Companions keep their suffix behind the new name, as in "data.db.corrupt-1-wal", so the
        // moved files still belong together.
        for (const auto& [suffix, bytes] : c.companions) EXPECT_EQ(readFile(c.aside + suffix), bytes);
        for (const auto& name : c.alreadyThere) EXPECT_EQ(readFile(name), "kept");
        ASSERT_EQ(alerts_.shown.size(), 1u);
        EXPECT_EQ(alerts_.shown[0].title, "Database");
        EXPECT_EQ(alerts_.shown[0].message, "The saved data could not be read. It was moved aside as " +
                                                c.aside + " and a new store was created.");
        EXPECT_EQ(alerts_.shown[0].buttons, std::vector<std::string>{"OK"});
        EXPECT_TRUE(log_.contains("moved aside as " + c.aside)) << ::testing::PrintToString(log_.lines);
        ASSERT_TRUE(store_->isOpen());
        EXPECT_EQ(store_->getCurrentUser()->nickname, "User");
        store_->close();
        expectNewStore();
    }
}

TEST_F(DatabaseTest, TheCheckFindsTheFileWhateverCharactersItsDirectoryHas) {
    // In an SQLite URI, # starts a fragment, ? starts parameters and %20 decodes to a space. A
    // path put into one without escaping would name a different file.
    const std::string odd = dir_ + "/my #1 ?docs%20";
    // The next line writes into this directory without making it, so it relies on this constructor
    // having created it.
    virtualports::DiskFiles files({dir_ + "/resources", odd, dir_ + "/temporary"});
    std::ofstream(odd + "/data.db", std::ios::binary) << "Shopping list\n";
    {
        Database store(files, log_, alerts_, scheduler_);
        store.open();
        EXPECT_TRUE(store.isOpen());
        EXPECT_EQ(readPath(odd + "/data.db.corrupt-1"), "Shopping list\n");
    }
    alerts_.shown.clear();
    // The inner scope has destroyed the first store by now. Opening again without an alert shows
    // that the new file is found at the odd path and recognised as sound.
    Database store(files, log_, alerts_, scheduler_);
    store.open();
    EXPECT_EQ(store.getCurrentUser()->id, 1);
    EXPECT_TRUE(alerts_.shown.empty());
}

TEST_F(DatabaseTest, AnUnreadableFileThatCannotBeMovedIsLeftAloneAndNothingIsWritten) {
    struct Case {
        const char* refusedName;
        bool mainMoved;
    };
    // The first case refuses the main file, so nothing moves. The second lets the main file go and
    // refuses its log.
    for (const Case& c : {Case{"data.db", false}, Case{"data.db-wal", true}}) {
        SCOPED_TRACE(c.refusedName);
        store_.reset();
        for (const auto& name : files_.list(documents())) fs::remove(documents() + "/" + name);
        alerts_.shown.clear();
        writeFile("data.db", "Shopping list\n");
        writeFile("data.db-wal", "log");
        files_.refusedName = c.refusedName;

        Database& store = openStore();

        // In the second case data.db is already gone, yet no new one may be created, because it
        // would stand beside a log left over from another database.
        EXPECT_FALSE(store.isOpen());
        EXPECT_EQ(readFile(c.mainMoved ? "data.db.corrupt-1" : "data.db"), "Shopping list\n");
        EXPECT_EQ(readFile("data.db-wal"), "log");
        ASSERT_EQ(alerts_.shown.size(), 1u);
        EXPECT_EQ(
            alerts_.shown[0].message,
            "The saved data could not be read, and it could not be moved aside. Nothing will be saved until "
            "data.db is repaired or removed.");
        EXPECT_TRUE(log_.contains("could not be moved aside"));
        EXPECT_FALSE(store.insertHistory(workout("1", "2024-03-07 10:00:00")));
        // Reads give nothing rather than failing, the same as for a store that was closed.
        EXPECT_EQ(store.getCurrentUser(), std::nullopt);
    }
}

TEST_F(DatabaseTest, TablesWithOtherColumnsAreOpenedReadOnlyAndLeftAsTheyAre) {
    {
        RawDb raw(dbPath());
        raw.exec(
            "CREATE TABLE user (id INTEGER PRIMARY KEY, name); INSERT INTO user VALUES (1, 'x');"
            "CREATE TABLE setting (a); CREATE TABLE custom (b); CREATE TABLE history (c); "
            "CREATE TABLE mapRoad (d); INSERT INTO mapRoad VALUES ('kept');");
    }
    // Read after the raw connection's scope has ended, so the file is complete on disk.
    const std::string bytes = readFile("data.db");

    Database& store = openStore();
    EXPECT_EQ(store.access(), Database::Access::ReadOnly);
    EXPECT_TRUE(store.users().empty());
    EXPECT_EQ(store.getCurrentUser(), std::nullopt);
    EXPECT_TRUE(store.historyInRange(1, "2000-01-01", "2100-01-01").empty());
    // The result names the cause, which lets a caller tell a read-only store from other failures.
    const WriteResult saved = store.insertHistory(workout("1", "2024-03-07 10:00:00"));
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.problem, WriteProblem::ReadOnly);
    // A row with id 1 does exist, so this is refused because of the access mode and not for want
    // of a row to update.
    EXPECT_FALSE(store.saveUser(UserRow{1, "y", 1, 1, 1, 1, 1, 1, "", ""}));
    // The dump shows the columns the table really has, here id and name, and so works even where
    // the typed reads return nothing.
    EXPECT_EQ(store.dumpTable("user").dump(), R"([{"id":1,"name":"x"}])");
    store.close();

    ASSERT_EQ(alerts_.shown.size(), 1u);
    EXPECT_EQ(alerts_.shown[0].message,
              "Workouts cannot be saved, because data.db holds data of another program. The saved workouts are "
              "shown and nothing is changed.");
    // Not even switched to write-ahead logging: the file is byte for byte what it was.
    EXPECT_EQ(readFile("data.db"), bytes);
    EXPECT_FALSE(fs::exists(dbPath() + "-wal"));
}

TEST_F(DatabaseTest, DumpGivesTheFiveTablesWithStorageClassesAndRefusesOtherNames) {
    Database& store = openStore();
    ASSERT_TRUE(store.insertHistory(workout("1", "2024-03-07 10:00:00")));

    EXPECT_EQ(store.dumpTable("setting").dump(), R"([{"id":1,"isMetric":1,"currentUserId":1,"isBLE":1}])");
    // Four program numbers under each of two unit keys.
    EXPECT_EQ(store.dumpTable("custom").size(), 8u);
    const auto history = store.dumpTable("history");
    ASSERT_EQ(history.size(), 1u);
    // Text stays a JSON string and an integer stays a number, so the dump shows how a value is
    // stored.
    EXPECT_EQ(history[0]["time"], "600");
    EXPECT_EQ(history[0]["id"], 1);
    // Keys keep the order of the columns instead of being sorted; alphabetically, calories would
    // come first.
    EXPECT_EQ(history[0].begin().key(), "id");

    // A name must match one of the five tables exactly, including case. sqlite_master and
    // sqlite_sequence do exist in the file and are refused all the same.
    for (const char* name :
         {"users", "sqlite_master", "sqlite_sequence", "user; DROP TABLE user", "", "USER"}) {
        SCOPED_TRACE(name);
        log_.lines.clear();
        const auto dumped = store.dumpTable(name);
        EXPECT_TRUE(dumped.is_array());
        EXPECT_TRUE(dumped.empty());
        EXPECT_TRUE(log_.contains("database: there is no table"));
    }
    // The default profile is still there, so the name containing DROP TABLE was never executed.
    EXPECT_EQ(store.users().size(), 1u);
}

TEST_F(DatabaseTest, AfterClosingCallsFailHarmlesslyAndCommittedRowsStay) {
    Database& store = openStore();
    ASSERT_TRUE(store.addNewUser());
    ASSERT_TRUE(store.insertHistory(workout("2", "2024-03-07 10:00:00")));
    store.close();

    EXPECT_FALSE(store.isOpen());
    EXPECT_TRUE(store.users().empty());
    EXPECT_EQ(store.getCurrentUser(), std::nullopt);
    const WriteResult saved = store.insertHistory(workout("2", "2024-03-07 11:00:00"));
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.error, "the store is not open");
    EXPECT_FALSE(store.saveSetting(1, 1, 1));
    EXPECT_TRUE(store.dumpTable("user").empty());
    // A second close must do nothing.
    store.close();

    Database& again = openStore();
    EXPECT_EQ(idsOf(again.users()), (std::vector<std::int64_t>{2, 1}));
    // Only the row inserted before closing is found; the refused one left no trace.
    EXPECT_EQ(idsOf(again.historyInRange(2, "2024-03-07", "2024-03-08")), (std::vector<std::int64_t>{1}));
}

// The store holds the user's profile and account: the database and the two files that
// SQLite keeps beside it are created open to the user alone, whatever the default mode.
TEST_F(DatabaseTest, TheStoreAndItsCompanionFilesAreTheUsersAlone) {
    // Sets the usual mask, under which new files would normally be readable by everyone, so the
    // result cannot depend on a strict mask in the environment. The destructor restores the old
    // one even when an ASSERT leaves the test early.
    struct CommonDefaultMode {
        mode_t saved = ::umask(022);
        ~CommonDefaultMode() { ::umask(saved); }
    } openToAll;
    Database& store = openStore();
    ASSERT_TRUE(store.insertHistory(workout("1", "2024-03-07 10:00:00")));
    // The store stays open during these checks because SQLite normally deletes the -wal and -shm
    // files when the last connection closes. The insertion above ensures that both have been
    // created.
    for (const char* name : {"data.db", "data.db-wal", "data.db-shm"}) {
        SCOPED_TRACE(name);
        const fs::path path = documents() + "/" + name;
        ASSERT_TRUE(fs::exists(path));
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    }
}

}  // namespace
}  // namespace pacelink::plugins
