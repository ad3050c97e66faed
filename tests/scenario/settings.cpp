// The settings screen through the scripted driver: the users and their deletion, the
// metric and imperial pairs, the push of the profile to the console, the BLE choice, and
// the account log-in with what it must never keep.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/headless/RecordedTextFields.h"
#include "support/DriverSession.h"

using pacelink::testing::DriverSession;

namespace {

// A metric treadmill's status frame, which identifies the console after `connect`.
constexpr const char* kStatusFrame = "400464A0080F00005F";
// The last log-in test searches the documents folder for this text byte by byte, so it has to be
// unlike anything the app would write by itself. It also has to stay free of spaces and line
// breaks, because it is spliced into an `input password` line of the script.
constexpr const char* kPassword = "S3cret!x";

// From start-up to the settings screen shown, through the menu's carousel.
void openSettings(DriverSession& session) {
    // Five seconds of virtual time carry the app past the loading screen. When a caller has
    // already advanced that far, as `openSettingsConnected` does, this just lets more time pass.
    session.run("advance 5000\n");
    // A tap on an entry that is not centred turns the carousel, and a tap on the centred one opens
    // it, so the number of taps depends on where the menu rests. The loop stops as soon as the
    // scene is reached, and the bound of four keeps a broken menu from looping for ever.
    for (int tap = 0; tap < 4 && session.app().scenes.currentName() != "setting"; ++tap) {
        session.run("tap setting\nadvance 2000\n");
    }
    // ASSERT_EQ returns from this helper alone, so the calling test runs on after a failure here,
    // already marked as failed. It also needs a void function, which is why the helpers that
    // assert return nothing.
    ASSERT_EQ(session.app().scenes.currentName(), "setting");
}

// The order matters: the console must be linked and identified by its status frame before the
// screen opens, since opening it while connected is what starts the push. The last wait is longer
// than the four seconds a push takes, so a test starts with the screen unlocked and no profile
// frame still due.
void openSettingsConnected(DriverSession& session) {
    session.run(std::string("advance 5000\nconnect\nframe ") + kStatusFrame + "\nadvance 4000\n");
    openSettings(session);
    // The push that opening the screen makes is over.
    session.run("advance 5000\n");
}

// Edits such as height, sex and nickname reach the store when the screen is left, so tests call
// this before they read those columns back.
void leaveSettings(DriverSession& session) {
    session.run("tap back\nadvance 2000\n");
    ASSERT_EQ(session.app().scenes.currentName(), "menu");
}

// Runs statements on a store that no app holds.
void execute(const std::string& documents, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((documents + "/data.db").c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message belongs to SQLite and is freed on the next line, so it is copied first. The
    // check on `rc` comes last of all, because a failing ASSERT returns at once and would
    // otherwise leave the database handle open.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// A documents folder whose store was made by a first run and then changed by `sql`.
std::string preparedStore(const std::string& sql) {
    // The inner block ends the first session before the SQL runs, so the app and `execute` do not
    // hold the store together. The folder's path is copied out because the session that owns the
    // string is gone by then. The first run also creates the tables and user 1, on which the
    // statements given by the tests rely.
    std::string documents;
    {
        DriverSession first;
        first.run("advance 100\n");
        documents = first.documents();
    }
    execute(documents, sql);
    return documents;
}

// The dump answers with an object keyed by the table's name, and this takes the array of rows out
// of it. Every call runs a new dump, so a test sees the table as it is at that moment and must
// call again after a change.
nlohmann::json rows(DriverSession& session, const std::string& table) { return session.dump("db " + table)[table]; }

// Finds the user by the id kept in the setting row, not by position, so it stays right after
// deletions and with several profiles. With no matching row it returns a JSON null, and
// comparisons with expected values then fail.
nlohmann::json currentUser(DriverSession& session) {
    const auto current = rows(session, "setting")[0]["currentUserId"];
    for (const auto& user : rows(session, "user")) {
        if (user["id"] == current) return user;
    }
    return nullptr;
}

// Searches the raw lines, not parsed events, so the text is found under whatever key it was
// written.
bool anyEventHolds(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& line : lines) {
        if (line.find(part) != std::string::npos) return true;
    }
    return false;
}

std::vector<std::string> sentFrames(const std::vector<nlohmann::json>& events) {
    return DriverSession::valuesOf(events, "sent");
}

}  // namespace

TEST(SettingsUsers, DeletingTheOnlyUserLeavesANewDefaultProfileThatIsCurrent) {
    DriverSession session;
    openSettings(session);
    // The age is moved from 35 to 50 first. Without that, the 35 expected after the deletion could
    // just as well be the old profile left in place.
    session.run("slide btnAge 50\ntap btnDelete\n");
    EXPECT_EQ(session.textOf("DEL_ALERT_CAPTION"),
              "Are you sure you want to delete this account and your workout history?");
    session.run("tap \"Yes\"\n");
    EXPECT_EQ(session.textOf("DEL_SUCCESS_ALERT_CAPTION"), "User deletion successful!");

    const auto users = rows(session, "user");
    ASSERT_EQ(users.size(), 1u);
    // Id 2, not 1, shows that the profile is a new row and not the deleted one reset to its
    // defaults.
    EXPECT_EQ(users[0]["id"], 2);
    EXPECT_EQ(users[0]["nickname"], "User");
    EXPECT_EQ(users[0]["age"], 35);
    EXPECT_EQ(rows(session, "setting")[0]["currentUserId"], 2);
    EXPECT_EQ(session.textOf("btnAge_VALUE"), "35");
}

TEST(SettingsUsers, DeletingTheCurrentUserMakesTheHighestRemainingIdCurrentAndDropsOnlyItsHistory) {
    // User 1 comes from the first run and is current. Users 2 and 5 leave a gap, so the highest id
    // (5) differs from the number of rows. History owners are stored as text, and owner '12'
    // begins with '1': a deletion that matched by prefix or substring would take that row too,
    // while an exact match leaves owners 2 and 12.
    const std::string documents = preparedStore(
        "INSERT INTO user (id, nickname, age, sex, mhigh, mweight, imhigh, imweight, wexUserId, wexPassword)"
        " VALUES (2, 'Two', 40, 1, 180, 80, 71, 176, '', ''), (5, 'Five', 25, 2, 160, 55, 63, 121, '', '');"
        "INSERT INTO history (unitType, programeName, time, currentUserId) VALUES"
        " ('1', 'quick', '60', '1'), ('1', 'quick', '70', '2'), ('1', 'quick', '80', '12');");
    DriverSession session({"--documents", documents});
    openSettings(session);
    session.run("tap btnDelete\ntap \"Yes\"\ntap \"Okay\"\n");

    const auto users = rows(session, "user");
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0]["id"], 2);
    EXPECT_EQ(users[1]["id"], 5);
    EXPECT_EQ(rows(session, "setting")[0]["currentUserId"], 5);
    EXPECT_EQ(session.textOf("btnAge_VALUE"), "25");
    std::vector<std::string> owners;
    for (const auto& row : rows(session, "history")) owners.push_back(row["currentUserId"]);
    EXPECT_EQ(owners, (std::vector<std::string>{"2", "12"}));
}

