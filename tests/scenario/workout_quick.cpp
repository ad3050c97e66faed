// The quick start on a connected treadmill, end to end through the scripted driver: the
// frames the console receives, what the screen shows and the history row it leaves.

#include <set>

#include "workoutSupport.h"

using nlohmann::json;

namespace pacelink::testing {
namespace {

// The t of an event is in milliseconds on the same clock as the scheduler's nowMs(), so the tests
// can subtract one from the other directly.
std::int64_t timeOf(const json& event) {
    return event["t"].get<std::int64_t>();
}

// A console whose belt runs at 5.0 km/h and whose distance grows by 10 m a frame.
struct Belt {
    // Counts on for as long as the same Belt is used, so the distance never falls back within a
    // test.
    int frames = 0;
    DataFrame operator()() {
        ++frames;
        DataFrame frame;
        frame.main = 50;
        frame.distance = frames;
        // Integer division: the first three frames report 0 calories and the fourth reports 1.
        frame.cal = frames / 4;
        frame.heart = 95;
        return frame;
    }
};

// Expects a ten-character date, one separator and HH:MM:SS, so "03/31/2024 01:59:05" gives 3600 +
// 59 * 60 + 5 = 7145. The date is ignored, so a difference between two lines only makes sense
// within one day.
int secondsOfDay(const std::string& traceLine) {
    const std::string clock = traceLine.substr(11, 8);
    return std::stoi(clock.substr(0, 2)) * 3600 + std::stoi(clock.substr(3, 2)) * 60 +
           std::stoi(clock.substr(6, 2));
}

TEST(QuickStart, AWholeWorkoutOnATreadmill) {
    DriverSession session;
    connect(session);
    const auto opened = openQuickStart(session);
    const auto scenes = eventsWith(opened, "scene");
    // An ASSERT rather than an EXPECT, because the next lines index scenes[0] and must not run on
    // an empty list.
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0]["scene"], "quick");
    const std::int64_t shownAt = timeOf(scenes[0]);
    EXPECT_EQ(session.textOf("title"), "Quick start");

