// The system's own events during a workout: quitting must not lose the workout, and time
// spent suspended must count once.

#include <algorithm>

#include "workoutSupport.h"

using nlohmann::json;

namespace pacelink::testing {
namespace {

// Connected, with a quick start opened and the start tapped.
void startQuickStart(DriverSession& session) {
    // The workout's clock starts three seconds after the tap on `startBtn`, so the tests here
    // advance by the wanted time plus 3000 ms: 17000 gives 14 seconds and 8000 gives 5.
    connect(session);
    openQuickStart(session);
    session.run("advance 500\ntap startBtn\n");
}

// Opens a second session on the same folder, so the rows come from the store on disk and not from
// the memory of the app that quit. Call it after `system exit`, when the first app has closed the
// store.
json historyIn(const std::string& documents) {
    DriverSession reader({"--documents", documents});
    return reader.dump("db history")["history"];
}

// `time` is in seconds, and `closingState` is the tenth field of the trace's last line. Both are
// ignored when `rows` is 0, as there is no row to read them from.
struct QuitCase {
    std::string name;
    std::string beforeExit;
    std::size_t rows;
    int time;
    std::string closingState;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const QuitCase& c, std::ostream* out) {
    *out << c.name;
}

class QuittingAWorkout : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuittingAWorkout, SavesItAsLeavingWouldBeforeTheStoreCloses) {
    const QuitCase& c = GetParam();
    DriverSession session;
    startQuickStart(session);
    session.run(c.beforeExit);
    session.run("system exit\n");
    const json rows = historyIn(session.documents());
    ASSERT_EQ(rows.size(), c.rows);
    if (c.rows == 0) return;
    EXPECT_EQ(rows[0]["time"], std::to_string(c.time));
    const auto trace = traceLines(rows[0]["detail"]);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(plugins::split(trace.back(), ",")[9], c.closingState);
}

// Ten seconds (13000 - 3000) are too few to be saved, fourteen are enough. The paused case still
// reads 14 because the three seconds of pause do not count. In the last case leaving has already
// saved the workout, and the exit must not add a second row.
INSTANTIATE_TEST_SUITE_P(
    Moments, QuittingAWorkout,
    ::testing::Values(QuitCase{"TenSecondsIn", "advance 13000\n", 0, 0, ""},
                      QuitCase{"PausedAfterFourteenSeconds", "advance 17000\ntap pause\nadvance 3000\n", 1, 14, "P"},
                      QuitCase{"AfterLeavingAlready", "advance 17000\ntap back\nadvance 100\n", 1, 14, "S"}),
    [](const ::testing::TestParamInfo<QuitCase>& info) { return info.param.name; });

TEST(QuittingAWorkout, FourteenSecondsInLeavesOneRowWithTheTraceSoFarAndStopsTheConsole) {
    DriverSession session;
    startQuickStart(session);
    session.run("advance 17000\n");
    ASSERT_EQ(session.dump("state time")["time"], 14);
    // Taken before the exit, so that the saved trace can be shown to be this text with one closing
    // line added, and nothing rewritten.
    const std::string traceSoFar = session.dump("state detail")["detail"];
    const auto exiting = session.run("system exit\nadvance 2500\n");
    const auto sent = DriverSession::valuesOf(exiting, "sent");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kStopFrame), 4);

    const json rows = historyIn(session.documents());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["time"], "14");
    EXPECT_EQ(rows[0]["programeName"], "quick");
    const std::string detail = rows[0]["detail"];
    EXPECT_TRUE(detail.starts_with(traceSoFar));
    const auto trace = traceLines(detail);
    ASSERT_EQ(trace.size(), traceLines(traceSoFar).size() + 1);
    EXPECT_EQ(trace.size(), 4u);  // 5 s, 10 s and 15 s after the tap, and the closing line
    EXPECT_EQ(plugins::split(trace.back(), ",")[9], "S");
}

TEST(SuspendingAWorkout, NinetyFiveSecondsAwayCountOnceAndHeldTimersRunOnceAtTheResume) {
    DriverSession session;
    startQuickStart(session);
    session.run("advance 8000\n");
    ASSERT_EQ(session.dump("state time")["time"], 5);
    const auto away = session.run("system suspend\nadvance 95000\n");
    EXPECT_TRUE(DriverSession::valuesOf(away, "sent").empty());
    // Time and trace stand still while the app is suspended. The 95 seconds are added at the
    // resume, not as they pass.
    EXPECT_EQ(session.dump("state time")["time"], 5);
    EXPECT_EQ(traceLines(session.dump("state detail")["detail"]).size(), 1u);

    // The tick and the trace line that fell due while away run once each, at the resume.
    session.run("system resume\n");
    // The 5 seconds before, the 95 away, and 1 from the held tick. The trace likewise gains a
    // single line, not the 19 that 95 seconds would hold at one every five.
    EXPECT_EQ(session.dump("state time")["time"], 5 + 95 + 1);
    EXPECT_EQ(session.dump("state sleepTime")["sleepTime"], 0);
    EXPECT_EQ(traceLines(session.dump("state detail")["detail"]).size(), 2u);
    session.run("advance 1000\n");
    EXPECT_EQ(session.dump("state time")["time"], 102);
    session.run("advance 4000\n");
    EXPECT_EQ(traceLines(session.dump("state detail")["detail"]).size(), 3u);
}

TEST(SuspendingAWorkout, TheConsoleIsAnsweredAgainAfterTheResume) {
    // The simulated console identifies itself and answers the app, so the script feeds no status
    // frame and does not use `connect`.
    DriverSession session({"--console", "sim:treadmill"});
    session.run("advance 3400\nconnect\nadvance 3200\n");
    openQuickStart(session);
    session.run("advance 500\ntap startBtn\nadvance 10000\n");
    const auto away = session.run("system suspend\nadvance 30000\n");
    // At most the frame already on its way when the app was suspended.
    EXPECT_LE(DriverSession::valuesOf(away, "sent").size(), 1u);
    const auto back = session.run("system resume\nadvance 10000\n");
    std::size_t dataFrames = 0;
    // A data frame is 12 bytes, hence 24 hex digits, while a status frame has 18. The bound of
    // five in ten seconds is loose, so the test does not depend on the exact pace.
    for (const auto& received : DriverSession::valuesOf(back, "received")) dataFrames += received.size() == 24;
    EXPECT_GE(dataFrames, 5u);
}

}  // namespace
}  // namespace pacelink::testing
