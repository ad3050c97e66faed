// A machine of the Fitness Machine Service as the app sees it: the app's frames in, Control
// Point requests out, the machine's answers and statuses back, on virtual time.

#include "engine/link/FitnessMachineLink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/headless/RecordingLog.h"
#include "engine/headless/VirtualScheduler.h"
#include "engine/link/Hex.h"

namespace pacelink::link {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

// An app frame is a lead byte, three content bytes and a checksum, the low byte of the sum before
// it: 40+00+9A+46 is hex 120, so 20. A changed frame needs its last byte worked out again.
constexpr const char* kUserFrame = "40009A4620";
// The second byte is the run state: 00 stops, 01 runs, 02 pauses.
constexpr const char* kStopFrame = "2000000020";
constexpr const char* kPauseFrame = "2002000022";
// Running at 8.5 km/h, incline 3; the same at 10.0 km/h.
constexpr const char* kRunning85 = "2001550379";
// In a run frame the third byte is the speed in tenths and the fourth the incline: hex 64 is 100,
// so 10.0 km/h.
constexpr const char* kRunning100 = "2001640388";
// A bike running at resistance 5 and 7.
constexpr const char* kBikeAt5 = "2001050026";
// On a bike the third byte carries the resistance in whole levels, where a treadmill has its
// speed.
constexpr const char* kBikeAt7 = "2001070028";

// The second word, low byte first, holds the target settings the machine accepts: bit 0 speed, bit
// 1 incline, bit 2 resistance. So 03 lets both treadmill targets out, and 04 below only the
// resistance.
constexpr const char* kTakesSpeedAndIncline = "0C440000 03000000";
constexpr const char* kTakesResistance = "86440000 04000000";
// The flags 018C announce distance, incline, energy and heart rate after the speed. 0352 is 850,
// so 8.50 km/h; 001E is 30, so incline 3.0; 78 is a heart rate of 120.
constexpr const char* kTreadmillData = "8C01 5203 CE0400 1E00 0000 2D00 0000 00 78";

// Hex text with a space between the fields, as the layouts are written here.
Bytes bytes(std::string hex) {
    // fromHex takes no spaces, so they go first. value() throws on any other bad text, so a
    // mistyped fixture fails its test.
    std::erase(hex, ' ');
    return fromHex(hex).value();
}

class FitnessMachineLinkTest : public ::testing::Test {
protected:
    // Replaces an earlier link but keeps the collected frames, requests and log lines, so a test
    // that opens twice has to clear them. The features come last, when both callbacks are in
    // place.
    void open(MachineType type, const std::string& features) {
        machine = std::make_unique<FitnessMachineLink>(type, scheduler, log);
        machine->onFrame = [this](const Bytes& frame) { frames.push_back(toHex(frame)); };
        machine->onControlPoint = [this](const Bytes& request) { requests.push_back(toHex(request)); };
        machine->received(FitnessCharacteristic::Feature, bytes(features));
    }

    // The link's frames come out through the scheduler, so they are in the list only after this
    // run. The run does not let a response time out: a request stays open until answer() or an
    // explicit advance.
    void app(const std::string& frame) {
        machine->fromApp(bytes(frame));
        scheduler.runUntilIdle();
    }
    // An indication is 80, the request's code and the result, so 800701 accepts the start. The
    // scheduler is not run here, because the next waiting request goes out from inside received().
    void answer(const std::string& indication) {
        machine->received(FitnessCharacteristic::ControlPoint, bytes(indication));
    }
    void status(const std::string& value) { machine->received(FitnessCharacteristic::Status, bytes(value)); }
    void data(const std::string& value) {
        machine->received(dataCharacteristic(machine->type()), bytes(value));
        scheduler.runUntilIdle();
    }
    // Identifies, and grants the control that the identification asks for.
    void identify() {
        app(kUserFrame);
        answer("800001");
        requests.clear();
        frames.clear();
    }
    // Empties the list as it returns it, so an expectation covers only what was sent since the
    // last call.
    Strings takeRequests() { return std::exchange(requests, {}); }