    Belt belt;
    // Passed by reference so that the frame count carries over to the later calls. A fresh copy
    // for each call would begin again at distance 1, and a distance that falls back makes the app
    // write a history row of its own.
    std::vector<json> events = runWithConsole(session, 1700, std::ref(belt));
    // Ready: one control frame with the pause bits half a second after the screen is shown,
    // and the readings move under the pause overlay.
    const auto first = eventsWith(events, "sent");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0]["sent"], "200208002A");
    EXPECT_EQ(timeOf(first[0]), shownAt + 500);
    // The frame carries tenths of a km/h, so main = 50 is shown as "5", without a trailing zero.
    EXPECT_EQ(session.textOf("speed"), "5");
    EXPECT_TRUE(session.app().stage.findByName("startBtn"));

    // Read before the tap, because the time of the poll checked below is counted from the tap.
    const std::int64_t startAt = session.app().ports.scheduler.nowMs();
    session.run("tap startBtn\n");
    std::vector<std::string> countdown;
    // The counter is read before each second passes, at 0, 1, 2 and 3 s after the tap. Once the
    // fourth second is over the counter is gone and the clock already stands at 1.
    for (int second = 0; second < 4; ++second) {
        countdown.push_back(session.textOf("counterText"));
        const auto more = runWithConsole(session, 1000, std::ref(belt));
        events.insert(events.end(), more.begin(), more.end());
    }
    EXPECT_EQ(countdown, (std::vector<std::string>{"3", "2", "1", "GO"}));
    EXPECT_EQ(session.textOf("counterText"), "<none>");
    // The displayed clock puts a space before the digit 1 here. A text without a 1, such as
    // "00:00:04", has no such space.
    EXPECT_EQ(session.textOf("time"), "00:00:0 1");

    // The clock stands at 1 s, so 61 s more bring it to 62 s, or 1:02.
    const auto more = runWithConsole(session, 61000, std::ref(belt));
    events.insert(events.end(), more.begin(), more.end());
    EXPECT_EQ(session.textOf("time"), "00:0 1:02");

    // Every data frame is answered by one control frame 1500 ms later; the only others are
    // the ready frame and the poll that the start adds 3 s after the tap.
    std::multiset<std::int64_t> answers;
    // Multisets, because two frames may fall on the same millisecond; a plain set would merge them
    // and hide a missing or doubled answer.
    std::multiset<std::int64_t> controls;
    for (const auto& event : events) {
        // The length of 24 characters picks out the data frames among everything received; other
        // lengths expect no answer here.
        if (event.contains("received") && event["received"].get<std::string>().size() == 24) {
            answers.insert(timeOf(event) + 1500);
        }
        if (event.contains("sent") && isControlFrame(event["sent"])) controls.insert(timeOf(event));
    }
    const std::int64_t leaveAt = session.app().ports.scheduler.nowMs();
    answers.insert(shownAt + 500);
    // The poll comes 3000 ms after the tap and its control frame another 1500 ms later, which
    // makes 4500.
    answers.insert(startAt + 4500);
    // Data frames from the last 1500 ms have answers that are not due yet. One received at leaveAt
    // - 1000 would be answered at leaveAt + 500, so it is dropped, while one due exactly at
    // leaveAt stays. erase() returns the next valid iterator, which is why the loop header has no
    // increment.
    for (auto it = answers.begin(); it != answers.end();) {
        it = *it > leaveAt ? answers.erase(it) : std::next(it);
    }
    // Equality checks both directions: no answer is missing and no control frame is sent without a
    // cause.
    EXPECT_EQ(controls, answers);

    const auto leaving = session.run("tap back\nadvance 2500\n");
    std::vector<std::int64_t> stops;
    for (const auto& event : eventsWith(leaving, "sent")) {
        if (event["sent"] == kStopFrame) stops.push_back(timeOf(event) - leaveAt);
    }
    // Times are relative to the tap on back: exactly four stop frames, half a second apart.
    EXPECT_EQ(stops, (std::vector<std::int64_t>{500, 1000, 1500, 2000}));
    EXPECT_EQ(DriverSession::valuesOf(leaving, "scene"), std::vector<std::string>{"menu"});

    const json rows = session.dump("db history")["history"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["programeName"], "quick");
    // The row stores the seconds as text, and they match the 1:02 on the screen.
    EXPECT_EQ(rows[0]["time"], "62");
    EXPECT_EQ(rows[0]["device"], "DEV_Treadmill");
    const auto trace = traceLines(rows[0]["detail"]);
    ASSERT_EQ(trace.size(), 14u);  // 5 s to 65 s after the start, and the closing line
    // The first line has no predecessor, and the closing line is written on leaving rather than on
    // the 5 s rhythm, so both are left out of the comparison.
    for (std::size_t i = 1; i + 1 < trace.size(); ++i) {
        EXPECT_EQ(secondsOfDay(trace[i]) - secondsOfDay(trace[i - 1]), 5) << trace[i];
        EXPECT_EQ(plugins::split(trace[i], ",")[9], "");
    }
    // Field 9, counting from zero, is empty in the regular lines and holds "S" in the closing one,
    // which tells them apart.
    EXPECT_EQ(plugins::split(trace.back(), ",")[9], "S");
    EXPECT_EQ(plugins::split(trace.back(), ",")[6], "05");
}

