// The preset programs end to end through the scripted driver: the segments of a preset
// and the control frame of each, the targets in both unit systems, the shift of the
// profile by the controls and its bounds, the readings while a segment settles, the
// duration control, the refusal of an id outside the table and the history row.

#include <sqlite3.h>

#include <map>

#include "app/scene/normalProgram.h"
#include "workoutSupport.h"

using nlohmann::json;

namespace pacelink::testing {
namespace {

int byteOf(const std::string& hex, std::size_t index) {
    return std::stoi(hex.substr(index * 2, 2), nullptr, 16);
}

void setUnits(const std::string& documents, int isMetric) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((documents + "/data.db").c_str(), &db), SQLITE_OK);
    const std::string sql = "UPDATE setting SET isMetric = " + std::to_string(isMetric);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// A connected machine with a preset opened from the picker, its notice dismissed and its
// touch gate open.
class Preset {
public:
    explicit Preset(const std::string& status = kTreadmillStatus, int userUnits = app::kMetric) {
        session.run("advance 100\n");
        // The link reads the settings row again when it connects.
        setUnits(session.documents(), userUnits);
        connect(session, status);
    }

    void open(const std::string& key) {
        openPicker(session);
        session.run("tap " + key + "\nadvance 800\ntap \"Okay\"\nadvance 1200\n");
    }

    scene::NormalProgram& screen() {
        auto* shown = dynamic_cast<scene::NormalProgram*>(session.app().scenes.current());
        if (!shown) throw std::runtime_error("the preset screen is not shown");
        return *shown;
    }

    // Starts the workout and runs the console through the countdown.
    void start() {
        session.run("tap startBtn\n");
        run(4000);
    }

    std::vector<json> run(std::int64_t ms) { return runWithConsole(session, ms, [this] { return console(); }); }

    // Runs until the clock shows `elapsed` seconds.
    void runTo(int elapsed) {
        while (session.app().state.time < elapsed && !session.app().state.isEnd) run(100);
    }