    // Declared before the link and so destroyed after it, since the link works with both the
    // scheduler and the log.
    virtualports::VirtualScheduler scheduler;
    virtualports::RecordingLog log;
    std::unique_ptr<FitnessMachineLink> machine;
    Strings frames;
    Strings requests;
};

TEST_F(FitnessMachineLinkTest, AWorkoutOnATreadmillBecomesControlPointRequestsOneAtATime) {
    open(MachineType::Treadmill, kTakesSpeedAndIncline);
    // Ranges are minimum, maximum and step, speeds in hundredths and inclines in tenths: 0050 is
    // 0.80 km/h and 0640 is 16.00. The status frame below repeats them in tenths as 08 and A0, and
    // the incline limit of 15.0 as 0F.
    machine->received(FitnessCharacteristic::SpeedRange, bytes("5000 4006 0A00"));
    machine->received(FitnessCharacteristic::InclineRange, bytes("0000 9600 0A00"));

    // Called directly, because app() would run the scheduler and hide an answer that came too
    // early.
    machine->fromApp(bytes(kUserFrame));
    EXPECT_TRUE(frames.empty()) << "the answer never comes from inside the app's send";
    scheduler.runUntilIdle();
    EXPECT_EQ(frames, Strings{"400464A0080F00005F"});
    EXPECT_EQ(takeRequests(), Strings{"00"}) << "control is asked for first";
    answer("800001");

    app(kPauseFrame);
    EXPECT_TRUE(requests.empty()) << "a machine standing still has nothing to pause";
    app(kRunning85);
    EXPECT_EQ(takeRequests(), Strings{"07"}) << "the next request waits for the answer";
    answer("800701");
    // The frame's 85 tenths become 850 hundredths, 0352 with the low byte first; incline 3 becomes
    // 30 tenths, 001E.
    EXPECT_EQ(takeRequests(), Strings{"025203"});
    answer("800201");
    EXPECT_EQ(takeRequests(), Strings{"031E00"});
    answer("800301");

    app(kRunning85);
    EXPECT_TRUE(requests.empty()) << "nothing changed, nothing is asked";
    app(kRunning100);
    EXPECT_EQ(takeRequests(), Strings{"02E803"});
    answer("800201");
    app(kPauseFrame);
    // Pause and stop share the code 08 and differ in the parameter: 02 pauses, 01 stops.
    EXPECT_EQ(takeRequests(), Strings{"0802"});
    answer("800801");
    app(kRunning100);
    EXPECT_EQ(takeRequests(), Strings{"07"}) << "resuming keeps the targets";
    answer("800701");
    EXPECT_TRUE(requests.empty());
    // No answer comes between the four frames, so the repeats meet a stop that is still open.
    for (int i = 0; i < 4; ++i) app(kStopFrame);
    EXPECT_EQ(takeRequests(), Strings{"0801"}) << "four stop frames, one stop";
    answer("800801");
    app(kRunning100);
    EXPECT_EQ(takeRequests(), Strings{"07"});
    answer("800701");
    EXPECT_EQ(takeRequests(), Strings{"02E803"}) << "after a stop the targets go out again";
}

TEST_F(FitnessMachineLinkTest, ABikeGetsItsResistanceInTenthsAndANewerTargetReplacesAWaitingOne) {
    open(MachineType::IndoorBike, kTakesResistance);
    identify();
    app(kBikeAt5);
    EXPECT_EQ(takeRequests(), Strings{"07"});
    // These arrive while the start is unanswered, so each overwrites the target that waits. Hex 46
    // is 70, level 7 in tenths; level 5 would have gone out as 32.
    app(kBikeAt7);
    app(kBikeAt5);
    app(kBikeAt7);
    answer("800701");
    EXPECT_EQ(takeRequests(), Strings{"0446"}) << "only the latest of the waiting targets";
    answer("800401");
    EXPECT_TRUE(requests.empty());
}

TEST_F(FitnessMachineLinkTest, RunStatesWaitingForASlowMachineGoOutAsTheLastOneOnly) {
    // Without target settings only run states can wait behind the control request, so run, pause,
    // run must shrink to a single start.
    open(MachineType::Treadmill, "00000000 00000000");
    app(kUserFrame);
    app(kRunning85);
    app(kPauseFrame);
    app(kRunning85);
    EXPECT_EQ(takeRequests(), Strings{"00"});
    answer("800001");
    EXPECT_EQ(takeRequests(), Strings{"07"});
    answer("800701");
    EXPECT_TRUE(requests.empty());
}

TEST_F(FitnessMachineLinkTest, AMachineThatTakesNoTargetIsOnlyStartedAndStopped) {
    open(MachineType::IndoorBike, "00000000 00000000");
    identify();
    app(kBikeAt5);
    EXPECT_EQ(takeRequests(), Strings{"07"});
    answer("800701");
    app(kBikeAt7);
    EXPECT_TRUE(requests.empty());
}

TEST_F(FitnessMachineLinkTest, RefusalsAreLoggedAndNotRepeated) {
    struct Case {
        const char* name;
        const char* refusal;  // the answer to the first target speed
        Strings afterTheSameTarget;
        Strings afterANewTarget;
        const char* logged;
    };
    // The last byte of a refusal is the result: 02 not supported, 03 invalid parameter, 04
    // operation failed. Only 02 rules out the request itself, so after it even 10.0 km/h is not
    // sent.
    const Case cases[] = {
        {"invalid parameter: only a new value is tried", "800203", {}, {"02E803"}, "invalid parameter"},
        {"not supported: never again", "800202", {}, {}, "not asked again"},
        {"operation failed", "800204", {}, {"02E803"}, "operation failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the speed bit is set, so no incline request follows the refused one and mixes into
        // the lists.
        open(MachineType::Treadmill, "00000000 01000000");
        identify();
        app(kRunning85);
        answer("800701");
        EXPECT_EQ(takeRequests(), (Strings{"07", "025203"}));
        answer(c.refusal);
        EXPECT_TRUE(log.contains(c.logged)) << log.lines.back();
        app(kRunning85);
        EXPECT_EQ(takeRequests(), c.afterTheSameTarget);
        app(kRunning100);
        EXPECT_EQ(takeRequests(), c.afterANewTarget);
        requests.clear();
        // The log outlives the pass, and an old line could satisfy the next case's check.
        log.lines.clear();
    }
}

TEST_F(FitnessMachineLinkTest, ARefusedControlRequestEndsTheWritingForTheConnection) {
    open(MachineType::Treadmill, kTakesSpeedAndIncline);
    app(kUserFrame);
    EXPECT_EQ(takeRequests(), Strings{"00"});
    answer("800004");
    for (int i = 0; i < 5; ++i) {
        app(kRunning85);
        app(kRunning100);
        app(kPauseFrame);
    }
    EXPECT_TRUE(requests.empty());
    int refusals = 0;
    for (const std::string& line : log.lines) refusals += line.find("refused control") != std::string::npos;
    EXPECT_EQ(refusals, 1);
    // No ranges were received here, so the frame carries C8 and 0A, 20.0 and 1.0 km/h, where the
    // first test had 16.0 and 0.8.
    EXPECT_EQ(frames, Strings{"400464C80A0F000089"}) << "the app still hears the machine";
}

TEST_F(FitnessMachineLinkTest, ControlThatWasTakenAwayIsAskedForAgainAndTheRequestRepeatedOnce) {
    open(MachineType::Treadmill, kTakesSpeedAndIncline);
    identify();
    app(kRunning85);
    // Result 05 means control not permitted. The refused start keeps its place ahead of the
    // targets while control is asked for again.
    answer("800705");
    EXPECT_EQ(takeRequests(), (Strings{"07", "00"})) << "control first, then what waits";
    answer("800001");
    EXPECT_EQ(takeRequests(), Strings{"07"}) << "the refused request once more";
    answer("800701");
    EXPECT_EQ(takeRequests(), Strings{"025203"});
    // The start's repeat does not count against the speed, which gets a second try of its own.
    answer("800205");
    EXPECT_EQ(takeRequests(), Strings{"00"});
    answer("800001");
    EXPECT_EQ(takeRequests(), Strings{"025203"});
    answer("800205");
    EXPECT_EQ(takeRequests(), Strings{"031E00"}) << "refused twice running: given up";
    EXPECT_TRUE(log.contains("the target speed (control not permitted)"));
    answer("800301");

    // FF is the status for a lost control permission; it withdraws the grant without a request
    // having been refused.
    status("FF");
    app(kRunning100);
    EXPECT_EQ(takeRequests(), Strings{"00"}) << "a lost permission is asked for with the next request";
    answer("800001");
    EXPECT_EQ(takeRequests(), Strings{"02E803"});
}

TEST_F(FitnessMachineLinkTest, ARequestWithoutAnAnswerGivesWayAfterTheTimeOut) {
    open(MachineType::Treadmill, kTakesSpeedAndIncline);
    identify();
    app(kRunning85);
    EXPECT_EQ(takeRequests(), Strings{"07"});
    scheduler.advance(FitnessMachineLink::kResponseTimeoutMs - 1);
    EXPECT_TRUE(requests.empty());
    scheduler.advance(1);
    EXPECT_EQ(takeRequests(), Strings{"025203"});
    EXPECT_TRUE(log.contains("no answer to the start"));
    // The speed request is open now. If this answer were taken for it, the incline would go out
    // next and the list would not be empty.
    answer("800701");
    EXPECT_TRUE(log.contains("which was not asked")) << "a late answer is not taken for another request";
    EXPECT_TRUE(requests.empty());
}

TEST_F(FitnessMachineLinkTest, TheMachinesOwnStartPauseAndSafetyKeyReachTheAppOnce) {
    open(MachineType::Treadmill, kTakesSpeedAndIncline);
    data(kTreadmillData);
    EXPECT_TRUE(frames.empty()) << "no data before the machine has identified itself";
    identify();

    status("04");
    data(kTreadmillData);
    data(kTreadmillData);
    ASSERT_EQ(frames.size(), 2u);
    // A byte takes two characters, so position 18 is the tenth byte. 81 is run state 01 with 80
    // added, and the next frame has the plain 01.
    EXPECT_EQ(frames[0].substr(18, 2), "81") << "the mode key with the run state 01";
    EXPECT_EQ(frames[1].substr(18, 2), "01") << "told once";
    app(kRunning85);
    EXPECT_EQ(takeRequests(), (Strings{"025203"})) << "already running: no start, only the targets";
    // Both targets get their answers, so the empty list after the pause below cannot come from a
    // request still waiting its turn.
    answer("800201");
    takeRequests();
    answer("800301");

    status("0202");
    data(kTreadmillData);
    EXPECT_EQ(frames.back().substr(18, 2), "82");
    app(kPauseFrame);
    EXPECT_TRUE(requests.empty()) << "the machine paused itself";

    status("03");
    data(kTreadmillData);
    // The second byte has 40 set while the key is in place: 60 with it, 20 without.
    EXPECT_EQ(frames.back().substr(2, 2), "20") << "the safety key reads pulled";
    status("04");
    data(kTreadmillData);
    EXPECT_EQ(frames.back().substr(2, 2), "60") << "and in place once the machine runs again";
}

TEST_F(FitnessMachineLinkTest, MalformedValuesAreDroppedWithALogLine) {
    open(MachineType::IndoorBike, kTakesResistance);
    identify();
    // The flags 0274 promise cadence, distance, resistance, power and heart rate, but the short
    // data ends after the speed. A range needs minimum, maximum and step, and the short one has
    // two bytes.
    const struct {
        const char* name;
        FitnessCharacteristic characteristic;
        const char* value;
        const char* logged;
    } cases[] = {
        {"short data", FitnessCharacteristic::IndoorBikeData, "7402C409", "shorter than its flags say"},
        {"empty data", FitnessCharacteristic::IndoorBikeData, "", "shorter than its flags say"},
        {"short answer", FitnessCharacteristic::ControlPoint, "8007", "malformed"},
        {"an answer of another kind", FitnessCharacteristic::ControlPoint, "070000", "malformed"},
        {"an answer nobody waits for", FitnessCharacteristic::ControlPoint, "800401", "not asked"},
        {"empty status", FitnessCharacteristic::Status, "", "empty status"},
        {"a pause without its reason", FitnessCharacteristic::Status, "02", "without its reason"},
        {"a short range", FitnessCharacteristic::ResistanceRange, "0A00", "malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        machine->received(c.characteristic, bytes(c.value));
        scheduler.runUntilIdle();
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_TRUE(frames.empty());
        EXPECT_TRUE(requests.empty());
    }
    machine->received(FitnessCharacteristic::TreadmillData, bytes(kTreadmillData));
    scheduler.runUntilIdle();
    EXPECT_TRUE(frames.empty()) << "another type's data is not this machine's";
    // Four bytes where a control frame has five: the checksum is missing.
    app("20010500");
    EXPECT_TRUE(log.contains("has no meaning")) << "a short control frame";
    data("7402 C409 B400 881300 0800 9600 82");
    EXPECT_EQ(frames.size(), 1u) << "a good value after bad ones goes through";
}

TEST_F(FitnessMachineLinkTest, TheLinkMayGoFromInsideItsOwnFrame) {
    open(MachineType::Treadmill, kTakesSpeedAndIncline);
    machine->onFrame = [this](const Bytes&) { machine.reset(); };
    machine->fromApp(bytes(kUserFrame));
    // The first thing to run is the posted answer, which destroys the link. The time after it is
    // long enough for a response timer left behind to fire on the dead object.
    scheduler.advance(FitnessMachineLink::kResponseTimeoutMs * 2);
    EXPECT_EQ(machine, nullptr);
}

}  // namespace
}  // namespace pacelink::link