TEST(SettingsUsers, TheUserListChoosesTheCurrentUserAndAddingMakesANewOne) {
    DriverSession session;
    openSettings(session);
    // User 1 gets the age 50 so that the two profiles can be told apart: 35 on the slider means
    // the new one is shown, 50 means user 1 is back.
    session.run("slide btnAge 50\ntap btnAdd\n");
    EXPECT_EQ(session.textOf("ADD_ALERT_CAPTION"), "User creation successful!");
    session.run("tap \"Okay\"\n");
    EXPECT_EQ(rows(session, "setting")[0]["currentUserId"], 2);
    EXPECT_EQ(session.textOf("btnAge_VALUE"), "35");

    // The list holds the highest id first and is left only by choosing a row.
    session.run("tap btnUserSelect\n");
    EXPECT_EQ(session.textOf("LIST_USER_TITLE"), "User");
    // While the list is open neither `back` nor `btnAdd` may act: the scene stays the same and the
    // user count stays at two.
    session.run("tap back\ntap btnAdd\n");
    EXPECT_EQ(session.app().scenes.currentName(), "setting");
    EXPECT_EQ(rows(session, "user").size(), 2u);
    session.run("tap LIST_USER_1\n");
    EXPECT_EQ(session.textOf("LIST_USER_TITLE"), "<none>");
    EXPECT_EQ(rows(session, "setting")[0]["currentUserId"], 1);
    EXPECT_EQ(session.textOf("btnAge_VALUE"), "50");
}

