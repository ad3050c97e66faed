// The heart-rate-control programs end to end: the treadmill's warm-up, controlled phase and
// end, the stop when no heart rate comes, a bike's resistance steps, the simulated treadmill
// settling inside the band, and the history row each leaves.

#include "app/plugins/LedText.h"
#include "app/plugins/PlayDelegate.h"
#include "app/plugins/UIBase.h"
#include "engine/widgets/Slider.h"
#include "workoutSupport.h"

using nlohmann::json;

namespace pacelink::testing {
namespace {

constexpr std::int64_t kFirstTickMs = 5000;  // the lead-in, then the 3-2-1 countdown

// Chooses the program in the picker's heart-rate tab and waits until its screen is shown,
// then accepts the notice that every program screen opens with.
void openProgram(DriverSession& session, const std::string& key) {
    openPicker(session);
    session.run("tap tab2\ntap " + key + "\nadvance 800\ntap \"Okay\"\nadvance 1000\n");
}

// Taps the start button; returns the time of the tap.
std::int64_t start(DriverSession& session) {
    const std::int64_t at = session.app().ports.scheduler.nowMs();
    session.run("tap startBtn\n");
    return at;
}

// Moves virtual time on to `at` without a console to answer.
void advanceTo(DriverSession& session, std::int64_t at) {
    session.run("advance " + std::to_string(at - session.app().ports.scheduler.nowMs()) + "\n");
}

// When the clock shows elapsed second `t` of a workout started at `startAt`.
std::int64_t tickAt(std::int64_t startAt, int t) {
    return startAt + kFirstTickMs + (t - 1) * 1000;
}

bool isEnded(DriverSession& session) {
    return session.dump("state isEnd")["isEnd"].get<bool>();
}

std::vector<std::int64_t> stopFramesAfter(const std::vector<json>& events, std::int64_t from) {
    std::vector<std::int64_t> stops;
    for (const auto& event : eventsWith(events, "sent")) {
        if (event["sent"] == kStopFrame) stops.push_back(event["t"].get<std::int64_t>() - from);
    }
    return stops;
}

TEST(HeartRateProgram, TheTreadmillWarmsUpThenRunsTheControlledPhaseToItsEnd) {
    DriverSession session({"--console", "sim:treadmill"});
    session.run("advance 3400\nconnect\nadvance 3200\n");
    openProgram(session, "trea_hrc_1");
    EXPECT_EQ(session.textOf("title"), "Target Heart Rate 65%");
    EXPECT_EQ(session.textOf("cmdSpeed"), "3.0");
    EXPECT_EQ(session.textOf("durationMinutes"), "20");
    // Nothing polls before the start.
    EXPECT_TRUE(DriverSession::valuesOf(session.run("advance 5000\n"), "sent").empty());
    EXPECT_FALSE(session.dump("state isStart")["isStart"].get<bool>());

    const std::int64_t startAt = start(session);
    EXPECT_EQ(session.textOf("warmUpText"), "Warm Up");
    session.run("advance 1000\n");
    EXPECT_EQ(session.textOf("warmUpText"), "<none>");
    EXPECT_EQ(session.textOf("counterText"), "3");

    advanceTo(session, tickAt(startAt, 1));
    EXPECT_EQ(session.textOf("time"), "00:02:59");
    advanceTo(session, tickAt(startAt, 179));
    EXPECT_EQ(session.textOf("time"), "00:00:0 1");
    EXPECT_EQ(session.textOf("warmUpEndText"), "<none>");
    advanceTo(session, tickAt(startAt, 180));
    EXPECT_EQ(session.textOf("warmUpEndText"), "Warm Up End");
    EXPECT_EQ(session.textOf("time"), "00:20:00");
    session.run("advance 2000\n");
    EXPECT_EQ(session.textOf("warmUpEndText"), "<none>");

    advanceTo(session, tickAt(startAt, 1379));
    EXPECT_EQ(session.textOf("time"), "00:00:0 1");
    EXPECT_FALSE(isEnded(session));
    advanceTo(session, tickAt(startAt, 1380));
    EXPECT_TRUE(isEnded(session));
    EXPECT_EQ(session.textOf("time"), "00:00:00");
    EXPECT_EQ(session.textOf("endText"), "E N D");
    // The console is stopped at the link's next turn: four stop frames, and the clock stands.
    const std::int64_t endAt = session.app().ports.scheduler.nowMs();
    const auto after = session.run("advance 5000\n");
    EXPECT_EQ(stopFramesAfter(after, endAt).size(), 4u);
    EXPECT_EQ(session.dump("state time")["time"], 1380);
}

TEST(HeartRateProgram, AWarmUpThatEndsWhileTheAppIsSuspendedEndsAtTheFirstTickAfterResuming) {
    DriverSession session({"--console", "sim:treadmill"});
    session.run("advance 3400\nconnect\nadvance 3200\n");
    openProgram(session, "trea_hrc_1");
    const std::int64_t startAt = start(session);
    advanceTo(session, tickAt(startAt, 170));
    session.run("system suspend\nadvance 30000\nsystem resume\nadvance 1000\n");
    const int time = session.dump("state time")["time"].get<int>();
    ASSERT_GT(time, 180);
    EXPECT_EQ(session.textOf("warmUpEndText"), "Warm Up End");
    EXPECT_EQ(session.textOf("time"), plugins::toLedString(plugins::clockText(1200 - (time - 180))));
}

TEST(HeartRateProgram, ThirtyMinutesChosenBeforeTheStartHoldForTheWholeWorkout) {
    DriverSession session({"--console", "sim:treadmill"});
    session.run("advance 3400\nconnect\nadvance 3200\n");
    openProgram(session, "trea_hrc_2");
    session.run("slide SLIDER_TIME 30\n");
    EXPECT_EQ(session.textOf("durationMinutes"), "30");
    const std::int64_t startAt = start(session);
    // Once under way the length is fixed: the control goes back to it.
    session.run("slide SLIDER_TIME 50\n");
    EXPECT_EQ(session.app().toolkit().find<widgets::Slider>("SLIDER_TIME").lock()->value(), 30);
    advanceTo(session, tickAt(startAt, 180));
    EXPECT_EQ(session.textOf("time"), "00:30:00");
    advanceTo(session, tickAt(startAt, 1979));
    EXPECT_FALSE(isEnded(session));
    advanceTo(session, tickAt(startAt, 1980));
    EXPECT_TRUE(isEnded(session));
}

TEST(HeartRateProgram, WithoutAHeartRateTheTreadmillClimbsUntilItStopsAt481Seconds) {
    DriverSession session;
    connect(session);
    openProgram(session, "trea_hrc_1");
    const std::int64_t startAt = start(session);
    // A heart rate during the warm-up does not count toward the 480 s.
    session.run("wear 120\n");
    advanceTo(session, tickAt(startAt, 179));
    session.run("wear 0\n");
    EXPECT_EQ(session.textOf("cmdSpeed"), "3.0");

    advanceTo(session, tickAt(startAt, 480));
    EXPECT_FALSE(isEnded(session));
    // Thirty checks below the band since the warm-up: 0.2 faster each, one incline step every ten.
    EXPECT_EQ(session.textOf("cmdSpeed"), "9.0");
    EXPECT_EQ(session.textOf("cmdIncline"), "3");
    const std::int64_t stopAt = tickAt(startAt, 481);
    const auto events = session.run("advance " + std::to_string(stopAt - session.app().ports.scheduler.nowMs()) +
                                    "\nadvance 2500\n");
    EXPECT_TRUE(isEnded(session));
    EXPECT_FALSE(session.dump("state isStart")["isStart"].get<bool>());
    EXPECT_EQ(session.textOf("endText"), "E N D");
    EXPECT_EQ(stopFramesAfter(events, stopAt), (std::vector<std::int64_t>{500, 1000, 1500, 2000}));
    EXPECT_EQ(session.dump("state time")["time"], 481);
    // The checker has stopped with the workout.
    session.run("advance 30000\n");
    EXPECT_EQ(session.textOf("cmdSpeed"), "9.0");
}

// A bike whose rider's heart beats at a fixed rate, which a test may change.
struct Rider {
    int heart = 0;
    DataFrame operator()() const {
        DataFrame frame;
        frame.main = 200;
        frame.heart = heart;
        frame.watts(90);
        return frame;
    }
};

TEST(HeartRateProgram, ABikeAt75PercentStepsItsResistanceEvery20SecondsFrom11SecondsAfterTheTap) {
    DriverSession session;
    connect(session, kBikeStatus);
    openProgram(session, "pro_hrc_2");  // 138.75 bpm for the default age of 35
    EXPECT_EQ(session.textOf("warmUpText"), "<none>");
    Rider rider{100};
    AnsweringConsole console(session, std::ref(rider));
    const std::int64_t startAt = start(session);
    console.runTo(tickAt(startAt, 1));
    EXPECT_EQ(session.textOf("time"), "00: 19:59");
    console.runTo(startAt + 10900);
    EXPECT_EQ(session.textOf("cmdResistance"), "1");
    console.runTo(startAt + 11000);
    EXPECT_EQ(session.textOf("cmdResistance"), "2");
    // The next control frames carry it.
    const auto sent = DriverSession::valuesOf(console.runFor(2000), "sent");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), withChecksum("20010200"));