// Here the simulated console produces the data frames itself, so time moves with plain "advance"
// commands and no frame source is passed in.
TEST(QuickStart, AWholeWorkoutOnTheSimulatedTreadmill) {
    DriverSession session({"--console", "sim:treadmill"});
    // The user frame goes out 3 s after connecting and the console answers it at once.
    session.run("advance 3400\nconnect\nadvance 3200\n");
    // Stops the test early if the exchange after connecting has not completed, since the rest
    // depends on it.
    ASSERT_EQ(session.dump("state isEndDeviceStatusQuery")["isEndDeviceStatusQuery"], true);
    const auto opened = openQuickStart(session);
    const std::int64_t shownAt = timeOf(eventsWith(opened, "scene").at(0));
    auto events = session.run("advance 500\n");
    EXPECT_EQ(DriverSession::valuesOf(events, "sent"), std::vector<std::string>{"200208002A"});
    EXPECT_EQ(timeOf(eventsWith(events, "sent").at(0)), shownAt + 500);

    session.run("tap startBtn\n");
    std::vector<std::string> countdown;
    for (int second = 0; second < 4; ++second) {
        countdown.push_back(session.textOf("counterText"));
        const auto more = session.run("advance 1000\n");
        events.insert(events.end(), more.begin(), more.end());
    }
    EXPECT_EQ(countdown, (std::vector<std::string>{"3", "2", "1", "GO"}));
    EXPECT_EQ(session.textOf("time"), "00:00:0 1");
    const auto more = session.run("advance 61000\n");
    events.insert(events.end(), more.begin(), more.end());
    EXPECT_EQ(session.textOf("time"), "00:0 1:02");

    // Each data frame of the console is answered by one control frame 1500 ms later.
    std::multiset<std::int64_t> sentAt;
    // Collects everything sent, not just control frames; this is enough because the check below
    // only looks at the moments when an answer is due.
    for (const auto& event : eventsWith(events, "sent")) sentAt.insert(timeOf(event));
    std::multiset<std::int64_t> receivedAt;
    for (const auto& event : eventsWith(events, "received")) {
        if (event["received"].get<std::string>().size() == 24) receivedAt.insert(timeOf(event));
    }
    // Without a minimum, a console that sent nothing would pass the loop below without a single
    // comparison.
    EXPECT_GT(receivedAt.size(), 40u);
    // Checks one direction only: as many frames go out 1500 ms after a moment as data frames came
    // in at it. Frames sent at other times are not judged. Data frames too recent to have been
    // answered are skipped.
    for (const std::int64_t at : receivedAt) {
        if (at + 1500 <= session.app().ports.scheduler.nowMs()) {
            EXPECT_EQ(sentAt.count(at + 1500), receivedAt.count(at)) << "a data frame at " << at;
        }
    }

    const std::int64_t leaveAt = session.app().ports.scheduler.nowMs();
    const auto leaving = session.run("tap back\nadvance 2500\n");
    std::vector<std::int64_t> stops;
    for (const auto& event : eventsWith(leaving, "sent")) {
        if (event["sent"] == kStopFrame) stops.push_back(timeOf(event) - leaveAt);
    }
    EXPECT_EQ(stops, (std::vector<std::int64_t>{500, 1000, 1500, 2000}));
    const json rows = session.dump("db history")["history"];
    ASSERT_EQ(rows.size(), 1u);
    const auto trace = traceLines(rows[0]["detail"]);
    ASSERT_EQ(trace.size(), 14u);
    EXPECT_EQ(plugins::split(trace.back(), ",")[9], "S");
}

// The parameter is the number of seconds on the workout clock when the user leaves.
class ShortWorkouts : public ::testing::TestWithParam<int> {};

TEST_P(ShortWorkouts, OnlyAWorkoutOfMoreThanTenSecondsLeavesARow) {
    const int seconds = GetParam();
    DriverSession session;
    connect(session);
    openQuickStart(session);
    // The clock reaches 1 at 4000 ms after the tap and gains one each further second, so 8, 10 and
    // 11 need 11000, 13000 and 14000 ms.
    session.run("advance 500\ntap startBtn\nadvance " + std::to_string(4000 + (seconds - 1) * 1000) + "\n");
    // Confirms the timing above, so that a failure at the limit is not mistaken for a wrong count.
    ASSERT_EQ(session.dump("state time")["time"], seconds);
    session.run("tap back\nadvance 2500\n");
    EXPECT_EQ(session.dump("db history")["history"].size(), seconds > 10 ? 1u : 0u);
}

// 10 and 11 lie on either side of the limit: exactly ten seconds leaves no row, eleven leaves one.
INSTANTIATE_TEST_SUITE_P(Seconds, ShortWorkouts, ::testing::Values(8, 10, 11));