// Every script ends by sliding one control, and the expected row holds both sides of the pair. For
// example, 67 in is 170.18 cm and is stored as 170, while 400 lb is 181.4 kg and is stored as 181.
TEST(SettingsUnits, EachSideOfAPairGivesTheOtherRoundedAndUnclamped) {
    struct Case {
        const char* name;
        const char* script;
        int mhigh, mweight, imhigh, imweight;
    };
    // The first four cases end on the default profile's own numbers (170 cm, 70 kg, 67 in, 154
    // lb). Each therefore first slides the value elsewhere, such as to 200 lb, because otherwise
    // the test would pass even if nothing were converted. The last two go past the metric
    // controls' range, where a clamped result would differ from 181 kg or 302 cm.
    const Case cases[] = {
        {"70 kg gives 154 lb", "tap \"Imperial\"\nslide btnimweight 200\ntap \"Metric\"\nslide btnmweight 70\n", 170, 70,
         67, 154},
        {"154 lb gives 70 kg", "slide btnmweight 100\ntap \"Imperial\"\nslide btnimweight 154\n", 170, 70, 67, 154},
        {"170 cm gives 67 in", "tap \"Imperial\"\nslide btnimhigh 60\ntap \"Metric\"\nslide btnmhigh 170\n", 170, 70,
         67, 154},
        {"67 in gives 170 cm", "slide btnmhigh 200\ntap \"Imperial\"\nslide btnimhigh 67\n", 170, 70, 67, 154},
        {"400 lb gives 181 kg", "tap \"Imperial\"\nslide btnimweight 400\n", 170, 181, 67, 400},
        {"119 in gives 302 cm", "tap \"Imperial\"\nslide btnimhigh 119\n", 302, 70, 119, 154},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session per case has its own documents folder, so every script starts from the
        // default profile and not from the result of the case before.
        DriverSession session;
        openSettings(session);
        session.run(c.script);
        // The metric side shows what was derived, beyond its control's range too.
        session.run("tap \"Metric\"\n");
        EXPECT_EQ(session.textOf("btnmhigh_VALUE"), std::to_string(c.mhigh));
        EXPECT_EQ(session.textOf("btnmweight_VALUE"), std::to_string(c.mweight));
        leaveSettings(session);
        const auto user = currentUser(session);
        EXPECT_EQ(user["mhigh"], c.mhigh);
        EXPECT_EQ(user["mweight"], c.mweight);
        EXPECT_EQ(user["imhigh"], c.imhigh);
        EXPECT_EQ(user["imweight"], c.imweight);
    }
}

TEST(SettingsUnits, TheUnitSwitchShowsOneGroupAndIsStoredAtOnce) {
    DriverSession session;
    openSettings(session);
    session.run("tap \"Imperial\"\n");
    // Read without leaving the screen, which is what proves that the switch is stored at once. The
    // value 2 stands for imperial, and the app's state in memory must agree with the store.
    EXPECT_EQ(rows(session, "setting")[0]["isMetric"], 2);
    // The label is feet and inches, not a decimal number of feet: the default 67 in is 5 * 12 + 7,
    // shown as 5.7.
    EXPECT_EQ(session.textOf("btnimhigh_VALUE"), "5.7");
    EXPECT_EQ(session.textOf("btnimweight_UNIT"), "lbs");
    EXPECT_EQ(session.textOf("btnmhigh_VALUE"), "<none>");
    EXPECT_EQ(session.app().state.setting.isMetric, 2);
}

