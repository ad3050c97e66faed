// The user programs end to end: drawn with a finger on the bars, stored in the `custom`
// rows, shown again on the next visit, and run with their segments, their last-seconds
// guard on the console's readings, their end and their history row.

#include <sqlite3.h>

#include "app/main.h"
#include "app/plugins/UIBase.h"
#include "app/plugins/database.h"
#include "workoutSupport.h"

using nlohmann::json;

namespace pacelink::testing {
namespace {

// The content area of the driver's default model, and where the bars stand in it.
constexpr double kW = 570;
constexpr double kH = 320;
constexpr double kBarsLeft = 0.17 * kW + 32.4;
constexpr double kSpeedFoot = 0.67 * kH;
constexpr double kInclineFoot = kH;
constexpr double kTreadmillBar = 0.36 * kH;
constexpr double kResistanceFoot = 0.92 * kH;
constexpr double kResistanceBar = 0.6 * kH;

const std::string kZeros = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";

// The middle of bar n's column.
double barX(int n) {
    return kBarsLeft + 18 * (n - 1) + 9;
}

std::string listWith(std::initializer_list<std::pair<int, std::string>> values) {
    std::vector<std::string> items(20, "0");
    for (const auto& [segment, text] : values) items[static_cast<std::size_t>(segment - 1)] = text;
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i) list += (i ? "," : "") + items[i];
    return list;
}

// A connected machine with a user program screen opened on it the way the picker opens it:
// the choice in `programData`, then forward navigation.
class UserProgram {
public:
    explicit UserProgram(const std::string& status = kTreadmillStatus) { connect(session, status); }

    void open(const std::string& key, int id) {
        session.app().state.programData = app::ProgramData{key, id};
        session.app().ui().gotoScene("customProgram");
        // The warning that the app must stay in front, then the touch gate.
        session.run("advance 800\ntap \"Okay\"\nadvance 1200\n");
    }

    // The same through the picker's third tab, from the menu or from the picker itself.
    void choose(const std::string& key) {
        if (scene() != "program") openPicker(session);
        session.run("tap tab3\nadvance 300\ntap " + key + "\nadvance 800\ntap \"Okay\"\nadvance 1200\n");
    }

    void draw(double x, double y) {
        session.run("touch began " + std::to_string(x) + " " + std::to_string(y) + "\ntouch ended " +
                    std::to_string(x) + " " + std::to_string(y) + "\n");
    }

    // The stored row of a user program under a unit key.
    json row(int num, int isMetric = 1) {
        const json rows = session.dump("db custom")["custom"];
        for (const auto& row : rows) {
            if (row["num"] == num && row["isMetric"] == isMetric) return row;
        }
        return nullptr;
    }

    // How much of its bar a fill covers, from 0 to 1: the bar holds its track, then its fill.
    double fillOf(const std::string& bar, double length) {
        const auto* group = dynamic_cast<const display::Group*>(session.app().stage.findByName(bar));
        if (!group || group->numChildren() < 2) return -1;
        const auto* fill = dynamic_cast<const display::Rect*>(group->children()[1].get());
        return fill ? fill->height / length : -1;
    }

    std::string scene() { return session.app().scenes.currentName(); }

    DriverSession session;
};

TEST(UserPrograms, AFreshProgramIsEmptyAndTheLinkStaysQuietWhileTheUserDraws) {
    UserProgram screen;
    screen.open("trea_cus_4", 1);
    EXPECT_EQ(screen.scene(), "customProgram");
    EXPECT_EQ(screen.session.textOf("title"), "User Program 1");
    EXPECT_EQ(screen.session.textOf("cmdSpeed"), "0.0");
    EXPECT_EQ(screen.session.textOf("cmdIncline"), "0");
    EXPECT_DOUBLE_EQ(screen.fillOf("speedBar1", kTreadmillBar), 0);
    // The editor is open over the hidden pause overlay.
    EXPECT_TRUE(screen.session.app().stage.findByName("editStartBtn"));
    EXPECT_FALSE(screen.session.app().stage.findByName("startBtn"));

    const auto quiet = screen.session.run("advance 10000\n");
    EXPECT_TRUE(DriverSession::valuesOf(quiet, "sent").empty());

    // Once started, the empty program's speed is raised to the machine's lowest.
    screen.session.run("tap editStartBtn\nadvance 500\ntap startBtn\n");
    const auto started = DriverSession::valuesOf(screen.session.run("advance 4500\n"), "sent");
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started[0], withChecksum("20010800"));
}

