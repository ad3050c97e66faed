// The console link under the simulated console's faults: each fault, and a disconnect
// followed by a reconnect, struck in each state of the link and of a quick-start workout.
// Every case runs one fixed script on virtual time and is held against the same script run
// without the fault, so what a fault may not change is plain: the workout is saved, and its
// clock and trace count each second once.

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

const Fault kNoFault{"none", "", ""};

void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

const std::array kFaults = {
    Fault{"drop1", "sim fault drop 1\n", ""},
    Fault{"drop2", "sim fault drop 2\n", ""},
    Fault{"drop5", "sim fault drop 5\n", ""},
    Fault{"droprate30", "sim fault droprate 30 7\n", "sim fault clear\n"},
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
    json rows;
};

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
    run("tap startBtn\nadvance 30000\n");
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