TEST(SettingsPush, AWeightChangeWhileConnectedWaitsFourSecondsAndSendsTheUserFrameAfterThree) {
    DriverSession session;
    openSettingsConnected(session);
    session.take();
    session.run("slide btnmweight 80\n");
    EXPECT_EQ(session.textOf("WIN_LOCK_LABEL"), "Please Wait...");
    EXPECT_FALSE(session.app().state.canTouch);

    // The two advances pin the delay to the millisecond: nothing is sent at 2999 ms and the frame
    // goes out at 3000. The next pair does the same for the lock, which still holds at 3999 ms and
    // is gone at 4000.
    EXPECT_TRUE(sentFrames(session.run("advance 2999\n")).empty());
    // The fourth byte is the new weight, 0x50 for 80 kg, and the last is the low byte of the sum
    // of the others: 0x40 + 0x00 + 0x9A + 0x50 = 0x12A, so 2A.
    EXPECT_EQ(sentFrames(session.run("advance 1\n")), (std::vector<std::string>{"40009A502A"}));
    session.run("advance 999\n");
    EXPECT_EQ(session.textOf("WIN_LOCK_LABEL"), "Please Wait...");
    session.run("advance 1\n");
    EXPECT_EQ(session.textOf("WIN_LOCK_LABEL"), "<none>");
    EXPECT_TRUE(session.app().state.canTouch);
    EXPECT_EQ(currentUser(session)["mweight"], 80);
}

TEST(SettingsPush, OpeningTheScreenWhileConnectedSendsTheUserFrameAndShowingItEndsTheWait) {
    DriverSession session;
    session.run(std::string("advance 5000\nconnect\nframe ") + kStatusFrame + "\nadvance 4000\n");
    session.take();
    openSettings(session);
    // The lock is already gone when the screen is shown, although the frame has yet to be sent.
    // This differs from a weight change, where the lock outlasts the frame by a second.
    EXPECT_EQ(session.textOf("WIN_LOCK_LABEL"), "<none>");
    EXPECT_EQ(session.textOf("btnConnect_LABEL"), "Treadmill");
    // `openSettings` has used up part of the delay, so the frame falls due within these five
    // seconds. It carries the default weight, 0x46 for 70 kg, and its checksum follows: 0x40 +
    // 0x9A + 0x46 = 0x120, so 20.
    EXPECT_EQ(sentFrames(session.run("advance 5000\n")), (std::vector<std::string>{"40009A4620"}));
}

TEST(SettingsPush, WhatTheConsoleDoesNotNeedIsNotPushedAndIsStoredOnLeaving) {
    DriverSession session;
    openSettingsConnected(session);
    session.take();
    session.run("slide btnmhigh 180\ntap \"Female\"\ninput nickname Ann\n");
    EXPECT_EQ(session.textOf("WIN_LOCK_LABEL"), "<none>");
    // Five seconds is longer than the three after which a push would send its frame, so an empty
    // list means that none was scheduled. The store still holds the old height at this point, 170,
    // until the screen is left.
    EXPECT_TRUE(sentFrames(session.run("advance 5000\n")).empty());
    EXPECT_EQ(currentUser(session)["mhigh"], 170);
    leaveSettings(session);
    EXPECT_EQ(currentUser(session)["mhigh"], 180);
    // The paired value is stored along with the edited one: 180 / 2.54 = 70.87, rounded to 71.
    EXPECT_EQ(currentUser(session)["imhigh"], 71);
    EXPECT_EQ(currentUser(session)["sex"], 2);
    EXPECT_EQ(currentUser(session)["nickname"], "Ann");
}

TEST(SettingsPush, WithoutAConsoleAWeightChangeIsStoredAndNothingLocks) {
    DriverSession session;
    openSettings(session);
    session.run("slide btnmweight 90\n");
    EXPECT_EQ(session.textOf("WIN_LOCK_LABEL"), "<none>");
    EXPECT_TRUE(session.app().state.canTouch);
    // Read while the screen is still open: unlike height, a changed weight is stored without
    // leaving. The pounds follow in the same step, 90 kg being 198.4 lb, stored as 198.
    EXPECT_EQ(currentUser(session)["mweight"], 90);
    EXPECT_EQ(currentUser(session)["imweight"], 198);
}