TEST(UserPrograms, ADrawnProgramIsStoredAtTheStartAndShownAgain) {
    UserProgram screen;
    screen.choose("trea_cus_5");
    ASSERT_EQ(screen.scene(), "customProgram");
    EXPECT_EQ(screen.session.dump("state programData")["programData"], (json{{"name", "trea_cus_5"}, {"id", 2}}));
    // A quarter of the speed bar on a 0.8 to 16 km/h machine; 40 % of the incline bar of 0 to 15.
    screen.draw(barX(1), kSpeedFoot - 0.25 * kTreadmillBar);
    EXPECT_EQ(screen.session.textOf("cmdSpeed"), "4.6");
    EXPECT_EQ(screen.session.textOf("SLIDER_SPEED_VALUE"), "<none>");
    screen.draw(barX(5), kInclineFoot - 0.4 * kTreadmillBar);
    EXPECT_EQ(screen.session.textOf("cmdIncline"), "6");
    EXPECT_EQ(screen.row(2)["Inclines"], kZeros) << "nothing is stored before the start icon";

    screen.session.run("tap editStartBtn\nadvance 100\n");
    const json stored = screen.row(2);
    EXPECT_EQ(stored["Speeds"], listWith({{1, "4.6"}}));
    EXPECT_EQ(stored["Inclines"], listWith({{5, "6"}}));
    EXPECT_EQ(stored["Resistances"], kZeros);
    EXPECT_EQ(screen.row(2, 2)["Speeds"], kZeros) << "the rows under the other unit key stay as seeded";
    // The displays go back to segment 1, and the bars to value over span.
    EXPECT_EQ(screen.session.textOf("cmdSpeed"), "4.6");
    EXPECT_EQ(screen.session.textOf("cmdIncline"), "0");
    EXPECT_TRUE(screen.session.app().stage.findByName("startBtn"));

    screen.session.run("tap back\nadvance 1400\n");
    ASSERT_EQ(screen.scene(), "program");
    screen.choose("trea_cus_5");
    EXPECT_EQ(screen.session.textOf("cmdSpeed"), "4.6");
    EXPECT_NEAR(screen.fillOf("speedBar1", kTreadmillBar), 4.6 / 15.2, 1e-9);
    EXPECT_NEAR(screen.fillOf("inclineBar5", kTreadmillBar), 6.0 / 15, 1e-9);

    // After a switch to imperial the stored numbers are shown as they are, now as mph.
    screen.session.run("tap back\nadvance 1400\n");
    screen.session.app().state.setting.isMetric = app::kImperial;
    screen.choose("trea_cus_5");
    EXPECT_EQ(screen.session.textOf("cmdSpeed"), "4.6");
}

TEST(UserPrograms, LeavingWhileDrawingStoresNothing) {
    UserProgram screen;
    screen.open("trea_cus_7", 4);
    screen.draw(barX(3), kSpeedFoot - 0.5 * kTreadmillBar);
    screen.session.run("tap back\nadvance 1400\n");
    EXPECT_EQ(screen.scene(), "menu");
    EXPECT_EQ(screen.row(4)["Speeds"], kZeros);
}

