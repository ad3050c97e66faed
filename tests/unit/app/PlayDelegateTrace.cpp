// The workout trace and the history record: the line format, the record's columns, when a
// record is written, and what the user is told when it cannot be.

#include <sqlite3.h>

#include <filesystem>

#include "PlayDelegateFixture.h"
#include "app/plugins/HistorySaver.h"
#include "app/plugins/tools.h"

namespace pacelink::testing {
namespace {

using plugins::averageSpeedText;
using plugins::clockText;
using plugins::distanceDisplayText;
using plugins::recordDistanceText;
using plugins::traceLine;
using plugins::traceNumber;

// Whole results carry no decimal, so 5 gives "05" and 0 gives "00". Whether the zero goes in front
// is settled before rounding: 9.97 is below ten and gets it, then rounds to 10, which makes "010".
TEST(TraceFormat, SpeedAndDistanceTakeTheNearestTenthWithALeadingZeroBelowTen) {
    struct Case {
        double value;
        const char* text;
    };
    for (const Case& c : {Case{5, "05"}, Case{5.5, "05.5"}, Case{12.3, "12.3"}, Case{12.34, "12.3"},
                          Case{1.46, "01.5"}, Case{9.97, "010"}, Case{0, "00"}, Case{8.45, "08.5"}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(traceNumber(c.value), c.text);
    }
}

// The common starting point of the format tests. Watts, pause and end keep their defaults, which
// gives "000" and an empty state field; a case then changes only what it is about.
app::AppState runningTreadmill() {
    app::AppState s;
    s.device = std::string(app::kDevTreadmill);
    s.isGetMetric = app::kMetric;
    s.heart = 96;
    s.cal = 42;
    s.speed = 8.5;
    s.distance = 1.3;
    return s;
}

// After date and time come the machine's letter, heart rate, calories, a 0, speed, distance,
// watts, the state and the console's units. The date puts the month first, and the last member of
// the time leaves no mark on the line.
TEST(TraceFormat, TheWorkedExample) {
    const ports::LocalTime now{2024, 3, 7, 18, 5, 40, 4};
    EXPECT_EQ(traceLine(runningTreadmill(), now), "03/07/2024,18:05:40,T,96,42,0,08.5,01.3,000,,M\r\n");
}

// Rower and manual bike share the treadmill's T. Watts are always three digits, padded on the left
// and cut to the last three, so 1234 becomes 234. Paused outranks ended, so a workout that is both
// gets P.
TEST(TraceFormat, FieldsFollowTheMachineTheStateTheWattsAndTheConsoleUnits) {
    struct Case {
        const char* what;
        std::function<void(app::AppState&)> change;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"bike", [](auto& s) { s.device = std::string(app::kDevBike); }, "B,96,42,0,08.5,01.3,000,,M"},
        {"stepper", [](auto& s) { s.device = std::string(app::kDevStepper); }, "S,96,42,0,08.5,01.3,000,,M"},
        {"elliptical", [](auto& s) { s.device = std::string(app::kDevElliptical); },
         "E,96,42,0,08.5,01.3,000,,M"},
        {"rower", [](auto& s) { s.device = std::string(app::kDevRower); }, "T,96,42,0,08.5,01.3,000,,M"},
        {"manual bike", [](auto& s) { s.device = std::string(app::kDevManualBike); },
         "T,96,42,0,08.5,01.3,000,,M"},
        {"85 watts", [](auto& s) { s.watt = 85; }, "T,96,42,0,08.5,01.3,085,,M"},
        {"250 watts", [](auto& s) { s.watt = 250; }, "T,96,42,0,08.5,01.3,250,,M"},
        {"1234 watts", [](auto& s) { s.watt = 1234; }, "T,96,42,0,08.5,01.3,234,,M"},
        {"paused", [](auto& s) { s.isPause = true; }, "T,96,42,0,08.5,01.3,000,P,M"},
        {"ended", [](auto& s) { s.isEnd = true; }, "T,96,42,0,08.5,01.3,000,S,M"},
        {"paused and ended",
         [](auto& s) {
             s.isPause = true;
             s.isEnd = true;
         },
         "T,96,42,0,08.5,01.3,000,P,M"},
        {"imperial console", [](auto& s) { s.isGetMetric = app::kImperial; }, "T,96,42,0,08.5,01.3,000,,E"},
        {"fast and far",
         [](auto& s) {
             s.speed = 12.34;
             s.distance = 9.97;
         },
         "T,96,42,0,12.3,010,000,,M"},
    };
    const ports::LocalTime now{2024, 12, 31, 7, 8, 9, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so a change made by one case cannot reach the next.
        app::AppState s = runningTreadmill();
        c.change(s);
        EXPECT_EQ(traceLine(s, now), std::string("12/31/2024,07:08:09,") + c.line + "\r\n");
    }
}

// Distance over hours: 1.5 in 600 s is 1.5 / (600 / 3600) = 9. The text is not rounded to the
// tenth the trace uses but runs to 14 significant digits. Zero seconds give "0" instead of a
// division by zero.
TEST(TraceFormat, AverageSpeedIsTheFullNumberText) {
    EXPECT_EQ(averageSpeedText(1.5, 600), "9");
    EXPECT_EQ(averageSpeedText(1.23, 617), "7.1766612641815");
    EXPECT_EQ(averageSpeedText(2, 0), "0");
    EXPECT_EQ(averageSpeedText(0, 40), "0");
}

// The record drops trailing zeros, the display always has two decimals. The space that the workout
// screen puts before a 1 is not part of this text.
TEST(TraceFormat, DistanceTexts) {
    struct Case {
        double distance;
        const char* record;
        const char* display;
    };
    for (const Case& c :
         {Case{2.35, "2.35", "2.35"}, Case{1, "1", "1.00"}, Case{1.5, "1.5", "1.50"}, Case{0, "0", "0.00"},
          Case{161 / 100.0, "1.61", "1.61"}, Case{12.3, "12.3", "12.30"}}) {
        SCOPED_TRACE(c.distance);
        EXPECT_EQ(recordDistanceText(c.distance), c.record);
        EXPECT_EQ(distanceDisplayText(c.distance), c.display);
    }
}

// Hours keep their last two digits and do not wrap at a day: 99 hours stay 99, while 123 hours and
// 61 seconds show as 23:01:01.
TEST(TraceFormat, ClockTexts) {
    struct Case {
        long long seconds;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "00:00:00"}, Case{3725, "01:02:05"}, Case{3599, "00:59:59"}, Case{59, "00:00:59"},
          Case{99 * 3600 + 1, "99:00:01"}, Case{123 * 3600 + 61, "23:01:01"}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(clockText(c.seconds), c.text);
    }
}

// The tests run a workout to a known second, leave it with the back icon and read the store at
// once, without letting time pass. With the store free, the record therefore has to be written
// within the tap itself.
class Saving : public WorkoutTest {
protected:
    // Runs the started workout until the clock shows `seconds`, then taps the back icon.
    // The clock's first second comes 4 s after the start.
    void runAndLeave(int seconds) {
        // Counts from the moment of the start, so it does not matter how far the test has already
        // advanced: for 17 s the tap comes 4 + 16 = 20 s after the start. The clock must not be
        // past that second yet.
        advance(startedAtMs_ + 4000 + (seconds - 1) * 1000 - io_.scheduler.nowMs());
        // A failed ASSERT leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_EQ(state().time, seconds);
        ASSERT_TRUE(tap("back"));
    }