TEST(SettingsBluetooth, TheConnectButtonFollowsTheLinkAndDisconnects) {
    DriverSession session;
    openSettings(session);
    session.run("connect\n");
    // The link alone does not name the machine. The label stays at "Connecting..." until the
    // status frame arrives and identifies the console, and touch stays enabled meanwhile.
    EXPECT_EQ(session.textOf("btnConnect_LABEL"), "Connecting...");
    EXPECT_TRUE(session.app().state.canTouch);
    session.run(std::string("frame ") + kStatusFrame + "\n");
    EXPECT_EQ(session.textOf("btnConnect_LABEL"), "Treadmill");
    session.run("advance 5000\ntap btnConnect\n");
    EXPECT_EQ(session.textOf("btnConnect_LABEL"), "Connect to device");
    EXPECT_FALSE(session.app().state.isConnected);
    // No console to push to: a weight change locks nothing now.
    session.run("slide btnmweight 75\n");
    EXPECT_EQ(session.textOf("WIN_LOCK_LABEL"), "<none>");
}

TEST(SettingsBluetooth, TheTickBoxStoresTheModeAndShowsTheHeartIcon) {
    DriverSession session;
    openSettings(session);
    auto heartShown = [&] { return session.textOf("wearHeartValue") != "<none>"; };
    EXPECT_TRUE(heartShown());
    session.run("tap BLE_CHK\n");
    EXPECT_EQ(rows(session, "setting")[0]["isBLE"], 0);
    EXPECT_FALSE(heartShown());
    session.run("tap BLE_CHK\n");
    EXPECT_EQ(rows(session, "setting")[0]["isBLE"], 1);
    EXPECT_TRUE(heartShown());
}

TEST(SettingsBluetooth, AnIphoneStoresLowEnergyOnceTheScreenIsLeft) {
    // The store starts with mode 0, so the 1 read at the end can only have been written by the
    // app. With this model the tick box is not shown, which leaves the user no control there to
    // change it.
    const std::string documents = preparedStore("UPDATE setting SET isBLE = 0;");
    DriverSession session({"--documents", documents, "--model", "iPhone"});
    openSettings(session);
    EXPECT_EQ(session.textOf("BLE_CHK_LABEL"), "<none>");
    leaveSettings(session);
    EXPECT_EQ(rows(session, "setting")[0]["isBLE"], 1);
}

TEST(SettingsLogin, ALogInMakesALinkedProfileFromTheAccountsFields) {
    DriverSession session;
    openSettings(session);
    EXPECT_EQ(session.textOf("btnCalendar_LABEL"), "<none>");
    // A log-in takes two requests. The first answer is LOGIN_OK with the account's id directly
    // behind it, here acc-7, and it triggers the request for the profile, which the next `http`
    // line answers.
    session.run(std::string("tap \"Login\"\ninput username guest\ninput password ") + kPassword +
                "\ntap btnLogin\nhttp 200 LOGIN_OKacc-7\n");
    // The answer is a comma-separated list in which a number comes before each value. The spaces
    // and the empty field after the name are deliberate: parsing must cope with them, as the other
    // tests send the same list without either.
    session.run("http 200 1, Guest,, 2, 35, 3, female, 4, 150.4, 5, 65.6\n");
    const auto user = currentUser(session);
    EXPECT_EQ(user["nickname"], "Guest");
    EXPECT_EQ(user["age"], 35);
    EXPECT_EQ(user["sex"], 2);
    // The account gives pounds and inches, which are rounded first, and the metric side is derived
    // from the rounded values. So 65.6 in becomes 66, and 66 * 2.54 = 167.64 gives 168 cm, where
    // converting 65.6 directly would give 167. Likewise 150.4 lb becomes 150, which is 68 kg.
    EXPECT_EQ(user["imweight"], 150);
    EXPECT_EQ(user["imhigh"], 66);
    EXPECT_EQ(user["mhigh"], 168);
    EXPECT_EQ(user["mweight"], 68);
    EXPECT_EQ(user["wexUserId"], "acc-7");
    EXPECT_EQ(session.textOf("btnmhigh_VALUE"), "168");
    EXPECT_EQ(session.textOf("btnmweight_VALUE"), "68");
    EXPECT_EQ(session.textOf("btnLogin_LABEL"), "<none>");
    EXPECT_EQ(session.textOf("btnCalendar_LABEL"), "Workout Calendar");
    EXPECT_TRUE(session.app().state.canTouch);

    const auto logs = DriverSession::valuesOf(session.run("tap btnCalendar\nadvance 1000\n"), "log");
    // The calendar scene may or may not be registered in the app, and both are accepted: either it
    // opens, or the tap is answered with a log line saying so.
    if (session.app().hasScene("calendar")) {
        EXPECT_EQ(session.app().scenes.currentName(), "calendar");
    } else {
        EXPECT_NE(std::find(logs.begin(), logs.end(), "The screen calendar is not available in this version"),
                  logs.end());
    }
}

