// A workout that the app never got to save (a crash, a power cut) is not lost: the journal
// holds what saving it would have written, and the next start offers to keep it.

#include <filesystem>
#include <memory>

#include "workoutSupport.h"

using nlohmann::json;

namespace pacelink::testing {
namespace {

constexpr const char* kStartQuick =
    "advance 3400\nconnect\nadvance 3200\ntap quick\nadvance 1300\ntap startBtn\n";

bool journalIn(const std::string& documents) {
    return std::filesystem::exists(std::filesystem::path(documents) / "unsaved-workout.db");
}

// Runs `script` in an app on `documents` that then ends without its exit event, as a
// killed process does.
void runAndCrash(const std::string& documents, const std::string& script) {
    auto session = std::make_unique<DriverSession>(
        std::vector<std::string>{"--documents", documents, "--console", "sim:treadmill"});
    session->run(script);
    session.reset();
}

std::vector<json> alertsIn(const std::vector<json>& events) {
    std::vector<json> alerts;
    for (const auto& event : events) {
        if (event.contains("alert")) alerts.push_back(event["alert"]);
    }
    return alerts;
}

// The next start on the same folder: the menu comes up and offers the unsaved workout.
struct Restart {
    std::unique_ptr<DriverSession> session;
    std::vector<json> alerts;
};

Restart restartOn(const std::string& documents) {
    Restart restart;
    restart.session = std::make_unique<DriverSession>(
        std::vector<std::string>{"--documents", documents, "--console", "sim:treadmill"});
    restart.alerts = alertsIn(restart.session->run("advance 4500\n"));
    return restart;
}

TEST(UnsavedWorkout, AKilledWorkoutIsOfferedAndKeptWithTheTraceAsASaveWouldWriteIt) {
    const std::string crashed = virtualports::makeTemporaryDirectory("pacelink-journal");
    // The last trace line is written 60 s after the tap; the app dies 2 s later.
    runAndCrash(crashed, std::string(kStartQuick) + "advance 62000\n");
    ASSERT_TRUE(journalIn(crashed));

    // The same workout saved by leaving it at the moment of the crash.
    DriverSession reference({"--console", "sim:treadmill"});
    reference.run(std::string(kStartQuick) + "advance 62000\ntap back\nadvance 1000\n");
    const json saved = reference.dump("db history")["history"];
    ASSERT_EQ(saved.size(), 1u);

    Restart restart = restartOn(crashed);
    ASSERT_EQ(restart.alerts.size(), 1u);
    EXPECT_EQ(restart.alerts[0]["title"], "Unsaved workout");
    EXPECT_EQ(restart.alerts[0]["buttons"], json::array({"Discard", "Keep"}));
    restart.session->run("alert 2\nadvance 100\n");
    const json kept = restart.session->dump("db history")["history"];
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_FALSE(journalIn(crashed));

    // Every trace line up to the crash is the one the save wrote; only the closing line
    // differs, written at the last trace line instead of at the crash.
    const auto keptLines = traceLines(kept[0]["detail"]);
    const auto savedLines = traceLines(saved[0]["detail"]);
    ASSERT_EQ(keptLines.size(), savedLines.size());
    ASSERT_EQ(keptLines.size(), 13u);  // twelve trace lines and the closing one
    for (std::size_t i = 0; i + 1 < keptLines.size(); ++i) EXPECT_EQ(keptLines[i], savedLines[i]) << i;
    EXPECT_EQ(plugins::split(keptLines.back(), ",")[9], "S");
    EXPECT_EQ(plugins::split(keptLines.back(), ",")[1], plugins::split(keptLines[11], ",")[1]);
    for (const char* column : {"unitType", "programeName", "device", "currentUserId"}) {
        EXPECT_EQ(kept[0][column], saved[0][column]) << column;
    }
    // The record's figures are those of the last trace line, 2 s before the crash; that
    // line may come just before its second's clock tick.
    const int keptTime = std::stoi(kept[0]["time"].get<std::string>());
    const int savedTime = std::stoi(saved[0]["time"].get<std::string>());
    EXPECT_GE(keptTime, savedTime - 3);
    EXPECT_LE(keptTime, savedTime - 2);
}

struct EndCase {
    std::string name;
    std::string script;  // after the start of a quick start
    bool crashes;        // the app ends without its exit event
    bool offered;        // the next start offers a workout
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

class WorkoutEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(WorkoutEnds, LeaveAJournalOnlyWhenTheWorkoutWasNotSaved) {
    const EndCase& c = GetParam();
    const std::string documents = virtualports::makeTemporaryDirectory("pacelink-journal");
    {
        DriverSession session({"--documents", documents, "--console", "sim:treadmill"});
        session.run(std::string(kStartQuick) + c.script);
        if (!c.crashes) session.run("system exit\n");
        // A session that is simply dropped ends as a killed process does.
    }
    EXPECT_EQ(journalIn(documents), c.offered);
    Restart restart = restartOn(documents);
    EXPECT_EQ(restart.alerts.size(), c.offered ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, WorkoutEnds,
    ::testing::Values(EndCase{"KilledAfterTwentySeconds", "advance 21000\n", true, true},
                      EndCase{"KilledAfterTenSeconds", "advance 11000\n", true, false},
                      EndCase{"KilledWhilePaused", "advance 21000\ntap pause\nadvance 3000\n", true, true},
                      EndCase{"LeftAndThenKilled", "advance 21000\ntap back\nadvance 1000\n", true, false},
                      EndCase{"QuitWithTheExitEvent", "advance 21000\n", false, false},
                      EndCase{"ShortWorkoutLeft", "advance 8000\ntap back\nadvance 1000\n", true, false}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

TEST(UnsavedWorkout, DiscardDropsItAndTheOfferComesOncePerRun) {
    const std::string documents = virtualports::makeTemporaryDirectory("pacelink-journal");
    runAndCrash(documents, std::string(kStartQuick) + "advance 31000\n");

    // Not answered: the menu shown again in the same run does not ask again.
    Restart first = restartOn(documents);
    ASSERT_EQ(first.alerts.size(), 1u);
    const auto again = first.session->run("tap quick\nadvance 1300\ntap back\nadvance 2000\n");
    EXPECT_TRUE(alertsIn(again).empty());
    first.session.reset();

    // The next run asks again; "Discard" drops the workout for good.
    Restart second = restartOn(documents);
    ASSERT_EQ(second.alerts.size(), 1u);
    second.session->run("alert 1\nadvance 100\n");
    EXPECT_TRUE(second.session->dump("db history")["history"].empty());
    EXPECT_FALSE(journalIn(documents));
    second.session.reset();
    EXPECT_TRUE(restartOn(documents).alerts.empty());
}

}  // namespace
}  // namespace pacelink::testing