    // A trace line ends with a line break, which leaves an empty piece after the last one. It is
    // dropped so that the size is the number of lines.
    static std::vector<std::string> lines(const std::string& detail) {
        std::vector<std::string> out = plugins::split(detail, "\r\n");
        if (!out.empty() && out.back().empty()) out.pop_back();
        return out;
    }

    // Field 9, counted from 0, lies between the watts and the units: empty, P or S. at() throws on
    // a line that is too short.
    static std::string stateField(const std::string& line) { return plugins::split(line, ",").at(9); }
};

// A workout has to last longer than ten seconds to be kept. Both passes share one store, so the
// order matters: the short one goes first and adds nothing, and the single row after the second
// pass is its own.
TEST_F(Saving, TenSecondsLeaveNoRowElevenLeaveOne) {
    for (const int seconds : {10, 11}) {
        SCOPED_TRACE(seconds);
        startWorkout();
        runAndLeave(seconds);
        const std::size_t expected = seconds == 10 ? 0 : 1;
        EXPECT_EQ(historyRows().size(), expected);
        // The console is stopped either way.
        advance(2000);
        const auto sent = takeSent();
        // The list is emptied in each pass, so four is the exact number for this workout; a stop
        // frame sent late by the first pass would be counted in the second.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "2000000020"), 4);
        advance(2000);
    }
}

// Speed, distance and calories arrive as digits, so 85 is 8.5 and 123 is 1.23. The row keeps the
// distance as 1.23, whereas its trace has it to the tenth, as 01.2.
TEST_F(Saving, TheRowHoldsTheWorkoutAndItsTraceWithTheClosingLine) {
    startWorkout();
    advance(6000);
    // 8.5 km/h, 1.23 km, 45 calories, heart 120, incline 3, running.
    frame(dataFrame(kSafetyKeyIn, 85, 123, 45, 120, kRunning, 3));
    runAndLeave(17);
    const auto rows = historyRows();
    ASSERT_EQ(rows.size(), 1u);
    const auto& row = rows[0];
    EXPECT_EQ(row["unitType"], "1");
    EXPECT_EQ(row["programeName"], "quick");
    EXPECT_EQ(row["distance"], "1.23");
    EXPECT_EQ(row["time"], "17");
    EXPECT_EQ(row["calories"], "45");
    EXPECT_EQ(row["speed"], plugins::numberToText(1.23 / (17 / 3600.0)));
    EXPECT_EQ(row["step"], "0");
    EXPECT_EQ(row["rpm"], "23");
    EXPECT_EQ(row["watt"], "0");
    EXPECT_EQ(row["heart"], "120");
    EXPECT_EQ(row["device"], "DEV_Treadmill");
    EXPECT_EQ(row["currentUserId"], std::to_string(state().user.id));
    // The tap came 3.4 s + 1 s + 20 s after 18:05:00 local; savetime is UTC.
    EXPECT_EQ(row["savetime"], "2024-03-07 10:05:24");

    const auto trace = lines(row["detail"]);
    ASSERT_EQ(trace.size(), 5u);  // 5, 10, 15 and 20 s after the start, and the closing line
    // The line at 5 s still has zeros because the frame was raised 6 s after the start.
    EXPECT_EQ(trace[0], "03/07/2024,18:05:09,T,0,0,0,00,00,000,,M");
    EXPECT_EQ(trace[1], "03/07/2024,18:05:14,T,120,45,0,08.5,01.2,000,,M");
    // The leaving tap falls on the same second as the regular line at 20 s; the closing line comes
    // after it and differs in its S.
    EXPECT_EQ(trace[4], "03/07/2024,18:05:24,T,120,45,0,08.5,01.2,000,S,M");
}

// Leaving ends the workout while it is still paused, and pause outranks end in the state field, so
// no S appears anywhere in the last two lines.
TEST_F(Saving, LeavingWhilePausedClosesWithP) {
    startWorkout();
    advance(15000);
    ASSERT_TRUE(tap("pause"));
    advance(2000);
    ASSERT_TRUE(state().isPause);
    // Lines keep coming while paused.
    advance(5000);
    ASSERT_TRUE(tap("back"));
    const auto rows = historyRows();
    ASSERT_EQ(rows.size(), 1u);
    const auto trace = lines(rows[0]["detail"]);
    // Guards the size() - 2 below, which would wrap to a huge index with fewer than two lines.
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(stateField(trace[trace.size() - 2]), "P");
    EXPECT_EQ(stateField(trace.back()), "P");
}

// Units part ways here. The row's unitType and the numbers, in the row and in the trace alike, are
// the user's: 1.00 mile is stored as 1.61 and traced as 01.6, and 5 mph as 08. Only the final E
// tells that the console counts in miles.
TEST_F(Saving, AMetricUserOnAnImperialConsole) {
    Machine machine;
    machine.isGetMetric = app::kImperial;
    startWorkout("quick", machine);
    advance(6000);
    // 5.0 mph and 1.00 mile.
    frame(dataFrame(kSafetyKeyIn, 50, 100, 10, 90, kRunning, 0));
    runAndLeave(12);
    const auto rows = historyRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["unitType"], "1");
    EXPECT_EQ(rows[0]["distance"], "1.61");
    EXPECT_EQ(lines(rows[0]["detail"]).back(), "03/07/2024,18:05:19,T,90,10,0,08,01.6,000,S,E");
}