    DriverSession session;
    std::function<DataFrame()> console = [] { return DataFrame{}; };
};

// The last control frame of each segment, which the targets of the segment have reached.
std::map<int, std::string> lastFrameOfEachSegment(Preset& preset, std::vector<int>* boundaries) {
    std::map<int, std::string> frames;
    int segment = preset.screen().segment();
    while (!preset.session.app().state.isEnd) {
        for (const auto& sent : DriverSession::valuesOf(preset.run(100), "sent")) {
            if (isControlFrame(sent)) frames[segment] = sent;
        }
        if (preset.screen().segment() != segment) {
            segment = preset.screen().segment();
            boundaries->push_back(preset.session.app().state.time);
        }
    }
    return frames;
}

TEST(Presets, EachSegmentOfAFifteenMinutePresetSendsItsTargets) {
    struct Case {
        const char* label;
        std::string status;
        const char* key;
        // The bytes of the control frame that carry the targets, for each segment.
        std::function<std::vector<int>(int segment)> targets;
    };
    const double trea0Speed[] = {1, 1, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 1, 1};
    const int trea0Incline[] = {1, 1, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 2, 1, 1};
    const int pro0[] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 10, 11, 11};
    const int pro9[] = {1, 1, 15, 15, 1, 1, 15, 15, 1, 1, 15, 15, 1, 1, 15, 15, 1, 1, 15, 15};
    const Case cases[] = {
        // Metric: the mph rows times 1.6, in tenths of km/h.
        {"trea_0 on a treadmill", kTreadmillStatus, "trea_0",
         [&](int n) {
             return std::vector<int>{static_cast<int>(std::lround(trea0Speed[n - 1] * 16)), trea0Incline[n - 1]};
         }},
        // Two-digit resistances reach the console unchanged, 11 in the last two segments.
        {"pro_0 on a bike", kBikeStatus, "pro_0", [&](int n) { return std::vector<int>{pro0[n - 1], 0}; }},
        // A machine of 10 levels holds the 15s of the profile at its top level.
        {"pro_9 on a bike of 10 levels", statusFrame(0x04, 0x78, 10, 1, 0, 0), "pro_9",
         [&](int n) { return std::vector<int>{std::min(pro9[n - 1], 10), 0}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Preset preset(c.status);
        preset.open(c.key);
        ASSERT_EQ(preset.screen().duration(), 900);
        preset.start();
        std::vector<int> boundaries;
        const auto frames = lastFrameOfEachSegment(preset, &boundaries);

        std::vector<int> expected;
        for (int n = 2; n <= 20; ++n) expected.push_back(45 * (n - 1));
        EXPECT_EQ(boundaries, expected);
        EXPECT_EQ(preset.session.app().state.time, 900);
        for (int n = 1; n <= 20; ++n) {
            ASSERT_TRUE(frames.count(n)) << "segment " << n;
            const std::string& frame = frames.at(n);
            EXPECT_EQ((std::vector<int>{byteOf(frame, 2), byteOf(frame, 3)}), c.targets(n))
                << "segment " << n << ": " << frame;
        }
        EXPECT_EQ(preset.session.textOf("endText"), "E N D");
        EXPECT_EQ(preset.session.textOf("time"), "00:00:00");
        // The console's next data frame stops the machine, and nothing but the stop frames
        // follows them.
        preset.session.run("frame " + DataFrame{}.hex() + "\n");
        auto after = DriverSession::valuesOf(preset.run(5000), "sent");
        const auto firstStop = std::find(after.begin(), after.end(), kStopFrame);
        after.erase(after.begin(), firstStop);
        EXPECT_EQ(after, std::vector<std::string>(4, kStopFrame));
    }
}

// The speed byte of the control frames sent from now on, until one is sent.
int nextSpeedByte(Preset& preset) {
    for (int step = 0; step < 50; ++step) {
        for (const auto& sent : DriverSession::valuesOf(preset.run(100), "sent")) {
            if (isControlFrame(sent)) return byteOf(sent, 2);
        }
    }
    return -1;
}

TEST(Presets, Trea7TargetsInBothUnitSystemsOnBothConsoles) {
    // An imperial console of 0.5 to 10.0 mph, incline 0 to 15.
    const std::string imperialTreadmill = statusFrame(0x00, 0x64, 100, 5, 15, 0);
    struct Case {
        const char* label;
        std::string status;
        int userUnits;
        const char* first;  // segment 1's target as shown
        const char* second;
        int firstByte;  // in the console's tenths
        int secondByte;
    };
    // Shown, the mph rows are multiplied by 1.6 in metric; sent, they cross into the
    // console's units with the exact factor.
    const Case cases[] = {
        {"metric user, metric console", kTreadmillStatus, app::kMetric, "3.2", "5.6", 32, 56},
        {"metric user, imperial console", imperialTreadmill, app::kMetric, "3.2", "5.6", 20, 35},
        {"imperial user, metric console", kTreadmillStatus, app::kImperial, "2.0", "3.5", 32, 56},
        {"imperial user, imperial console", imperialTreadmill, app::kImperial, "2.0", "3.5", 20, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Preset preset(c.status, c.userUnits);
        preset.open("trea_7");
        EXPECT_EQ(preset.session.textOf("cmdSpeed"), c.first);
        preset.start();
        EXPECT_EQ(nextSpeedByte(preset), c.firstByte);
        preset.runTo(45);
        EXPECT_EQ(preset.session.textOf("cmdSpeed"), c.second);
        preset.run(1600);
        EXPECT_EQ(nextSpeedByte(preset), c.secondByte);
    }
}

TEST(Presets, TheSpeedControlShiftsTheRestOfTheProfileWithinTheMachinesRange) {
    // trea_0 in metric on a treadmill of 0.8 to 16 km/h: the profile runs from 1.6 to 4.8,
    // so the shift is bounded to -0.8 … 11.2.
    struct Case {
        const char* label;
        int atElapsed;  // when the control moves: segment 1 (1.6) or segment 5 (4.8)
        double slideTo;
        const char* shown;      // where the control comes to rest
        const char* segment17;  // the target of segment 17 (3.2) after the shift
    };
    const Case cases[] = {
        {"to 8.0 in segment 5", 181, 8.0, "8.0", "6.4"},
        {"to the top in segment 1", 0, 16, "12.8", "14.4"},
        {"to the bottom in segment 5", 181, 0.8, "4.0", "2.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Preset preset;
        preset.open("trea_0");
        preset.start();
        preset.runTo(c.atElapsed);
        preset.session.run("slide SLIDER_SPEED " + std::to_string(c.slideTo) + "\n");
        EXPECT_EQ(preset.session.textOf("cmdSpeed"), c.shown);
        preset.runTo(16 * 45);
        EXPECT_EQ(preset.screen().segment(), 17);
        EXPECT_EQ(preset.session.textOf("cmdSpeed"), c.segment17);
    }
}

TEST(Presets, TheInclineControlNeverTakesASegmentBelowLevel) {
    // trea_3's lowest incline is 1, so no segment may be lowered by more than 1.
    Preset preset;
    preset.open("trea_3");
    preset.session.run("slide SLIDER_INCLINE -3\n");
    EXPECT_EQ(preset.session.textOf("cmdIncline"), "0");
    preset.start();
    preset.runTo(4 * 45 + 1);
    EXPECT_EQ(preset.session.textOf("cmdIncline"), "2");  // segment 5's 3, shifted by -1
    preset.session.run("slide SLIDER_INCLINE 0\n");
    EXPECT_EQ(preset.session.textOf("cmdIncline"), "2");
    // The bars of the segments still to come are drawn shifted.
    EXPECT_NEAR(preset.screen().bars().fill(plugins::BarRow::Incline, 7), 0.0 / 15, 1e-9);
    EXPECT_NEAR(preset.screen().bars().fill(plugins::BarRow::Incline, 8), 2.0 / 15, 1e-9);
}

TEST(Presets, ReadingsAreIgnoredWhileASegmentSettles) {
    Preset preset;
    preset.open("trea_7");
    preset.start();
    preset.runTo(46);  // 1 s into segment 2
    DataFrame walking;
    walking.main = 40;
    preset.session.run("frame " + walking.hex() + "\n");
    EXPECT_EQ(preset.session.textOf("speed"), "5.6");
    preset.runTo(49);  // 4 s into it
    preset.session.run("frame " + walking.hex() + "\n");
    EXPECT_EQ(preset.session.textOf("speed"), "4");
}

TEST(Presets, TheDurationControlSetsTheSegmentsUntilTheClockHasTicked) {
    Preset preset;
    preset.open("trea_0");
    preset.session.run("slide SLIDER_TIME 10\n");
    EXPECT_EQ(preset.session.textOf("durationMinutes"), " 10");
    preset.start();
    preset.runTo(29);
    EXPECT_EQ(preset.screen().segment(), 1);
    preset.runTo(30);
    EXPECT_EQ(preset.screen().segment(), 2);
    // Paused, the clock has ticked: the control goes back to the running duration.
    preset.session.run("tap pause\nadvance 1000\nslide SLIDER_TIME 50\n");
    EXPECT_EQ(preset.screen().duration(), 600);
    EXPECT_EQ(preset.session.app().toolkit().find<widgets::Slider>("SLIDER_TIME").lock()->value(), 10);
}

TEST(Presets, ACalendarLengthReplacesTheDefault) {
    Preset preset;
    openPicker(preset.session);
    preset.session.app().state.calendarRunTime = 30 * 60;
    preset.session.run("tap trea_2\nadvance 800\ntap \"Okay\"\nadvance 1200\n");
    EXPECT_EQ(preset.screen().duration(), 1800);
    EXPECT_EQ(preset.session.app().toolkit().find<widgets::Slider>("SLIDER_TIME").lock()->value(), 30);
    preset.start();
    preset.runTo(89);
    EXPECT_EQ(preset.screen().segment(), 1);
    preset.runTo(90);
    EXPECT_EQ(preset.screen().segment(), 2);
}

TEST(Presets, AClockThatJumpsPastTheEndEndsAtTheFirstTick) {
    Preset preset;
    preset.open("trea_0");
    preset.session.run("slide SLIDER_TIME 10\n");
    preset.start();
    preset.runTo(100);
    // Twenty minutes in the background, and the program is over at the next tick.
    preset.session.run("system suspend\nadvance 1200000\nsystem resume\n");
    preset.run(1100);
    EXPECT_TRUE(preset.session.app().state.isEnd);
    EXPECT_EQ(preset.session.textOf("time"), "00:00:00");
    EXPECT_EQ(preset.session.textOf("endText"), "E N D");
}

TEST(Presets, AnIdOutsideTheKindsTableIsRefused) {
    // A treadmill preset restarted after the console turned out to be a bike.
    Preset preset;
    preset.open("trea_15");
    preset.session.run("frame " + kBikeStatus + "\n");
    const auto restart = preset.session.run("tap restartBtn\nadvance 3000\n");
    const auto alerts = eventsWith(restart, "alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]["alert"], (json{{"title", "Sorry"},
                                        {"message", "This device can't use this function."},
                                        {"buttons", {"OK"}}}));
    EXPECT_EQ(preset.session.app().scenes.currentName(), "program");
    // Nothing polls afterwards: the console's frames go unanswered.
    std::vector<std::string> sent;
    for (int n = 0; n < 10; ++n) {
        const auto events = preset.session.run("frame " + DataFrame{}.hex() + "\nadvance 1500\n");
        for (const auto& frame : DriverSession::valuesOf(events, "sent")) sent.push_back(frame);
    }
    EXPECT_EQ(sent, std::vector<std::string>{});
}

TEST(Presets, EachPresetLeavesAHistoryRowUnderItsKey) {
    struct Case {
        std::string status;
        const char* key;
        const char* device;
    };
    const Case cases[] = {
        {kTreadmillStatus, "trea_7", "DEV_Treadmill"},
        {kTreadmillStatus, "trea_15", "DEV_Treadmill"},
        {kBikeStatus, "pro_3", "DEV_Bike"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Preset preset(c.status);
        preset.open(c.key);
        preset.start();
        preset.runTo(20);
        preset.session.run("tap back\nadvance 1000\n");
        const json rows = preset.session.dump("db history")["history"];
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["programeName"], c.key);
        EXPECT_EQ(rows[0]["device"], c.device);
        EXPECT_EQ(preset.session.app().scenes.currentName(), "program");
    }
}

}  // namespace
}  // namespace pacelink::testing