    console.runTo(startAt + 31000);
    EXPECT_EQ(session.textOf("cmdResistance"), "3");
    // Inside the band nothing moves; without a heart rate nothing moves either.
    rider.heart = 140;
    console.runFor(20000);
    EXPECT_EQ(session.textOf("cmdResistance"), "3");
    rider.heart = 0;
    console.runFor(40000);
    EXPECT_EQ(session.textOf("cmdResistance"), "3");
    // Above the band it comes down, and no lower than the machine's lowest level.
    rider.heart = 160;
    console.runFor(80000);
    EXPECT_EQ(session.textOf("cmdResistance"), "1");

    session.run("tap back\nadvance 2500\n");
    const json rows = session.dump("db history")["history"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["programeName"], "pro_hrc_2");
    EXPECT_EQ(rows[0]["device"], "DEV_Bike");
}

TEST(HeartRateProgram, APauseDoesNotAddASecondChecker) {
    DriverSession session;
    connect(session, kBikeStatus);
    openProgram(session, "pro_hrc_0");
    Rider rider{60};  // below the band around 101.75 bpm
    AnsweringConsole console(session, std::ref(rider));
    const std::int64_t startAt = start(session);
    console.runTo(startAt + 15000);
    EXPECT_EQ(session.textOf("cmdResistance"), "2");
    session.run("tap pause\n");
    console.runFor(3000);
    session.run("tap startBtn\n");
    // The resumed checker is the only one: its first step 11 s after the tap, then every 20 s.
    console.runTo(startAt + 48900);
    EXPECT_EQ(session.textOf("cmdResistance"), "3");
    console.runTo(startAt + 49000);
    EXPECT_EQ(session.textOf("cmdResistance"), "4");
}

