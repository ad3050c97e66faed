// The program picker end to end through the scripted driver: the entries of each tab for
// the kind of machine connected, what a choice stores, the grid's scrolling and the
// machines that are turned away.

#include <algorithm>

#include "app/scene/program.h"
#include "workoutSupport.h"

using nlohmann::json;

namespace pacelink::testing {
namespace {

using scene::Program;

// The names of the grid's entries, in the order of the rows.
std::vector<std::string> entryNames(DriverSession& session) {
    std::vector<std::string> names;
    // The lookup gives a weak reference, so it is locked for the length of the walk. Without a
    // grid the result is an empty list, which makes the caller's comparison fail instead of
    // crashing here.
    const auto grid = session.app().toolkit().find<widgets::ScrollList>("programGrid").lock();
    if (!grid) return names;
    // Walks the grid's own rows and not the stage, because a row scrolled out of sight cannot be
    // found by name on the stage.
    for (std::size_t row = 0; row < grid->rowCount(); ++row) {
        for (const auto& object : grid->row(row)->children()) {
            // Entries are the groups of a row; children of other kinds are passed over.
            if (object->kind() == display::Kind::Group) names.push_back(object->name);
        }
    }
    return names;
}

// Both ends are included: keys("trea_cus_", 4, 7) gives four names, trea_cus_4 to trea_cus_7. A
// range with from above to gives an empty list.
std::vector<std::string> keys(const std::string& prefix, int from, int to) {
    std::vector<std::string> out;
    for (int n = from; n <= to; ++n) out.push_back(prefix + std::to_string(n));
    return out;
}

TEST(ProgramPicker, EachTabListsTheEntriesOfTheConnectedKind) {
    struct Case {
        const char* label;
        std::string status;  // empty: no console connected yet
        std::vector<std::string> presets, heartRate, custom;
    };
    const Case cases[] = {
        {"no console", "", keys("trea_", 0, 15), keys("trea_hrc_", 0, 3), keys("trea_cus_", 4, 7)},
        {"treadmill", kTreadmillStatus, keys("trea_", 0, 15), keys("trea_hrc_", 0, 3), keys("trea_cus_", 4, 7)},
        {"bike", kBikeStatus, keys("pro_", 0, 9), keys("pro_hrc_", 0, 3), keys("pro_cus_", 4, 7)},
        {"stepper", kStepperStatus, keys("pro_", 0, 9), keys("pro_hrc_", 0, 3), keys("pro_cus_", 4, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DriverSession session;
        if (c.status.empty()) {
            // With no console the picker is expected to list the treadmill's entries, the same as
            // in the next case.
            session.run("advance 3400\n");
        } else {
            connect(session, c.status);
        }
        openPicker(session);
        ASSERT_EQ(session.app().scenes.currentName(), "program");
        EXPECT_EQ(session.textOf("title"), "Programs");
        // Read before any tab is tapped, so this also checks that the picker opens on the presets.
        EXPECT_EQ(entryNames(session), c.presets);
        session.run("tap tab2\n");
        EXPECT_EQ(entryNames(session), c.heartRate);
        session.run("tap tab3\n");
        EXPECT_EQ(entryNames(session), c.custom);
    }
}

TEST(ProgramPicker, AChoiceStoresItsKeyAndId) {
    struct Case {
        const char* tab;
        const char* entry;
        // A preset keeps its number, a heart-rate key adds 4 (trea_hrc_2 gives 6) and a custom key
        // subtracts 3 (trea_cus_6 gives 3). Ids therefore overlap between tabs: 4 belongs to both
        // trea_hrc_0 and trea_cus_7, and only the name stored beside it tells them apart.
        int id;
    };
    // The user program's id is its number, the heart-rate one selects its percentage.
    const Case cases[] = {
        {"tab1", "trea_0", 0}, {"tab1", "trea_7", 7},      {"tab2", "trea_hrc_0", 4},
        {"tab2", "trea_hrc_2", 6}, {"tab3", "trea_cus_6", 3}, {"tab3", "trea_cus_7", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        DriverSession session;
        session.run("advance 3400\n");
        openPicker(session);
        // Nothing is stored before the choice, so the value read afterwards can only come from the
        // tap.
        EXPECT_EQ(session.dump("state programData"), (json{{"programData", nullptr}}));
        session.run(std::string("tap ") + c.tab + "\ntap " + c.entry + "\n");
        EXPECT_EQ(session.dump("state programData"), (json{{"programData", {{"name", c.entry}, {"id", c.id}}}}));
    }
}

TEST(ProgramPicker, OnlyTheCurrentTabsEntriesCanBeTapped) {
    DriverSession session;
    connect(session, kBikeStatus);
    openPicker(session);
    // A treadmill's entry on a bike, and a heart-rate entry on the presets tab, open nothing.
    for (const char* absent : {"trea_3", "pro_hrc_1", "pro_cus_6"}) {
        const auto events = session.run(std::string("tap ") + absent + "\n");
        // The driver reports a name it cannot reach as one error event. An entry of the current
        // tab that is merely scrolled away gives none, as the next test shows.
        ASSERT_EQ(eventsWith(events, "error").size(), 1u) << absent;
    }
    EXPECT_EQ(session.dump("state programData"), (json{{"programData", nullptr}}));
    // The same key that failed above works once its own tab is open; its id is 1 + 4 = 5.
    session.run("tap tab2\ntap pro_hrc_1\n");
    EXPECT_EQ(session.dump("state programData"), (json{{"programData", {{"name", "pro_hrc_1"}, {"id", 5}}}}));
}

TEST(ProgramPicker, ATapOutsideTheVisibleRowsScrollsTheGridFirst) {
    DriverSession session;
    session.run("advance 3400\n");
    openPicker(session);
    const auto grid = session.app().toolkit().find<widgets::ScrollList>("programGrid").lock();
    ASSERT_TRUE(grid);
    // Guards the premise: if the last row were visible from the start, the tap would need no
    // scrolling and the test would prove nothing.
    ASSERT_FALSE(session.app().stage.findByName("trea_15")) << "the last row starts out of sight";
    const auto events = session.run("tap trea_15\n");
    EXPECT_TRUE(eventsWith(events, "error").empty());
    EXPECT_EQ(session.dump("state programData"), (json{{"programData", {{"name", "trea_15"}, {"id", 15}}}}));
    // The choice alone does not show that the grid moved; the offset does.
    EXPECT_GT(grid->offset(), 0);
    session.run("advance 1000\n");
    EXPECT_EQ(session.app().scenes.currentName(), "normalProgram");
}

TEST(ProgramPicker, ATapAboveTheVisibleRowsScrollsBackAndTabsStartAtTheTop) {
    DriverSession session;
    session.run("advance 3400\n");
    openPicker(session);
    const auto grid = session.app().toolkit().find<widgets::ScrollList>("programGrid").lock();
    ASSERT_TRUE(grid);
    // A finger drags the grid to its end.
    const std::string toTheEnd = "touch began 280 250\ntouch moved 280 100\ntouch moved 280 -300\ntouch ended 280 -300\n";
    session.run(toTheEnd);
    // The finger travels 550 units upwards, from 250 to -300, and the grid has to stop exactly at
    // its limit.
    ASSERT_EQ(grid->offset(), grid->maxOffset());
    ASSERT_FALSE(session.app().stage.findByName("trea_1"));
    session.run("tap trea_1\n");
    EXPECT_EQ(session.dump("state programData"), (json{{"programData", {{"name", "trea_1"}, {"id", 1}}}}));
    // Less than one row pitch means that the first row is at least partly in view again; the
    // scroll back need not end at exactly 0.
    EXPECT_LT(grid->offset(), Program::kRowPitch);

    // A new session, because the choice above leads away from the picker to the program's own
    // screen.
    DriverSession again;
    again.run("advance 3400\n");
    openPicker(again);
    const auto other = again.app().toolkit().find<widgets::ScrollList>("programGrid").lock();
    // Goes through the other tabs and back, so the offset left by the drag would show up if a tab
    // kept it.
    again.run(toTheEnd + "tap tab2\ntap tab3\ntap tab1\n");
    EXPECT_EQ(other->offset(), 0);
    EXPECT_EQ(entryNames(again), keys("trea_", 0, 15));
}

TEST(ProgramPicker, AManualMachineIsTurnedAwayToTheMenu) {
    DriverSession session;
    connect(session, kManualBikeStatus);
    // The refusal comes while the picker is opening, so the alert is among the events returned
    // here.
    const auto events = openPicker(session);
    const auto alerts = eventsWith(events, "alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]["alert"], (json{{"title", "Sorry"},
                                        {"message", "This device can't use this function."},
                                        {"buttons", {"OK"}}}));
    // The menu takes over without waiting for the alert's button.
    session.run("advance 1000\n");
    EXPECT_EQ(session.app().scenes.currentName(), "menu");
    // An empty tree shows that the refused picker left nothing behind to go back to.
    EXPECT_EQ(session.dump("state sceneTree"), (json{{"sceneTree", json::array()}}));
}

}  // namespace
}  // namespace pacelink::testing
