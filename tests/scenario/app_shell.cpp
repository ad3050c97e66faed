// The app shell end to end through the scripted driver: start-up, the store it creates,
// the menu, the console link and the locale.

#include <sqlite3.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/DriverSession.h"

using pacelink::testing::DriverSession;
using nlohmann::json;

namespace {

constexpr const char* kToMenu = "advance 5000\n";  // loading, the fade, the spin and the icons fading in

// Matches a whole text item, not a part of one. Every call takes a fresh dump, so the answer holds
// for the moment of the call.
bool screenShows(DriverSession& session, const std::string& text) {
    const nlohmann::json screen = session.dump("screen");
    for (const auto& item : screen["texts"]) {
        if (item["text"] == text) return true;
    }
    return false;
}

// Gives the CREATE TABLE statements in rowid order. SQLite's own sqlite_sequence table is left out
// so that the count covers the app's tables alone. Opening read-only means that a missing file is
// not created and yields an empty list.
std::vector<std::string> schemaOf(const std::string& path) {
    sqlite3* db = nullptr;
    std::vector<std::string> sql;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' ORDER BY rowid",
                           -1, &statement, nullptr);
        // The statement stays null when preparing fails; the loop is then skipped, and finalizing
        // null does nothing.
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            sql.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    // Called after a failed open too, because SQLite may hand back a handle even then.
    sqlite3_close(db);
    return sql;
}

}  // namespace

TEST(AppShell, AnEmptyFolderGetsTheStoreWithItsDefaultRows) {
    DriverSession session;
    session.take();
    const std::string path = session.documents() + "/data.db";
    ASSERT_TRUE(std::filesystem::exists(path));
    const auto schema = schemaOf(path);
    // ASSERT, since the lines below index the first and the fifth table.
    ASSERT_EQ(schema.size(), 5u);
    EXPECT_NE(schema[0].find("user"), std::string::npos);
    EXPECT_NE(schema[4].find("mapRoad"), std::string::npos);

    const json users = session.dump("db user")["user"];
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]["nickname"], "User");
    EXPECT_EQ(users[0]["mweight"], 70);
    const json setting = session.dump("db setting")["setting"];
    ASSERT_EQ(setting.size(), 1u);
    EXPECT_EQ(setting[0]["isBLE"], 1);
    EXPECT_EQ(session.dump("db custom")["custom"].size(), 8u);
}

TEST(AppShell, LoadingLeadsToTheMenuAfterTwoAndAHalfSecondsAndTheFade) {
    DriverSession session;
    // 2500 ms of loading and 800 ms for the fade; both scene events fall in this one run.
    const auto scenes = DriverSession::valuesOf(session.run("advance 2500\nadvance 800\n"), "scene");
    EXPECT_EQ(scenes, (std::vector<std::string>{"loading", "menu"}));
}

TEST(AppShell, ATouchOnTheLoadingImageGoesToTheMenuOnce) {
    DriverSession session;
    // The events of this run, "loading" among them, are dropped. The next one goes well past the
    // 2500 ms at which loading would end by itself, so a single "menu" shows that the timer does
    // not change the scene a second time.
    session.run("advance 1000\ntap loadingImage\n");
    const auto scenes = DriverSession::valuesOf(session.run("advance 5000\n"), "scene");
    EXPECT_EQ(scenes, (std::vector<std::string>{"menu"}));
    EXPECT_EQ(session.app().scenes.currentName(), "menu");
}

TEST(AppShell, TheMenuRestsOnItsEntryForThePlatform) {
    struct Case {
        const char* model;
        const char* caption;
    };
    for (const Case& c : {Case{"Desktop", "Quick start"}, Case{"iPhone", "Settings"}, Case{"Pixel 7", "Quick start"}}) {
        SCOPED_TRACE(c.model);
        // The model is a start option, so each case needs a session of its own.
        DriverSession session({"--model", c.model});
        session.run(kToMenu);
        EXPECT_EQ(session.textOf("caption"), c.caption);
    }
}

TEST(AppShell, ConnectingSendsTheUserFrameAndTheStatusFrameNamesTheMachine) {
    DriverSession session;
    session.run(kToMenu);
    session.run("connect\n");
    EXPECT_TRUE(screenShows(session, "Connecting..."));
    const auto sent = DriverSession::valuesOf(session.run("advance 3000\n"), "sent");
    // The last byte is the low byte of the sum of those before it: 40 + 00 + 9A + 46 = 120 in hex,
    // so 20.
    EXPECT_EQ(sent, (std::vector<std::string>{"40009A4620"}));
    // The limits checked below can be read off this frame: A0 is 160, a top speed of 16.0 in
    // tenths; 08 is 0.8; 0F is an incline of 15. The checksum 5F is the low byte of the sum 15F.
    session.run("frame 400464A0080F00005F\n");
    EXPECT_TRUE(screenShows(session, "Treadmill"));
    EXPECT_EQ(session.dump("state maxSpeed")["maxSpeed"], 16.0);
    EXPECT_EQ(session.dump("state minSpeed")["minSpeed"], 0.8);
    EXPECT_EQ(session.dump("state maxIncline")["maxIncline"], 15);
    EXPECT_EQ(session.dump("state minIncline")["minIncline"], 0);
    EXPECT_EQ(session.dump("state isEndDeviceStatusQuery")["isEndDeviceStatusQuery"], true);
}

