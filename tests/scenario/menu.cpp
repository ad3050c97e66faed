// The main menu through the scripted driver: the carousel, the connect button, the heart
// icon, and the device list on phones that host it in a screen of its own.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <numbers>

#include "app/scene/menu.h"
#include "support/DriverSession.h"

using pacelink::testing::DriverSession;

namespace {

// Enough virtual time for a fresh session to reach the menu; the tests read the caption or tap its
// icons right after it.
constexpr const char* kToMenu = "advance 5000\n";

// Compares whole texts, so looking for "72" is not satisfied by a longer text such as "172". It
// reads the dumped screen, which suits texts looked up by content instead of by object name.
bool screenShows(DriverSession& session, const std::string& text) {
    const nlohmann::json screen = session.dump("screen");
    for (const auto& item : screen["texts"]) {
        if (item["text"] == text) return true;
    }
    return false;
}

// Edits the session's database file directly. The UPDATE has no WHERE, so it sets the flag in
// every row, and it needs the setting table to exist already. A failed ASSERT returns from this
// helper only; the calling test runs on.
void setBle(const std::string& documents, int isBLE) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((documents + "/data.db").c_str(), &db), SQLITE_OK);
    const std::string sql = "UPDATE setting SET isBLE = " + std::to_string(isBLE);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

}  // namespace

TEST(Menu, ATapOnTheOppositeIconTurnsTheCarouselToIt) {
    // The icon opposite the centred one sits right behind it, so no finger reaches it on
    // the screen; the tap is made on the screen object itself.
    DriverSession session;
    session.run(kToMenu);
    ASSERT_EQ(session.textOf("caption"), "Quick start");
    auto* menu = dynamic_cast<pacelink::scene::Menu*>(session.app().scenes.current());
    ASSERT_NE(menu, nullptr);
    const double before = menu->rotation();
    menu->onIconTap(2);
    session.run("advance 2000\n");
    EXPECT_EQ(session.textOf("caption"), "History");
    // The carousel has six places, so one step is 2π/6, about 1.05 rad, and the opposite icon is
    // three steps or π away. The tolerance of 0.2 is well under a step, so stopping one place
    // early or late fails, and so does a half turn with the opposite sign.
    EXPECT_NEAR(menu->rotation() - before, 3 * 2 * std::numbers::pi / 6, 0.2);
}

TEST(Menu, ATapOnANeighbourTurnsOneStepTheShortWay) {
    DriverSession session;
    session.run(kToMenu);
    session.run("tap exitbtn\nadvance 2000\n");
    EXPECT_EQ(session.textOf("caption"), "Exit app");
    session.run("tap program\nadvance 2000\n");
    EXPECT_EQ(session.textOf("caption"), "Programs");
}

TEST(Menu, AnEntryWithoutItsScreenIsLoggedAndOpensNothing) {
    DriverSession session;
    session.run(kToMenu);
    // Screens arrive one by one; the check runs on whichever entry has none yet.
    std::string missing;
    // The last of the three without a scene wins; the name stays empty when all of them exist, and
    // then the test is skipped.
    for (const char* entry : {"history", "setting", "program"}) {
        if (!session.app().hasScene(entry)) missing = entry;
    }
    if (missing.empty()) GTEST_SKIP() << "every entry of the menu has its screen";
    auto* menu = dynamic_cast<pacelink::scene::Menu*>(session.app().scenes.current());
    ASSERT_NE(menu, nullptr);
    const auto& entries = menu->entries();
    // Icon ids count from 1 while the list counts from 0: an entry at index 1 has id 2.
    const int id = static_cast<int>(std::find(entries.begin(), entries.end(), missing) - entries.begin()) + 1;
    // The entry may stand behind the centred one, out of a finger's reach: the first tap
    // turns the carousel to it, the second opens it.
    menu->onIconTap(id);
    // The turn has to finish before the second tap, which is meant for a centred entry.
    session.run("advance 2000\n");
    menu->onIconTap(id);
    const auto logs = DriverSession::valuesOf(session.run("advance 2000\n"), "log");
    EXPECT_EQ(session.app().scenes.currentName(), "menu");
    EXPECT_NE(std::find(logs.begin(), logs.end(), "The screen " + missing + " is not available in this version"),
              logs.end());
}