TEST(QuickStart, TheConsolesModeKeyStartsTheClockAtOnceAndPausesIt) {
    DriverSession session;
    connect(session);
    openQuickStart(session);
    session.run("advance 1000\n");
    DataFrame start;
    // The mode key together with the running state stands for a start made on the console, which
    // skips the countdown: the clock is at 1 as soon as the frame is handled.
    start.flagB = kModeKey | kRunning;
    auto events = session.run("frame " + start.hex() + "\n");
    EXPECT_EQ(session.dump("state time")["time"], 1);
    EXPECT_EQ(session.textOf("counterText"), "<none>");
    EXPECT_FALSE(session.app().stage.findByName("startBtn"));
    events = session.run("advance 500\n");
    // The list must hold exactly one frame: the key press is answered within 500 ms, well before
    // the 1500 ms an ordinary data frame waits.
    EXPECT_EQ(DriverSession::valuesOf(events, "sent"), std::vector<std::string>{withChecksum("20810800")});
    session.run("advance 3000\n");
    // 3500 ms have passed since the start frame, which is three full ticks on top of the initial
    // 1.
    EXPECT_EQ(session.dump("state time")["time"], 4);
    EXPECT_EQ(session.textOf("time"), "00:00:04");

    DataFrame pause;
    pause.flagB = kModeKey | kPaused;
    session.run("frame " + pause.hex() + "\n");
    EXPECT_TRUE(session.app().stage.findByName("startBtn"));
    events = session.run("advance 500\n");
    EXPECT_EQ(DriverSession::valuesOf(events, "sent"), std::vector<std::string>{withChecksum("20820800")});
    session.run("advance 5000\n");
    // A tick already under way may still count, but 5.5 s after the pause the clock must not have
    // gained more than that one.
    EXPECT_LE(session.dump("state time")["time"].get<int>(), 5);

    // A start key pressed on the console gives a trace like a start on the screen.
    session.run("frame " + start.hex() + "\nadvance 8000\ntap back\n");
    const json rows = session.dump("db history")["history"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(traceLines(rows[0]["detail"]).size(), 4u);
}

TEST(QuickStart, APulledSafetyKeyStopsTheClockAndItsReturnShowsThePauseOverlay) {
    DriverSession session;
    connect(session);
    openQuickStart(session);
    session.run("advance 500\ntap startBtn\nadvance 6000\n");
    DataFrame pulled;
    // A default DataFrame has the safety key in, so clearing flagA pulls it, and the untouched
    // frame further down puts it back.
    pulled.flagA = 0;
    session.run("frame " + pulled.hex() + "\n");
    EXPECT_EQ(session.textOf("safetykeyText"), "Please insert safety key");
    const int stoppedAt = session.dump("state time")["time"];
    session.run("advance 5000\n");
    // One tick of tolerance, as the clock may be in the middle of a second when the key is pulled.
    EXPECT_LE(session.dump("state time")["time"].get<int>(), stoppedAt + 1);

    DataFrame back;
    session.run("frame " + back.hex() + "\n");
    EXPECT_EQ(session.textOf("safetykeyText"), "<none>");
    EXPECT_TRUE(session.app().stage.findByName("startBtn"));
    const int paused = session.dump("state time")["time"];
    session.run("advance 3000\n");
    // Returning the key does not resume the workout; the clock must stand exactly still until the
    // start button is tapped.
    EXPECT_EQ(session.dump("state time")["time"], paused);
    session.run("tap startBtn\nadvance 4000\n");
    // Resuming goes through the countdown again, so 4000 ms after the tap add just one second.
    EXPECT_EQ(session.dump("state time")["time"], paused + 1);
}

TEST(QuickStart, ADisconnectShowsTheAlertAndTheWorkoutIsStillSavedOnLeaving) {
    DriverSession session;
    connect(session);
    openQuickStart(session);
    session.run("advance 500\ntap startBtn\n");
    Belt belt;
    // 15 s after the tap the clock is past the ten-second limit, so a missing row at the end
    // cannot be blamed on a short workout.
    runWithConsole(session, 15000, std::ref(belt));
    session.run("disconnect\n");
    EXPECT_EQ(session.textOf("WIN_DIS_ALERT_CAPTION"), "The connection is break!");
    // With no more data frames no control frame follows the ones already on their way.
    session.run("advance 2000\n");
    EXPECT_TRUE(DriverSession::valuesOf(session.run("advance 5000\n"), "sent").empty());
    session.run("tap WIN_DIS_ALERT_BTN1\nadvance 1000\n");
    // Read just before leaving, since the saved row must carry this same value.
    const int seconds = session.dump("state time")["time"];
    session.run("tap back\nadvance 2500\n");
    const json rows = session.dump("db history")["history"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["time"], std::to_string(seconds));
}

// A distance lower than the previous one closes the record so far in a row of its own, while the
// workout goes on and later leaves a second row.
TEST(QuickStart, ADistanceThatFallsBackWritesTheBreakingRecord) {
    DriverSession session;
    connect(session);
    openQuickStart(session);
    session.run("advance 500\ntap startBtn\n");
    DataFrame running;
    running.main = 85;
    running.distance = 235;
    running.cal = 30;
    // Twenty frames 1500 ms apart make 30 s, enough to pass the ten-second limit.
    for (int frame = 0; frame < 20; ++frame) session.run("advance 1500\nframe " + running.hex() + "\n");
    // Has to be read before the falling frame, because the first row is expected to hold the value
    // from that moment.
    const int before = session.dump("state Btime")["Btime"];
    DataFrame fallen = running;
    fallen.distance = 0;
    fallen.cal = 0;
    session.run("frame " + fallen.hex() + "\n");
    json rows = session.dump("db history")["history"];
    ASSERT_EQ(rows.size(), 1u);
    // The distance is counted in hundredths of a kilometre: 235 becomes "2.35", and the 5 sent
    // later becomes "0.05".
    EXPECT_EQ(rows[0]["distance"], "2.35");
    EXPECT_EQ(rows[0]["time"], std::to_string(before));
    EXPECT_EQ(rows[0]["calories"], "30");
    EXPECT_EQ(session.textOf("distance"), "0.00");

    fallen.distance = 5;
    session.run("advance 1500\nframe " + fallen.hex() + "\nadvance 1000\n");
    const int seconds = session.dump("state time")["time"];
    session.run("tap back\nadvance 2500\n");
    rows = session.dump("db history")["history"];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]["time"], std::to_string(seconds));
    // The second row holds only the distance reported after the fall, not the sum with the first
    // 2.35.
    EXPECT_EQ(rows[1]["distance"], "0.05");
}