TEST(AppShell, OnIosTheBridgesEventsReachTheSameHandlers) {
    for (const char* model : {"iPhone", "iPad", "iPod"}) {
        SCOPED_TRACE(model);
        DriverSession session({"--model", model, "--console", "sim:bike"});
        session.run(kToMenu);
        EXPECT_EQ(session.dump("state mobileType")["mobileType"], "ios");
        // The simulated bike answers by itself, so unlike the test above this one feeds in no
        // status frame.
        const auto events = session.run("connect\nadvance 3200\n");
        EXPECT_EQ(DriverSession::valuesOf(events, "sent"), (std::vector<std::string>{"40009A4620"}));
        EXPECT_EQ(session.dump("state isEndDeviceStatusQuery")["isEndDeviceStatusQuery"], true);
        EXPECT_EQ(session.dump("state device")["device"], "DEV_Bike");
        session.run("wear 72\n");
        EXPECT_EQ(session.dump("state wearHeartrate")["wearHeartrate"], 72);
        session.run("disconnect\n");
        EXPECT_EQ(session.dump("state isConnected")["isConnected"], false);
        EXPECT_TRUE(screenShows(session, "The connection is break!"));
    }
}

TEST(AppShell, ALostConnectionShowsTheBreakBox) {
    DriverSession session;
    session.run(kToMenu);
    session.run("connect\nadvance 3000\nframe 400464A0080F00005F\ndisconnect\n");
    EXPECT_TRUE(screenShows(session, "The connection is break!"));
    EXPECT_TRUE(screenShows(session, "Okay"));
    EXPECT_TRUE(screenShows(session, "Connect to device"));
    // Touch is locked while the box is up and comes back only after Okay and the time for it to
    // go.
    EXPECT_EQ(session.dump("state canTouch")["canTouch"], false);
    session.run("tap \"Okay\"\nadvance 1000\n");
    EXPECT_FALSE(screenShows(session, "The connection is break!"));
    EXPECT_EQ(session.dump("state canTouch")["canTouch"], true);
}

// Each frame gets a new session, so that no case starts from what another left behind. The
// connection is waiting for its status frame when the bad one arrives, and it must still be
// waiting afterwards.
TEST(AppShell, AMalformedFrameChangesNothingAndSendsNothing) {
    const std::vector<std::pair<const char*, const char*>> frames = {
        {"too short", "400464A0080F005F"},
        {"wrong lead", "410464A0080F00005F"},
        {"wrong checksum", "400464A0080F000060"},
        {"not hex", "40046ZA0080F00005F"},
        {"empty", ""},
        {"data length with the status lead", "4040008501230045780103CA"},
    };
    for (const auto& [label, frame] : frames) {
        SCOPED_TRACE(label);
        DriverSession session;
        session.run(kToMenu);
        session.run("connect\nadvance 3000\n");
        const json before = session.dump("state maxSpeed");
        // The 5000 ms after the frame give a delayed reply time to appear.
        const auto events = session.run(std::string("frame ") + frame + "\nadvance 5000\n");
        EXPECT_TRUE(DriverSession::valuesOf(events, "sent").empty());
        EXPECT_EQ(session.dump("state maxSpeed"), before);
        EXPECT_EQ(session.dump("state isEndDeviceStatusQuery")["isEndDeviceStatusQuery"], false);
        EXPECT_TRUE(screenShows(session, "Connecting..."));
    }
}

TEST(AppShell, TheStringTableFollowsTheLocale) {
    struct Case {
        const char* locale;
        const char* language;
        const char* table;
    };
    // zh_TW has a table of its own while zh_HK falls back to English, so the language alone does
    // not decide. The table's name is not compared with the app's; it only tells whether the
    // caption should be the English one.
    for (const Case& c : {Case{"zh_TW", "zh", "il18n.zh_TW"}, Case{"zh_HK", "zh", "il18n.en"},
                          Case{"pt_BR", "pt", "il18n.pt"}}) {
        SCOPED_TRACE(c.locale);
        DriverSession session({"--locale", c.locale, "--language", c.language});
        const auto logs = DriverSession::valuesOf(session.take(), "log");
        // The start-up log must name the full locale, not just the language.
        EXPECT_NE(std::find(logs.begin(), logs.end(), std::string("id:") + c.locale), logs.end());
        session.run(kToMenu);
        EXPECT_EQ(session.app().str("quick"), session.textOf("caption"));
        const bool english = std::string(c.table) == "il18n.en";
        EXPECT_EQ(session.textOf("caption") == "Quick start", english);
    }
}

TEST(AppShell, SuspendAndResumeRecordTheGap) {
    DriverSession session;
    session.run("system suspend\nadvance 95000\nsystem resume\n");
    // The gap is in whole seconds: 95000 ms gives 95. The second gap below replaces it; adding up
    // would give 100.
    EXPECT_EQ(session.dump("state sleepTime")["sleepTime"], 95);
    session.run("system suspend\nadvance 5000\nsystem resume\n");
    EXPECT_EQ(session.dump("state sleepTime")["sleepTime"], 5);
}

TEST(AppShell, ABadCommandIsReportedAndTheDriverGoesOn) {
    DriverSession session;
    // The first four lines are each wrong in their own way and give one error apiece. The last is
    // valid, and its 3400 ms are enough to reach the menu, which shows that the driver still
    // obeys.
    const auto events = session.run("jump 3\nadvance x\ntap nothingHere\ndump db secrets\nadvance 3400\n");
    int errors = 0;
    for (const auto& event : events) errors += event.contains("error") ? 1 : 0;
    EXPECT_EQ(errors, 4);
    EXPECT_EQ(session.app().scenes.currentName(), "menu");
}