TEST(HeartRateProgram, AnIdOutsideTheHeartRateProgramsOpensNothing) {
    DriverSession session;
    connect(session);
    session.app().state.programData = app::ProgramData{"trea_hrc_9", 9};
    session.app().ui().gotoScene("hrcProgram");
    const auto events = session.run("advance 2000\n");
    const auto alerts = eventsWith(events, "alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]["alert"]["title"], "Sorry");
    EXPECT_EQ(alerts[0]["alert"]["message"], "This device can't use this function.");
    EXPECT_EQ(DriverSession::valuesOf(events, "scene").back(), "menu");
    EXPECT_TRUE(DriverSession::valuesOf(events, "sent").empty());
}

// The heart byte of each data frame that the simulated console sent.
std::vector<std::pair<std::int64_t, int>> reportedHeartRates(const std::vector<json>& events) {
    std::vector<std::pair<std::int64_t, int>> rates;
    for (const auto& event : eventsWith(events, "received")) {
        const std::string hex = event["received"];
        if (hex.size() == 24 && hex.rfind("20", 0) == 0) {
            rates.emplace_back(event["t"].get<std::int64_t>(), std::stoi(hex.substr(16, 2), nullptr, 16));
        }
    }
    return rates;
}

struct SettlingCase {
    const char* name;
    const char* console;
    const char* key;
    int warmUp;
    double low;
    double high;
};

class SettlingOnTheSimulatedConsole : public ::testing::TestWithParam<SettlingCase> {};

TEST_P(SettlingOnTheSimulatedConsole, EveryHeartRateOfTheLastTenMinutesLiesInsideTheBand) {
    const SettlingCase& c = GetParam();
    DriverSession session({"--console", c.console});
    session.run("advance 3400\nconnect\nadvance 3200\n");
    openProgram(session, c.key);
    const std::int64_t startAt = start(session);
    const int end = c.warmUp + 1200;
    const auto events = session.run("advance " + std::to_string(tickAt(startAt, end) - startAt) + "\n");
    ASSERT_TRUE(isEnded(session));
    const std::int64_t lastTenMinutes = tickAt(startAt, end - 600);
    int checked = 0;
    for (const auto& [at, heart] : reportedHeartRates(events)) {
        if (at < lastTenMinutes) continue;
        ++checked;
        EXPECT_GE(heart, c.low) << "at " << at - startAt << " ms";
        EXPECT_LE(heart, c.high) << "at " << at - startAt << " ms";
    }
    EXPECT_GT(checked, 300);
    session.run("tap back\nadvance 2500\n");
    const json rows = session.dump("db history")["history"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["programeName"], c.key);
    EXPECT_EQ(rows[0]["time"], std::to_string(end));
}

// The default user is 35: 120.25 bpm at 65 % and 138.75 bpm at 75 %.
INSTANTIATE_TEST_SUITE_P(
    Programs, SettlingOnTheSimulatedConsole,
    ::testing::Values(SettlingCase{"TreadmillAt65", "sim:treadmill", "trea_hrc_1", 180, 110.25, 130.25},
                      SettlingCase{"BikeAt75", "sim:bike", "pro_hrc_2", 0, 133.75, 143.75}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pacelink::testing
