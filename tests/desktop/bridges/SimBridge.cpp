// The simulated machines of the device list, on virtual time: what they list, how they
// connect and talk, and the simulated strap.

#include "desktop/bridges/SimBridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless/RecordingLog.h"
#include "engine/headless/VirtualScheduler.h"

namespace pacelink::desktop {
namespace {

constexpr const char* kUserFrame = "40009A4620";       // weight 70 kg
constexpr const char* kRunningControl = "2001080029";  // running, 0.8 km/h, incline 0

class SimBridgeTest : public ::testing::Test {
protected:
    SimBridgeTest() {
        bridge.setReadStringRef([this](const std::string& hex) { frames.push_back(hex); });
        bridge.setReadHeartFromWearRef([this](const std::string& bpm) { rates.push_back(bpm); });
        bridge.setIsConnectingRef([this] { events.push_back("connecting"); });
        bridge.setIsDisConnectingRef([this] { events.push_back("disconnecting"); });
    }

    // The entries are expected from inside startListing, so out is filled before it is returned
    // and no time has to pass.
    std::vector<DeviceEntry> listed(const std::string& wearable) {
        bridge.setISConnectHeartWear(wearable);
        std::vector<DeviceEntry> out;
        bridge.startListing([&](const std::vector<DeviceEntry>& entries) { out = entries; });
        return out;
    }

    // The role has to be named before connectEntry, because the bridge serves both consoles and
    // the strap. Advancing by exactly the connect delay brings the link up, so a test can speak to
    // the machine straight away.
    void connectConsole(const std::string& kind) {
        bridge.setISConnectHeartWear("0");
        bridge.connectEntry(kind);
        scheduler.advance(SimBridge::kConnectDelayMs);
    }

    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    // Time moves only when a test calls advance, so delays are checked to the millisecond without
    // waiting. It is declared before the bridge, which is built from it.
    virtualports::VirtualScheduler scheduler{&guard};
    SimBridge bridge{scheduler, guard, log, sim::Units::Metric};
    std::vector<std::string> frames;
    std::vector<std::string> rates;
    std::vector<std::string> events;
};

TEST_F(SimBridgeTest, ListsTheNineMachinesForTheConsoleAndTheStrapForAWearable) {
    const auto machines = listed("0");
    ASSERT_EQ(machines.size(), 9u);
    EXPECT_EQ(machines[0].id, "treadmill");
    EXPECT_EQ(machines[0].name, "Simulated treadmill");
    EXPECT_EQ(machines[0].detail, "simulated, metric");
    const auto straps = listed("1");
    ASSERT_EQ(straps.size(), 1u);
    EXPECT_EQ(straps[0].id, SimBridge::kStrapId);
}

TEST_F(SimBridgeTest, EveryKindConnectsAndAnswersTheUserFrameWithItsStatus) {
    // The kind code sits in the third byte of the status frame.
    const struct {
        const char* kind;
        const char* code;
    } cases[] = {{"treadmill", "64"},        {"bike", "78"},          {"elliptical", "8C"},
                 {"stepper", "A0"},          {"rower", "52"},         {"manualbike", "96"},
                 {"manualelliptical", "86"}, {"manualstepper", "B0"}, {"manualrower", "56"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The same bridge serves all the cases, so the frames and events of the case before are
        // cleared to count only this machine's.
        frames.clear();
        events.clear();
        bridge.setISConnectHeartWear("0");
        bridge.connectEntry(c.kind);
        scheduler.advance(SimBridge::kConnectDelayMs - 1);
        // One millisecond short of the delay. The first case has no events yet; each later one may
        // already have "disconnecting", because the pick replaces the machine of the case before.
        EXPECT_TRUE(events.empty() || events.back() == "disconnecting") << "connecting comes after the delay";
        scheduler.advance(1);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "connecting");
        bridge.speakString(kUserFrame);
        EXPECT_TRUE(frames.empty()) << "the answer never comes from inside speakString";
        scheduler.advance(sim::SimulatedConsole::kAnswerDelayMs);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].substr(0, 2), "40");
        // Two hex digits make a byte, so the third byte is the characters at 4 and 5: "64" for the
        // treadmill.
        EXPECT_EQ(frames[0].substr(4, 2), c.code);
    }
}

TEST_F(SimBridgeTest, AControlFrameIsAnsweredWithADataFrame) {
    connectConsole("treadmill");
    bridge.speakString(kRunningControl);
    scheduler.advance(sim::SimulatedConsole::kAnswerDelayMs);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].substr(0, 2), "20");
    // 24 hex digits are 12 bytes.
    EXPECT_EQ(frames[0].size(), 24u);
    ASSERT_NE(bridge.console(), nullptr);
    EXPECT_EQ(bridge.console()->command("key mode"), "") << "the sim command reaches the connected console";
}