// A distance smaller than the one before means that the console has started over. What it had
// reached would be lost, so the last state before the fall is written as a row at once, while the
// workout itself goes on.
TEST_F(Saving, ADistanceThatFallsBackWritesTheFrameBeforeAsARecordOfItsOwn) {
    startWorkout();
    advance(4000);
    for (int second = 0; second < 40; ++second) {
        if (second % 2 == 0) frame(dataFrame(kSafetyKeyIn, 85, 235, 30, 100, kRunning, 0));
        advance(1000);
    }
    // Time and trace of the earlier frame are copied before the falling frame is raised, since
    // that frame may replace them.
    const int before = state().Btime;
    const std::string traceBefore = state().Bdetail;
    // The console starts over.
    frame(dataFrame(kSafetyKeyIn, 85, 0, 0, 100, kRunning, 0));
    auto rows = historyRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["distance"], "2.35");
    EXPECT_EQ(rows[0]["time"], std::to_string(before));
    EXPECT_EQ(rows[0]["calories"], "30");
    EXPECT_EQ(rows[0]["detail"], traceBefore);
    EXPECT_EQ(rows[0]["speed"], averageSpeedText(2.35, before));
    // The workout goes on from the new frame.
    EXPECT_FALSE(state().isEnd);
    EXPECT_EQ(text(play().values().distance), "0.00");

    frame(dataFrame(kSafetyKeyIn, 85, 12, 2, 100, kRunning, 0));
    advance(3000);
    const int elapsed = state().time;
    // Only 3 s have passed since the console started over, too few for a row by themselves. That a
    // second row appears shows that the workout's clock ran on and was not set back with the
    // distance.
    ASSERT_TRUE(tap("back"));
    rows = historyRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]["time"], std::to_string(elapsed));
    EXPECT_EQ(rows[1]["distance"], "0.12");
}

