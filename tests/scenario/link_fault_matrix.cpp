// The console link under the simulated console's faults: each fault, and a disconnect
// followed by a reconnect, struck in each state of the link and of a quick-start workout.
// Every case runs one fixed script on virtual time and is held against the same script run
// without the fault, so what a fault may not change is plain: the workout is saved, its
// clock and trace count each second once, the exchange goes back to one chain with exactly
// one control frame for each data frame, and the stop frames are the last the console hears.

#include <array>

#include "workoutSupport.h"

using nlohmann::json;

namespace pacelink::testing {
namespace {

// Where in the script the fault strikes.
enum class Moment { Identifying, Ready, CountingDown, Running, Paused, Ended };

struct Fault {
    const char* name;
    std::string begin;  // commands that start the fault
    std::string end;    // commands that end it, kFaultMs later
};

constexpr std::int64_t kFaultMs = 20000;
// After a fault ends: time for a reconnected console to identify itself and for the touch
// gate to open, before the script goes on.
constexpr std::int64_t kSettleMs = 5000;
// The last stretch of the second running phase, where the exchange must be steady again.
constexpr std::int64_t kSteadyMs = 15000;

const Fault kNoFault{"none", "", ""};

void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

const std::array kFaults = {
    Fault{"drop1", "sim fault drop 1\n", ""},
    Fault{"drop2", "sim fault drop 2\n", ""},
    Fault{"drop5", "sim fault drop 5\n", ""},
    Fault{"droprate30", "sim fault droprate 30 7\n", "sim fault clear\n"},
    Fault{"duplicate", "sim fault duplicate on\n", "sim fault duplicate off\n"},
    Fault{"corrupt3", "sim fault corrupt 3\n", ""},
    Fault{"silence", "sim fault silence on\n", "sim fault silence off\n"},
    // The user answers the connection-break box as the console comes back.
    Fault{"reconnect", "disconnect\n", "tap WIN_DIS_ALERT_BTN1\nconnect\n"},
};

std::string nameOf(Moment moment) {
    switch (moment) {
        case Moment::Identifying: return "Identifying";
        case Moment::Ready: return "Ready";
        case Moment::CountingDown: return "CountingDown";
        case Moment::Running: return "Running";
        case Moment::Paused: return "Paused";
        case Moment::Ended: return "Ended";
    }
    return "?";
}

// What one run of the script leaves behind.
struct Outcome {
    std::vector<json> events;
    std::int64_t steadyFrom = 0;
    std::int64_t steadyTo = 0;
    std::int64_t leftAt = 0;
    json rows;
};

std::int64_t timeOf(const json& event) {
    return event["t"].get<std::int64_t>();
}

bool isDataFrame(const json& event) {
    return event.contains("received") && event["received"].get<std::string>().size() == 24;
}

// One quick start on the simulated treadmill: connect, ready, start, 30 s running, a
// pause, a resume and 30 s more running, then leaving by the back icon. `fault` strikes at
// `moment` and lasts kFaultMs; the same time passes there when it is kNoFault.
Outcome runWorkout(Moment moment, const Fault& fault) {
    DriverSession session({"--console", "sim:treadmill"});
    Outcome outcome;
    const auto run = [&](const std::string& script) {
        const auto events = session.run(script);
        outcome.events.insert(outcome.events.end(), events.begin(), events.end());
    };
    const auto strikeAt = [&](Moment here) {
        if (here != moment) return;
        run(fault.begin + "advance " + std::to_string(kFaultMs) + "\n" + fault.end + "advance " +
            std::to_string(kSettleMs) + "\n");
    };
    const auto now = [&] { return session.app().ports.scheduler.nowMs(); };

    run("advance 3400\nconnect\nadvance 1000\n");
    strikeAt(Moment::Identifying);
    run("advance 2200\ntap quick\nadvance 1300\n");
    strikeAt(Moment::Ready);
    run("tap startBtn\nadvance 1500\n");
    strikeAt(Moment::CountingDown);
    run("advance 30000\n");
    strikeAt(Moment::Running);
    run("tap pause\nadvance 3000\n");
    strikeAt(Moment::Paused);
    run("tap startBtn\nadvance " + std::to_string(30000 - kSteadyMs) + "\n");
    outcome.steadyFrom = now();
    run("advance " + std::to_string(kSteadyMs) + "\n");
    outcome.steadyTo = now();
    outcome.leftAt = now();
    run("tap back\nadvance 2500\n");
    strikeAt(Moment::Ended);
    run("advance 10000\n");
    outcome.rows = session.dump("db history")["history"];
    return outcome;
}

class LinkFaultMatrix : public ::testing::TestWithParam<std::tuple<Moment, Fault>> {
protected:
    void SetUp() override {
        const auto& [moment, fault] = GetParam();
        expected = runWorkout(moment, kNoFault);
        ASSERT_EQ(expected.rows.size(), 1u) << "the script without a fault leaves no row";
        outcome = runWorkout(moment, fault);
        for (const auto& event : outcome.events) {
            ASSERT_FALSE(event.contains("error")) << event.dump();
        }
    }

