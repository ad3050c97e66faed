// The console link under the simulated console's faults, during a running quick start on a
// treadmill: answers lost one at a time or in a row, lost at random, sent twice, or not
// sent at all for a while. Whatever the fault, the exchange must go on afterwards as one
// chain, the clock must count each second once and leaving must write the history row.

#include <algorithm>
#include <map>
#include <set>

#include "workoutSupport.h"

using nlohmann::json;

namespace pacelink::testing {
namespace {

constexpr std::int64_t kAnswerMs = 1500;
constexpr std::int64_t kAskAgainMs = 5000;
const std::string kAskAgainLine = "The console does not answer; asking again";

std::int64_t timeOf(const json& event) {
    return event["t"].get<std::int64_t>();
}

bool isDataFrame(const json& event) {
    return event.contains("received") && event["received"].get<std::string>().size() == 24;
}

bool isSentControlFrame(const json& event) {
    return event.contains("sent") && isControlFrame(event["sent"]) && event["sent"] != kStopFrame;
}

struct FaultCase {
    std::string name;
    std::string faultOn;
    std::int64_t faultMs;
    std::string faultOff;
    // The silences that the fault makes, each logged once; -1 where a seeded draw decides.
    int silences;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class LinkFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LinkFaults, TheWorkoutGoesOnAsOneChainAndIsSavedOnLeaving) {
    const FaultCase& c = GetParam();
    DriverSession session({"--console", "sim:treadmill"});
    session.run("advance 3400\nconnect\nadvance 3200\n");
    openQuickStart(session);
    session.run("advance 500\ntap startBtn\n");
    const std::int64_t startAt = session.app().ports.scheduler.nowMs();
    std::vector<json> events = session.run("advance 10000\n");
    // Past the countdown and the poll that the start adds, into the plain exchange.
    const std::int64_t watchFrom = startAt + 6000;

    const auto during = session.run("sim fault " + c.faultOn + "\nadvance " + std::to_string(c.faultMs) +
                                    "\nsim fault " + c.faultOff + "\n");
    events.insert(events.end(), during.begin(), during.end());
    const std::int64_t recoveredFrom = session.app().ports.scheduler.nowMs();
    const auto after = session.run("advance 20000\n");
    events.insert(events.end(), after.begin(), after.end());
    const std::int64_t leaveAt = session.app().ports.scheduler.nowMs();

    // Each control frame answers the data frames of one instant 1500 ms earlier, or asks a
    // console that has been silent for 5 s since the last control frame.
    std::set<std::int64_t> dataAt;
    std::map<std::int64_t, int> controlsAt;
    std::int64_t lastControl = watchFrom;
    std::int64_t lastData = watchFrom;
    int askedAgain = 0;
    int silences = 0;
    bool inSilence = false;
    for (const json& event : events) {
        if (isDataFrame(event)) {
            dataAt.insert(timeOf(event));
            lastData = timeOf(event);
            inSilence = false;
        } else if (isSentControlFrame(event) && timeOf(event) >= watchFrom) {
            const std::int64_t at = timeOf(event);
            ++controlsAt[at];
            if (dataAt.count(at - kAnswerMs) == 0) {
                ++askedAgain;
                EXPECT_EQ(at - lastControl, kAskAgainMs) << "a control frame at " << at;
                EXPECT_LT(lastData, lastControl) << "a control frame at " << at;
                if (!inSilence) ++silences;
                inSilence = true;
            }
            lastControl = at;
        }
    }
    for (const auto& [at, count] : controlsAt) {
        EXPECT_EQ(count, 1) << "control frames at " << at;
    }
    for (const std::int64_t at : dataAt) {
        if (at >= watchFrom && at + kAnswerMs <= leaveAt) {
            EXPECT_EQ(controlsAt.count(at + kAnswerMs), 1u) << "a data frame at " << at;
        }
    }
    if (c.silences >= 0) {
        EXPECT_EQ(silences, c.silences);
    }
    EXPECT_EQ(askedAgain > 0, silences > 0);
    const auto logged = DriverSession::valuesOf(events, "log");
    EXPECT_EQ(std::count(logged.begin(), logged.end(), kAskAgainLine), silences);

    // The readings went on moving after the fault ended.
    EXPECT_GT(std::count_if(dataAt.begin(), dataAt.end(), [&](std::int64_t at) { return at > recoveredFrom; }),
              10);
    // The clock's first second comes 4 s after the tap, and no second counts twice.
    const int seconds = static_cast<int>((leaveAt - startAt - 4000) / 1000 + 1);
    EXPECT_EQ(session.dump("state time")["time"], seconds);

    session.run("tap back\nadvance 2500\n");
    const json rows = session.dump("db history")["history"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["time"], std::to_string(seconds));
    const auto trace = traceLines(rows[0]["detail"]);
    EXPECT_EQ(trace.size(), static_cast<std::size_t>((leaveAt - startAt) / 5000 + 1));
}

INSTANTIATE_TEST_SUITE_P(Faults, LinkFaults,
                         ::testing::Values(FaultCase{"DropOne", "drop 1", 10000, "clear", 1},
                                           FaultCase{"DropTwo", "drop 2", 15000, "clear", 1},
                                           FaultCase{"DropFive", "drop 5", 30000, "clear", 1},
                                           FaultCase{"DropThirtyPercent", "droprate 30", 60000, "clear", -1},
                                           FaultCase{"Duplicate", "duplicate on", 20000, "duplicate off", 0},
                                           FaultCase{"Silence", "silence on", 20000, "silence off", 1}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pacelink::testing