TEST(SettingsLogin, LoggingInTwiceGivesTwoProfilesOfTheAccountAndTheSecondIsCurrent) {
    DriverSession session;
    openSettings(session);
    const std::string login = std::string("tap \"Login\"\ninput username guest\ninput password ") + kPassword +
                              "\ntap btnLogin\nhttp 200 LOGIN_OKacc-7\nhttp 200 1,Guest,2,35,3,male,4,154,5,67\n";
    // The whole exchange is run twice in a row, so the first log-in must have closed its overlay
    // and ended its wait for the second to work. An account id already in the store does not make
    // the app reuse that profile: the default user plus two new rows make three.
    session.run(login + login);
    const auto users = rows(session, "user");
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[1]["wexUserId"], "acc-7");
    EXPECT_EQ(users[2]["wexUserId"], "acc-7");
    EXPECT_EQ(rows(session, "setting")[0]["currentUserId"], users[2]["id"]);
}

TEST(SettingsLogin, ASecondTapWhileTheAnswersAreAwaitedSendsNothingMore) {
    DriverSession session;
    openSettings(session);
    session.run("tap \"Login\"\ninput username guest\ninput password pw\n");
    // The second tap falls while the log-in answer is awaited, the third while the profile answer
    // is. The two requests counted are therefore the log-in and the profile, and the row count
    // below confirms that just one profile was added.
    const auto taps = session.run("tap btnLogin\ntap btnLogin\nhttp 200 LOGIN_OKacc-7\ntap btnLogin\n");
    int requests = 0;
    for (const auto& event : taps) requests += event.contains("request") ? 1 : 0;
    EXPECT_EQ(requests, 2);
    session.run("http 200 1,Guest,2,35,3,male,4,154,5,67\n");
    EXPECT_EQ(rows(session, "user").size(), 2u);
}

TEST(SettingsLogin, AnEightCharacterAnswerStillAsksForTheProfileWithAnEmptyId) {
    DriverSession session;
    openSettings(session);
    session.run("tap \"Login\"\ninput username guest\ninput password pw\ntap btnLogin\n");
    // LOGIN_OK is exactly eight characters, so nothing is left behind it for the id. The app takes
    // this as success all the same and asks for the profile with an empty id instead of reporting
    // a failure.
    const auto events = session.run("http 200 LOGIN_OK\n");
    std::vector<std::string> urls;
    for (const auto& event : events) {
        if (event.contains("request")) urls.push_back(event["request"]["url"]);
    }
    EXPECT_EQ(urls, (std::vector<std::string>{"http://127.0.0.1:8080/wexuser.asp?id="}));
}