TEST(Menu, TheConnectButtonAsksForTheWearableFirstThenOpensTheList) {
    DriverSession session;
    session.run(kToMenu);
    const auto events = session.run("tap mbtnConnect\n");
    // Without this flag the test would pass when no alert came, since the checks inside the loop
    // would never run.
    bool alerted = false;
    for (const auto& event : events) {
        if (event.contains("alert")) {
            alerted = true;
            EXPECT_EQ(event["alert"]["title"], "Bluetooth");
            EXPECT_EQ(event["alert"]["message"],
                      "If you would like to use wearable heart rate measurement, connect it before connecting it to "
                      "sports device.");
        }
    }
    EXPECT_TRUE(alerted);
    session.run("alert 1\n");
    // The answer stores false, which differs from the null that is found when the question was
    // never asked.
    EXPECT_EQ(session.dump("state isConnectHeartWear")["isConnectHeartWear"], false);
}

TEST(Menu, AConnectedBikeIsNamedOnTheButtonAndATapDisconnects) {
    DriverSession session;
    session.run(kToMenu);
    // The button can name the machine only after this frame has arrived; the connection alone does
    // not tell its kind.
    session.run("connect\nadvance 3000\nframe 4004781001050000D2\n");
    ASSERT_TRUE(screenShows(session, "Bike")) << session.dump("screen").dump();
    session.run("advance 100\ntap mbtnConnect\n");
    EXPECT_TRUE(screenShows(session, "Connect to device"));
    EXPECT_EQ(session.dump("state isConnected")["isConnected"], false);
}

TEST(Menu, TheHeartIconDoesNothingWhileAConsoleIsConnected) {
    DriverSession session;
    session.run(kToMenu);
    session.run("connect\nadvance 3000\nframe 400464A0080F00005F\n");
    const auto events = session.run("tap heart\n");
    for (const auto& event : events) EXPECT_FALSE(event.contains("alert"));
    // Null means that neither answer was stored, so this still catches a question that the loop
    // over the events missed.
    EXPECT_TRUE(session.dump("state isConnectHeartWear")["isConnectHeartWear"].is_null());
}

TEST(Menu, TheHeartIconShowsOnlyWithBluetoothLowEnergy) {
    for (int isBLE : {1, 0}) {
        SCOPED_TRACE(isBLE);
        // The first session is there to create the database. The flag is then changed on disk, and
        // a second session started on the same folder picks it up.
        DriverSession first;
        setBle(first.documents(), isBLE);
        DriverSession session({"--documents", first.documents()});
        session.run(kToMenu);
        session.run("wear 72\n");
        EXPECT_EQ(screenShows(session, "72"), isBLE == 1);
    }
}

TEST(Menu, OnAPhoneThatHostsTheListTheDeviceListIsAScreenWithABackArrow) {
    DriverSession session({"--model", "iPhone"});
    session.run(kToMenu);
    // This model starts with a different entry centred than the default one, which shows "Quick
    // start".
    ASSERT_EQ(session.textOf("caption"), "Settings");
    session.run("tap mbtnConnect\nalert 1\nadvance 1000\n");
    EXPECT_EQ(session.app().scenes.currentName(), "devicelist");
    EXPECT_EQ(session.textOf("title"), "Device List");
    // The tree holds the screens to go back to, without the current one: "menu" while the device
    // list is open, and nothing once the back arrow has used it up.
    EXPECT_EQ(session.dump("state sceneTree")["sceneTree"], nlohmann::json::array({"menu"}));
    session.run("tap back\nadvance 1000\n");
    EXPECT_EQ(session.app().scenes.currentName(), "menu");
    EXPECT_EQ(session.dump("state sceneTree")["sceneTree"], nlohmann::json::array());
}