// The clock shows only 3 s when the distance falls, so the ten-second rule holds for this kind of
// record too.
TEST_F(Saving, NoBreakingRecordInTheFirstTenSeconds) {
    startWorkout();
    advance(5000);
    frame(dataFrame(kSafetyKeyIn, 85, 235, 30, 100, kRunning, 0));
    advance(1000);
    frame(dataFrame(kSafetyKeyIn, 85, 0, 0, 100, kRunning, 0));
    EXPECT_EQ(historyRows().size(), 0u);
}

// Another program holds the write lock on the store from the moment the workout is left
// until `releaseAfterMs` later, or to the end when it never lets go.
struct LockCase {
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    std::int64_t releaseAfterMs;  // 0: held until the app ends
    // The alerts expected over the whole case, in order; empty when the user should hear nothing.
    std::vector<std::string> messages;
    // Zero also means that the journal file must still be there at the end.
    std::size_t rows;
};

const std::string kKeptMessage =
    "The workout data is in use by another program. The workout is kept and saved as soon as the data is "
    "free; it is lost if the app is closed before then.";

// WithParamInterface adds only GetParam(). TestWithParam would bring in a second ::testing::Test
// beside the one that Saving already has.
class SavingUnderALock : public Saving, public ::testing::WithParamInterface<LockCase> {};