TEST(UserPrograms, AProgramWhoseRowTheFileLacksIsAddedWhenSaved) {
    UserProgram screen;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((screen.session.documents() + "/data.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "DELETE FROM custom WHERE num = 2 AND isMetric = 1", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    screen.open("trea_cus_5", 2);
    EXPECT_EQ(screen.session.textOf("cmdSpeed"), "0.0");
    screen.draw(barX(1), kSpeedFoot - 0.25 * kTreadmillBar);
    screen.session.run("tap editStartBtn\nadvance 100\n");
    EXPECT_EQ(screen.row(2)["Speeds"], listWith({{1, "4.6"}}));
}

// Touches at the edges of the bars' columns and rows on a treadmill of 0.8 to 16 km/h and
// inclines 0 to 15: what each stores, or that it stores nothing.
TEST(UserPrograms, DrawingAtTheEdgesOfTheBars) {
    struct Case {
        const char* name;
        double x, y;
        std::string speeds, inclines;
    };
    const double mid = kSpeedFoot - 0.5 * kTreadmillBar;  // 8.4 km/h
    const std::vector<Case> cases = {
        {"on the left edge of the first column", kBarsLeft, mid, kZeros, kZeros},
        {"just inside the first column", kBarsLeft + 0.5, mid, listWith({{1, "8.4"}}), kZeros},
        {"just inside the last column", kBarsLeft + 359.5, mid, listWith({{20, "8.4"}}), kZeros},
        {"on the right edge of the last column", kBarsLeft + 360, mid, kZeros, kZeros},
        {"on the top of the speed row", barX(2), kSpeedFoot - kTreadmillBar, kZeros, kZeros},
        {"just under the top of the speed row", barX(2), kSpeedFoot - kTreadmillBar + 0.1,
         listWith({{2, "16"}}), kZeros},
        // The speed row's foot lies inside the incline row: only the incline is set there.
        {"just past the foot of the speed row", barX(2), kSpeedFoot + 0.01, kZeros, listWith({{2, "14"}})},
        {"where the two rows overlap", barX(2), kSpeedFoot - 1, listWith({{2, "0.9"}}),
         listWith({{2, "14"}})},
        {"on the foot of the incline row", barX(2), kInclineFoot, kZeros, kZeros},
        // The incline row's top lies inside the speed row, near the speed row's foot.
        {"just under the top of the incline row", barX(2), kInclineFoot - kTreadmillBar + 0.1,
         listWith({{2, "2.1"}}), listWith({{2, "15"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserProgram screen;
        screen.open("trea_cus_4", 1);
        screen.draw(c.x, c.y);
        screen.session.run("tap editStartBtn\nadvance 100\n");
        EXPECT_EQ(screen.row(1)["Speeds"], c.speeds);
        EXPECT_EQ(screen.row(1)["Inclines"], c.inclines);
    }
}

TEST(UserPrograms, ABikeDrawsResistanceAndWritesTheOtherListsBackAsRead) {
    UserProgram screen(kBikeStatus);
    const std::string speeds = listWith({{1, "4.5"}, {20, "12.5"}});
    ASSERT_TRUE(screen.session.app().database().saveCustom(1, 1, speeds, listWith({{2, "3"}}), kZeros));
    screen.open("pro_cus_4", 1);
    EXPECT_EQ(screen.session.textOf("cmdResistance"), "0");
    // Half of the bar on a machine of levels 1 to 16; bar 1 also moves the control.
    screen.draw(barX(1), kResistanceFoot - 0.5 * kResistanceBar);
    EXPECT_EQ(screen.session.textOf("cmdResistance"), "9");
    screen.draw(barX(7), kResistanceFoot - kResistanceBar + 0.1);
    screen.draw(barX(8), kResistanceFoot + 0.01);  // under the foot: nothing
    screen.session.run("tap editStartBtn\nadvance 100\n");
    const json stored = screen.row(1);
    EXPECT_EQ(stored["Resistances"], listWith({{1, "9"}, {7, "16"}}));
    EXPECT_EQ(stored["Speeds"], speeds);
    EXPECT_EQ(stored["Inclines"], listWith({{2, "3"}}));

    // A move of the control while the program runs redraws the segment on screen only.
    screen.session.run("tap startBtn\nadvance 16000\nslide SLIDER_RESISTANCE 12\n");
    EXPECT_NEAR(screen.fillOf("resistanceBar1", kResistanceBar), 12.0 / 15, 1e-9);
    EXPECT_NEAR(screen.fillOf("resistanceBar7", kResistanceBar), 1, 1e-9);
    // Twelve seconds of running leave a history row under the program's key.
    screen.session.run("tap back\nadvance 1000\n");
    EXPECT_EQ(screen.row(1)["Resistances"], listWith({{1, "9"}, {7, "16"}}));
    const json history = screen.session.dump("db history")["history"];
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["programeName"], "pro_cus_4");
    EXPECT_EQ(history[0]["device"], "DEV_Bike");
}

TEST(UserPrograms, TheDurationCanChangeOnlyBeforeTheStart) {
    UserProgram screen;
    screen.open("trea_cus_4", 1);
    screen.session.run("tap editStartBtn\nadvance 500\n");
    EXPECT_EQ(screen.session.textOf("durationMinutes"), "20");
    screen.session.run("slide SLIDER_TIME 10\n");
    EXPECT_EQ(screen.session.textOf("durationMinutes"), " 10");
    screen.session.run("tap startBtn\nadvance 4000\n");
    EXPECT_EQ(screen.session.textOf("time"), "00:09:59");
    screen.session.run("tap pause\nadvance 2500\nslide SLIDER_TIME 50\n");
    EXPECT_EQ(screen.session.textOf("durationMinutes"), " 10");
    EXPECT_EQ(screen.session.textOf("SLIDER_TIME_VALUE"), "10");
}

// User program 3 on a treadmill: 40 minutes of 120-second segments, the console's speed
// ignored in the last 3 s of a segment, the end and the record.
TEST(UserPrograms, ProgramThreeRunsFortyMinutesAndIgnoresReadingsJustBeforeEachBoundary) {
    UserProgram screen;
    screen.open("trea_cus_6", 3);
    screen.draw(barX(1), kSpeedFoot - 0.25 * kTreadmillBar);  // 4.6
    screen.draw(barX(2), kSpeedFoot - 0.5 * kTreadmillBar);   // 8.4
    screen.session.run("tap editStartBtn\nadvance 500\n");
    EXPECT_EQ(screen.session.textOf("durationMinutes"), "40");

    auto& s = screen.session.app().state;
    const auto runTo = [&](int elapsed) {
        screen.session.run("advance " + std::to_string((elapsed - s.time) * 1000) + "\n");
        ASSERT_EQ(s.time, elapsed);
    };
    // The console reports its belt speed.
    const auto report = [&](int speedTenths) {
        DataFrame frame;
        frame.main = speedTenths;
        screen.session.run("frame " + frame.hex() + "\n");
    };
    screen.session.run("tap startBtn\nadvance 4000\n");
    EXPECT_EQ(screen.session.textOf("time"), "00:39:59");
    runTo(100);
    report(50);
    EXPECT_EQ(screen.session.textOf("speed"), "5");
    runTo(118);
    report(70);
    EXPECT_EQ(screen.session.textOf("speed"), "5") << "2 s before the boundary the reading is ignored";
    runTo(120);
    EXPECT_EQ(screen.session.textOf("cmdSpeed"), "8.4");
    EXPECT_EQ(screen.session.textOf("speed"), "8.4") << "the new segment's target stands";
    runTo(122);
    report(70);
    EXPECT_EQ(screen.session.textOf("speed"), "7") << "2 s after the boundary it is shown";

    runTo(2399);
    EXPECT_EQ(screen.session.textOf("time"), "00:00:0 1");
    EXPECT_FALSE(s.isEnd);
    screen.session.run("advance 1000\n");
    EXPECT_TRUE(s.isEnd);
    EXPECT_EQ(screen.session.textOf("time"), "00:00:00");
    EXPECT_EQ(screen.session.textOf("endText"), "E N D");
    // The next data frame stops the machine.
    DataFrame frame;
    const auto sent =
        DriverSession::valuesOf(screen.session.run("frame " + frame.hex() + "\nadvance 2500\n"), "sent");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kStopFrame), 4);

    screen.session.run("tap back\nadvance 1000\n");
    const json history = screen.session.dump("db history")["history"];
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["programeName"], "trea_cus_6");
    EXPECT_EQ(history[0]["time"], "2400");
}

}  // namespace
}  // namespace pacelink::testing