TEST(SettingsLogin, WrongCredentialsAndNetworkFailuresKeepTheOverlayOpen) {
    DriverSession session;
    openSettings(session);
    session.run("tap \"Login\"\ninput username guest\ninput password pw\ntap btnLogin\nhttp 200 fail\n");
    EXPECT_EQ(session.textOf("LOGIN_FAIL_ALERT_TITLE"), "Sorry");
    EXPECT_EQ(session.textOf("LOGIN_FAIL_ALERT_CAPTION"), "Login failed");
    // The app sees the text fields through a port. The driver's implementation records them, and
    // the cast reaches that record, so visibility can be checked for fields that `textOf` does not
    // cover.
    auto* fields = dynamic_cast<pacelink::virtualports::RecordedTextFields*>(&session.app().ports.textFields);
    ASSERT_NE(fields, nullptr);
    // The password field is hidden while the alert is up and comes back when the alert is
    // dismissed.
    EXPECT_FALSE(fields->find("password")->isVisible);
    session.run("tap \"Okay\"\n");
    EXPECT_TRUE(fields->find("password")->isVisible);

    const struct {
        const char* name;
        const char* answers;
    } failures[] = {
        {"the log-in fails", "http fail\n"},
        {"the profile request fails", "http 200 LOGIN_OKacc-7\nhttp fail\n"},
    };
    // Each round taps `btnLogin` again without typing anything. As taps are ignored while an
    // answer is awaited, the second round works only if the failure before it ended the wait. The
    // second case fails after LOGIN_OK was received, and must still leave no profile behind, which
    // the row count at the end checks.
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        const auto logs = DriverSession::valuesOf(session.run(std::string("tap btnLogin\n") + failure.answers), "log");
        EXPECT_EQ(logs.back(), "error");
        EXPECT_EQ(session.textOf("btnLoginCancel_LABEL"), "Cancel");
        EXPECT_TRUE(fields->find("password")->isVisible);
    }
    // Cancelling has to undo what the overlay did to the screen below: the nickname field is
    // visible again and touch is enabled.
    session.run("tap btnLoginCancel\n");
    EXPECT_EQ(session.textOf("btnLoginCancel_LABEL"), "<none>");
    EXPECT_TRUE(fields->find("nickname")->isVisible);
    EXPECT_TRUE(session.app().state.canTouch);
    EXPECT_EQ(rows(session, "user").size(), 1u);
}

TEST(SettingsLogin, ThePasswordIsHiddenAndNeverStoredOrLogged) {
    DriverSession session;
    openSettings(session);
    auto* fields = dynamic_cast<pacelink::virtualports::RecordedTextFields*>(&session.app().ports.textFields);
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->find("password")->fieldOptions.kind, pacelink::ports::TextFieldKind::Secure);

    // The steps run through a log-in that succeeds, one that fails, the cancelling, the leaving of
    // the screen and the exit, so that whatever these write to disk is there before the folder is
    // searched.
    session.run(std::string("tap \"Login\"\ninput username guest\ninput password ") + kPassword +
                "\ntap btnLogin\nhttp 200 LOGIN_OKacc-7\nhttp 200 1,Guest,2,35,3,male,4,154,5,67\n");
    session.run(std::string("tap \"Login\"\ninput password ") + kPassword + "\ntap btnLogin\nhttp fail\n");
    session.run("tap btnLoginCancel\n");
    leaveSettings(session);
    session.run("system exit\n");

    EXPECT_FALSE(anyEventHolds(session.takeLines(), kPassword));
    for (const auto& user : rows(session, "user")) EXPECT_EQ(user["wexPassword"], "");
    // The files are read as raw bytes and not queried, so the password would be found in any table
    // or column, and in files other than the database as well.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(session.documents())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(kPassword), std::string::npos) << entry.path();
    }
}

TEST(SettingsLogin, ACloudAddressThatSendsThePasswordInClearIsWarnedOfAtStart) {
    const struct {
        const char* site;
        bool warned;
    } cases[] = {
        {"http://wex.example/", true},
        {"https://wex.example/", false},
        {"http://127.0.0.1:8080/", false},
    };
    // The site is examined at start-up, so no command is run: the first `takeLines` of a session
    // includes what was written while it was constructed. Plain http to a remote host is warned
    // of, while https and plain http to the local machine are not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        DriverSession session({"--site", c.site});
        EXPECT_EQ(anyEventHolds(session.takeLines(), "The setting site is"), c.warned);
    }
}