// A second connection plays the other program. The record cannot be written when the workout is
// left, so it waits in memory and in the journal while the app moves on to the menu.
TEST_P(SavingUnderALock, TheRecordIsKeptUntilTheStoreIsFreeAndTheUserIsToldWhichHappened) {
    const LockCase& c = GetParam();
    startWorkout();
    // The clock shows 12 here, past the ten seconds a workout needs to be kept.
    advance(15000);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((root_ + "/documents/data.db").c_str(), &other), SQLITE_OK);
    // An exclusive transaction shuts out other writers until it is rolled back, so the app's
    // attempts to write find the store busy.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(tap("back"));
    // Leaving does not wait for the store.
    advance(500 + 800);
    EXPECT_EQ(app().scenes.currentName(), "menu");
    EXPECT_TRUE(io_.alerts.shown.empty());
    // Until the record is in the store, the journal keeps the workout for the next start.
    const std::string journal = root_ + "/documents/unsaved-workout.db";
    EXPECT_TRUE(std::filesystem::exists(journal));

    if (c.releaseAfterMs > 0) {
        advance(c.releaseAfterMs - 1300);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        // Once the lock is gone, one slow retry interval is enough for the next attempt to come
        // round and succeed.
        advance(plugins::HistorySaver::kSlowRetryMs);
    } else {
        advance(60000);
        // The exit is raised while the lock is still held, so the app ends with the record unsaved
        // and has to say so in the log.
        io_.system.raise(ports::SystemEvent::Exit);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        EXPECT_TRUE(io_.log.contains("The app ends with 1 workout(s) not saved"));
    }
    sqlite3_close(other);

    std::vector<std::string> messages;
    for (const auto& alert : io_.alerts.shown) messages.push_back(alert.message);
    // Comparing the complete list catches an extra or repeated alert as well as a missing one.
    EXPECT_EQ(messages, c.messages);
    EXPECT_TRUE(io_.log.contains("The workout is kept until the store is free: "));
    if (c.releaseAfterMs > 0) {
        EXPECT_EQ(historyRows().size(), c.rows);
    }
    // The journal and the row exclude each other: the file goes once the record is in the store
    // and stays when it never got there.
    EXPECT_EQ(std::filesystem::exists(journal), c.rows == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lock, SavingUnderALock,
    ::testing::Values(LockCase{"FreedWithinTheQuietRetries", 1200, {}, 1},
                      LockCase{"FreedAfterTheUserWasTold",
                               9000,
                               {kKeptMessage, "The workout that was kept has now been saved."},
                               1},
                      LockCase{"HeldUntilTheAppEnds", 0, {kKeptMessage}, 0}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

// A closed store is not treated like a busy one: nothing is kept for later, and the user is told
// within the tap, before any time passes.
TEST_F(Saving, AClosedStoreIsReportedToo) {
    startWorkout();
    advance(15000);
    app().database().close();
    ASSERT_TRUE(tap("back"));
    ASSERT_EQ(io_.alerts.shown.size(), 1u);
    EXPECT_EQ(io_.alerts.shown[0].message, "The workout could not be saved.");
    EXPECT_TRUE(io_.log.contains("The workout could not be saved: "));
}

// These tests read the trace while it grows in the state, not from a saved row, so no closing line
// is counted.
class Trace : public Saving {};

// The five seconds count from the start tap, not from the clock's first second. At 25 s there are
// five lines, and stopGame() neither adds one nor lets the chain go on.
TEST_F(Trace, ALineEveryFiveSecondsFromTheFirstStartUntilTheEnd) {
    startWorkout();
    advance(4999);
    EXPECT_TRUE(state().detail.empty());
    advance(1);
    EXPECT_EQ(lines(state().detail).size(), 1u);
    advance(20000);
    EXPECT_EQ(lines(state().detail).size(), 5u);
    play().stopGame();
    advance(20000);
    EXPECT_EQ(lines(state().detail).size(), 5u);
}

// The resume comes 8 s after the first start. A second chain armed there would add lines at 13 and
// 18 s and make six of the four.
TEST_F(Trace, AResumeDoesNotArmTheTraceAgain) {
    startWorkout();
    advance(6000);
    ASSERT_TRUE(tap("pause"));
    advance(2000);
    ASSERT_TRUE(tap("startBtn"));
    advance(12000);
    // 5, 10, 15 and 20 s after the first start: one chain only.
    EXPECT_EQ(lines(state().detail).size(), 4u);
}

TEST_F(Trace, TheChainOfAnOldWorkoutStopsWhenANewScreenIsBuilt) {
    startWorkout();
    advance(3000);
    // Restart before the first line: the new screen's trace stays its own.
    build();
    advance(20000);
    EXPECT_TRUE(state().detail.empty());
    EXPECT_EQ(state().time, 0);
}

// Neither the start button nor the quick start's hooks are used. The key arrives in a frame
// through the link, with the mode and running bits set, and the trace still has its lines at 5 and
// 10 s.
TEST_F(Trace, AWorkoutStartedByTheConsolesKeyIsTracedAlike) {
    build();
    makeReady();
    advance(1000);
    frame(dataFrame(kSafetyKeyIn, 0, 0, 0, 0, kModeKey | kRunning, 0));
    advance(10000);
    EXPECT_EQ(lines(state().detail).size(), 2u);
}

}  // namespace
}  // namespace pacelink::testing