TEST(QuickStart, TheSpeedSliderSetsTheTargetThatTheNextControlFrameCarries) {
    DriverSession session;
    connect(session);
    openQuickStart(session);
    // Past the poll that the start adds, so that the next control frame answers a data frame.
    startAndTouch(session);
    EXPECT_NE(session.textOf("SLIDER_SPEED_VALUE"), "<none>");
    session.run("slide SLIDER_SPEED 8.5\nslide SLIDER_INCLINE 3\n");
    EXPECT_EQ(session.textOf("cmdSpeed"), "8.5");
    EXPECT_EQ(session.textOf("cmdIncline"), "3");
    DataFrame frame;
    const auto sent = sentAnswering(session, frame);
    // The targets appear as hex bytes: 8.5 km/h is 85 tenths, or 55, and incline 3 is 03.
    EXPECT_EQ(sent, std::vector<std::string>{withChecksum("20015503")});
    session.run("advance 4000\n");
    // The sliders hide by themselves when they are not touched for a while.
    EXPECT_EQ(session.textOf("SLIDER_SPEED_VALUE"), "<none>");
}

TEST(QuickStart, RestartRebuildsTheWorkoutWithAFreshClockAndTrace) {
    DriverSession session;
    connect(session);
    openQuickStart(session);
    // 15 s after the tap is about 12 s on the clock, enough for the abandoned workout to leave the
    // single row checked below.
    session.run("advance 500\ntap startBtn\nadvance 15000\ntap pause\nadvance 2000\n");
    const auto events = session.run("tap restartBtn\nadvance 3000\n");
    // The scene is left and entered again through "reload", which is how the clock and trace start
    // afresh.
    EXPECT_EQ(DriverSession::valuesOf(events, "scene"), (std::vector<std::string>{"reload", "quick"}));
    EXPECT_EQ(session.dump("state time")["time"], 0);
    EXPECT_EQ(session.dump("state detail")["detail"], "");
    EXPECT_EQ(session.textOf("time"), "00:00:00");
    EXPECT_EQ(session.dump("db history")["history"].size(), 1u);
    // Running trace lines come every 5 s, so a timer surviving from the old workout would have
    // written into the new trace by now.
    session.run("advance 10000\n");
    EXPECT_EQ(session.dump("state detail")["detail"], "");
}