    Outcome expected;
    Outcome outcome;
};

// No workout lost, and no second counted twice: the row holds the time and the trace of
// the run without the fault, the trace a line every 5 s.
TEST_P(LinkFaultMatrix, TheWorkoutIsSavedWhole) {
    ASSERT_EQ(outcome.rows.size(), 1u);
    const json& row = outcome.rows[0];
    EXPECT_EQ(row["time"], expected.rows[0]["time"]);
    const auto trace = traceLines(row["detail"]);
    EXPECT_EQ(trace.size(), traceLines(expected.rows[0]["detail"]).size());
    const auto secondsOfDay = [](const std::string& line) {
        const std::string clock = plugins::split(line, ",")[1];
        return std::stoi(clock.substr(0, 2)) * 3600 + std::stoi(clock.substr(3, 2)) * 60 + std::stoi(clock.substr(6, 2));
    };
    for (std::size_t i = 1; i + 1 < trace.size(); ++i) {
        EXPECT_EQ(secondsOfDay(trace[i]) - secondsOfDay(trace[i - 1]), 5) << trace[i];
    }
}

// Well after the fault the console answers again, each of its data frames is answered by
// exactly one control frame 1500 ms later, and one chain carries the exchange: a second
// chain would put a control frame less than 1500 ms after another.
TEST_P(LinkFaultMatrix, TheExchangeRecoversToOneChain) {
    std::vector<std::int64_t> controls;
    std::vector<std::int64_t> answersDue;
    const auto inSteadyStretch = [&](std::int64_t at) { return at > outcome.steadyFrom && at <= outcome.steadyTo; };
    for (const auto& event : outcome.events) {
        const std::int64_t at = timeOf(event);
        if (event.contains("sent") && isControlFrame(event["sent"]) && inSteadyStretch(at)) controls.push_back(at);
        if (isDataFrame(event) && inSteadyStretch(at + plugins::Bluetooth::kControlFrameDelayMs)) {
            answersDue.push_back(at + plugins::Bluetooth::kControlFrameDelayMs);
        }
    }
    EXPECT_GE(answersDue.size(), 5u) << "the console no longer answers";
    EXPECT_EQ(controls, answersDue);
    for (std::size_t i = 1; i < controls.size(); ++i) {
        EXPECT_GE(controls[i] - controls[i - 1], plugins::Bluetooth::kControlFrameDelayMs)
            << "two control frames at " << controls[i - 1] << " and " << controls[i];
    }
}

// Leaving ends the workout at once: from then on the console hears its four stop frames and
// no other control frame, neither one that waited nor one asking a silent console again.
TEST_P(LinkFaultMatrix, OnlyTheStopFramesFollowTheEnd) {
    std::vector<std::string> controls;
    for (const auto& event : outcome.events) {
        if (timeOf(event) > outcome.leftAt && event.contains("sent") && isControlFrame(event["sent"])) {
            controls.push_back(event["sent"]);
        }
    }
    EXPECT_EQ(controls, std::vector<std::string>(4, kStopFrame));
}

INSTANTIATE_TEST_SUITE_P(
    EveryMomentAndFault, LinkFaultMatrix,
    ::testing::Combine(::testing::Values(Moment::Identifying, Moment::Ready, Moment::CountingDown, Moment::Running,
                                         Moment::Paused, Moment::Ended),
                       ::testing::ValuesIn(kFaults)),
    [](const ::testing::TestParamInfo<LinkFaultMatrix::ParamType>& info) {
        return nameOf(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace pacelink::testing