TEST_F(SimBridgeTest, DisconnectingIsSaidAtOnceAndSilencesTheConsole) {
    connectConsole("bike");
    bridge.speakString(kUserFrame);
    // No time has passed since speakString, so the answer is still waiting in the scheduler when
    // the link closes.
    bridge.disconnectDevice();
    EXPECT_EQ(events, (std::vector<std::string>{"connecting", "disconnecting"}));
    scheduler.advance(1000);
    EXPECT_TRUE(frames.empty()) << "an answer on its way when the link closed is dropped";
    EXPECT_EQ(bridge.console(), nullptr);
    // With no console connected the frame is ignored: it brings no answer and no error.
    bridge.speakString(kUserFrame);
    scheduler.advance(1000);
    EXPECT_TRUE(frames.empty());
    bridge.disconnectDevice();
    EXPECT_EQ(events.size(), 2u) << "a second disconnect says nothing";
}

TEST_F(SimBridgeTest, PickingAnotherMachineReplacesTheFirst) {
    connectConsole("treadmill");
    connectConsole("rower");
    // The second pick closes the treadmill's link first, so the app hears "disconnecting" before
    // the rower's "connecting".
    EXPECT_EQ(events, (std::vector<std::string>{"connecting", "disconnecting", "connecting"}));
    bridge.speakString(kUserFrame);
    scheduler.advance(sim::SimulatedConsole::kAnswerDelayMs);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].substr(4, 2), "52");
}

TEST_F(SimBridgeTest, AConnectionDroppedBeforeItIsUpNeverConnects) {
    bridge.setISConnectHeartWear("0");
    bridge.connectEntry("treadmill");
    // Picked before any time has passed, so the treadmill was never up and no "disconnecting" is
    // due. Both delays would end within the advance below, so a first pick that was not cancelled
    // would show as a second "connecting".
    bridge.connectEntry("bike");
    scheduler.advance(SimBridge::kConnectDelayMs);
    EXPECT_EQ(events, (std::vector<std::string>{"connecting"})) << "only the last pick connects";
}

TEST_F(SimBridgeTest, TheStrapSendsAHeartRateEverySecondUntilDisconnected) {
    bridge.setISConnectHeartWear("1");
    bridge.connectEntry(SimBridge::kStrapId);
    scheduler.advance(SimBridge::kConnectDelayMs);
    EXPECT_EQ(events, (std::vector<std::string>{"connecting"}));
    scheduler.advance(5 * SimBridge::kHeartRateEveryMs);
    // Five intervals give five rates, so the first comes one interval after the connection; one
    // sent at the connection itself would make six.
    ASSERT_EQ(rates.size(), 5u);
    for (const std::string& rate : rates) {
        SCOPED_TRACE(rate);
        const int bpm = std::stoi(rate);
        // Turning the number back into text catches what stoi lets through: "088" or "88 bpm"
        // would both come back as "88" and differ.
        EXPECT_EQ(std::to_string(bpm), rate) << "decimal text, nothing else";
        EXPECT_GE(bpm, 60);
        EXPECT_LE(bpm, 140);
    }
    // The console is untouched by the strap, and the other way round.
    EXPECT_EQ(bridge.console(), nullptr);
    bridge.disconnectDevice();
    EXPECT_EQ(events.back(), "disconnecting");
    // If the repeating timer outlived the link, this would add five more rates.
    scheduler.advance(5 * SimBridge::kHeartRateEveryMs);
    EXPECT_EQ(rates.size(), 5u);
}

TEST_F(SimBridgeTest, TheStrapAndAMachineAreHeldApart) {
    connectConsole("treadmill");
    bridge.setISConnectHeartWear("1");
    bridge.connectEntry(SimBridge::kStrapId);
    scheduler.advance(SimBridge::kConnectDelayMs);
    // The role is still the strap's from the lines above, and it decides which of the two links is
    // closed.
    bridge.disconnectDevice();
    EXPECT_NE(bridge.console(), nullptr) << "disconnecting the strap keeps the machine";
    EXPECT_FALSE(bridge.strapConnected());
}

TEST_F(SimBridgeTest, AnUnknownMachineIsLoggedAndNothingConnects) {
    bridge.setISConnectHeartWear("0");
    bridge.connectEntry("hovercraft");
    // Lets time pass, so that a connection wrongly started for the unknown name could show itself.
    scheduler.advance(1000);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log.contains("no machine called hovercraft"));
}

TEST(SimulatedHeartRate, BreathesWithinItsBandOverTenMinutes) {
    // Both start outside the possible band, so the first sample replaces them.
    int lowest = 1000;
    int highest = 0;
    // 601 samples, one for each second from 0 to 600000 ms with both ends included.
    for (std::int64_t ms = 0; ms <= 600000; ms += 1000) {
        lowest = std::min(lowest, simulatedHeartRate(ms));
        highest = std::max(highest, simulatedHeartRate(ms));
    }
    EXPECT_GE(lowest, 60);
    EXPECT_LE(highest, 140);
    // The spread must be more than 40: a rate that moved only from 60 to 100 would stay in the
    // band and still fail here.
    EXPECT_GT(highest - lowest, 40) << "it moves enough for a heart-rate program to follow";
}

}  // namespace
}  // namespace pacelink::desktop