TEST(QuickStart, WithoutAMachineTheNoticeAsksForOneAndTheClockStillRuns) {
    DriverSession session;
    session.run("advance 6400\n");
    openQuickStart(session);
    EXPECT_EQ(session.textOf("NOBT_ALERT_CAPTION"), "Please connect to a Bluetooth Device");
    session.run("tap NOBT_ALERT_BTN1\nadvance 600\ntap startBtn\nadvance 6000\n");
    // The countdown needs no console: 4000 ms bring the clock to 1 and two more seconds to 3.
    EXPECT_EQ(session.dump("state time")["time"], 3);
}

// Berlin puts its clocks forward at 02:00 on 2024-03-31, from 01:59:59 straight to 03:00:00.
// A workout across that moment writes the local times of the night, with no hour between
// that did not exist; the row's savetime is the UTC time of the store all the same.
TEST(QuickStart, AWorkoutAcrossTheNightTheClocksGoForwardKeepsLocalTimesInItsTrace) {
    DriverSession session({"--tz", "Europe/Berlin", "--wall", "2024-03-31 01:59:00"});
    connect(session);
    openQuickStart(session);
    // The clocks change 60 s after the session begins, so a workout of 70 s is sure to reach past
    // that moment.
    session.run("advance 500\ntap startBtn\nadvance 70000\n");
    const std::int64_t leaveAt = session.app().ports.scheduler.nowMs();
    session.run("tap back\nadvance 2500\n");

    const json rows = session.dump("db history")["history"];
    ASSERT_EQ(rows.size(), 1u);
    const auto trace = traceLines(rows[0]["detail"]);
    ASSERT_GE(trace.size(), 10u);
    std::set<std::string> hours;
    for (std::size_t i = 0; i < trace.size(); ++i) {
        SCOPED_TRACE(trace[i]);
        EXPECT_EQ(trace[i].substr(0, 10), "03/31/2024");
        hours.insert(trace[i].substr(11, 2));
        // Only neighbouring regular lines are compared; the closing line may follow at any
        // distance.
        if (i == 0 || i + 1 == trace.size()) continue;
        const int step = secondsOfDay(trace[i]) - secondsOfDay(trace[i - 1]);
        // Across the change, 01:59:58 is followed by 03:00:03, a difference of 3605 on the clock
        // face although just 5 s went by.
        EXPECT_TRUE(step == 5 || step == 5 + 3600) << "after " << trace[i - 1];
    }
    // An "02" here would be a local time that did not exist that night.
    EXPECT_EQ(hours, (std::set<std::string>{"01", "03"}));

    // The wall clock started at 00:59:00 UTC, so the row was saved just past 01:00 UTC.
    const std::int64_t savedSecond = 59 * 60 + leaveAt / 1000;
    char expected[32];
    // The casts are needed because %02d reads an int, while the computed values are 64 bits wide.
    std::snprintf(expected, sizeof expected, "2024-03-31 %02d:%02d:%02d", static_cast<int>(savedSecond / 3600),
                  static_cast<int>(savedSecond % 3600 / 60), static_cast<int>(savedSecond % 60));
    EXPECT_EQ(rows[0]["savetime"], expected);
}

}  // namespace
}  // namespace pacelink::testing
