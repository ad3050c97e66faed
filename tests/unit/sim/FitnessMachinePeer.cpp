// The simulated machine of the fitness machine service, first on its own Control Point and
// then with the app's stand-in for such machines on the other end, on virtual time: the app
// sends its frames and must hear the console it would hear from a machine of frames.

#include "sim/FitnessMachinePeer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/headless/RecordingLog.h"
#include "engine/headless/VirtualScheduler.h"
#include "engine/link/FitnessLines.h"
#include "engine/link/FitnessMachineLink.h"
#include "engine/link/Hex.h"

namespace pacelink::sim {
namespace {

using Strings = std::vector<std::string>;

// A 70 kg user: 46 is hex for 70. The last byte is the sum of the others modulo 256, here 40 + 00
// + 9A + 46 = 120, which leaves 20.
constexpr const char* kUserFrame = "40009A4620";
constexpr const char* kRunning85 = "2001550379";  // running, 8.5 km/h, incline 3

class FitnessMachinePeerTest : public ::testing::Test {
protected:
    void makePeer(Kind kind) {
        peer = std::make_unique<FitnessMachinePeer>(scheduler, defaultConfig(kind));
        peer->onLine = [this](const std::string& line) { lines.push_back(line); };
    }
    // Runs whatever is still scheduled before handing the lines over and leaves the list empty, so
    // a call returns just what came since the one before.
    Strings takeLines() {
        scheduler.runUntilIdle();
        return std::exchange(lines, {});
    }

    virtualports::VirtualScheduler scheduler;
    std::unique_ptr<FitnessMachinePeer> peer;
    Strings lines;
};

TEST_F(FitnessMachinePeerTest, AClientFirstHearsTheServiceAndTheValuesItWouldRead) {
    makePeer(Kind::Treadmill);
    peer->connected();
    EXPECT_TRUE(lines.empty()) << "never from inside the call";
    // The values are little-endian. In the speed range 5000 is 0x0050 = 80 hundredths, 0.8 km/h,
    // and 4006 is 0x0640 = 1600, 16 km/h; the incline range counts tenths, so 9600 is 150, 15 %.
    EXPECT_EQ(takeLines(), (Strings{"1826 2ACD", "2ACC 0C06000003000000", "2AD4 500040060A00",
                                    "2AD5 00009600"
                                    "0A00"}));
    makePeer(Kind::ManualRower);
    peer->connected();
    EXPECT_EQ(takeLines(), (Strings{"1826 2AD1",
                                    "2ACC 84060000"
                                    "00000000",
                                    "2AD6 0A0050000A00"}));
}

TEST_F(FitnessMachinePeerTest, TheControlPointAnswersEveryRequest) {
    makePeer(Kind::Treadmill);
    // The steps share one machine and their order matters: start is refused with 05 until request
    // 00 has taken control, and the same start succeeds near the end. An answer is 80, the
    // request's opcode and a result: 01 success, 02 not supported, 03 invalid parameter.
    const struct {
        const char* request;
        const char* answer;
    } steps[] = {
        {"2AD9 07", "2AD9 800705"},                                      // control not yet asked for
        {"2AD9 00", "2AD9 800001"},     {"2AD9 02D007", "2AD9 800203"},  // 20.0 km/h, above the range
        {"2AD9 025203", "2AD9 800201"}, {"2AD9 03E2FF", "2AD9 800303"},  // -3 %, below the range
        {"2AD9 04A0", "2AD9 800402"},                                    // a treadmill has no resistance
        {"2AD9 0803", "2AD9 800803"},   {"2AD9 07", "2AD9 800701"},     {"2AD9 11", "2AD9 801102"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.request);
        peer->receive(step.request);
        EXPECT_EQ(takeLines(), Strings{step.answer});
    }
    for (const char* ignored : {"2AD9 ", "2ACD 00", "zz", "2001550379"}) {
        peer->receive(ignored);
        EXPECT_TRUE(takeLines().empty()) << ignored;
    }
}

// The app's stand-in and the simulated machine wired together as the TCP bridge wires them.
class MachineAndAppTest : public FitnessMachinePeerTest {
protected:
    // Closes the loop: the machine's lines feed the app, and the app's Control Point requests go
    // back to the machine as 2AD9 lines.
    void wire(Kind kind) {
        makePeer(kind);
        peer->onLine = [this](const std::string& line) {
            const auto parsed = link::parseFitnessLine(line);
            ASSERT_TRUE(parsed.has_value()) << line;
            // The service line has to come first, because it names the machine type the app object
            // is built with. It is used up here; later lines go to the object it created, which
            // would still be null without it.
            if (const auto type = link::serviceLineType(*parsed)) {
                app = std::make_unique<link::FitnessMachineLink>(*type, scheduler, log);
                app->onFrame = [this](const std::vector<std::uint8_t>& frame) {
                    frames.push_back(link::toHex(frame));
                };
                app->onControlPoint = [this](const std::vector<std::uint8_t>& request) {
                    peer->receive(link::fitnessLine(0x2AD9, request));
                };
                return;
            }
            app->received(static_cast<link::FitnessCharacteristic>(parsed->uuid), parsed->value);
        };
        peer->connected();
        scheduler.runUntilIdle();
        ASSERT_NE(app, nullptr);
    }
    void send(const std::string& frame) {
        app->fromApp(*link::fromHex(frame));
        scheduler.runUntilIdle();
    }

    virtualports::RecordingLog log;
    std::unique_ptr<link::FitnessMachineLink> app;
    Strings frames;
};

TEST_F(MachineAndAppTest, ATreadmillRunsAtTheTargetTheAppSets) {
    wire(Kind::Treadmill);
    send(kUserFrame);
    ASSERT_FALSE(frames.empty());
    // The limits are the machine's own ranges in console units: 1600 hundredths become A0 (160
    // tenths), 80 become 08, and 150 tenths of a percent become 0F.
    EXPECT_EQ(frames.front(), "400464A0080F00005F");
    send(kRunning85);
    scheduler.advance(20000);
    ASSERT_GT(frames.size(), 10u);
    const std::string last = frames.back();
    EXPECT_EQ(last.substr(0, 4), "2060") << "a data frame, the safety key in place";
    EXPECT_EQ(last.substr(4, 4), "0085") << "up to speed";
    EXPECT_EQ(last.substr(20, 2), "03") << "the incline";
    EXPECT_NE(last.substr(8, 4), "0000") << "distance covered";
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // log.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(MachineAndAppTest, TheMachinesOwnKeysReachTheAppAsTheConsolesKeys) {
    wire(Kind::Treadmill);
    send(kUserFrame);
    send(kRunning85);
    scheduler.advance(5000);
    ASSERT_EQ(peer->command("key mode"), "");
    scheduler.advance(3000);
    bool sawPause = false;
    // The list also holds the 18-digit status frame. substr(18, 2) is still valid there and gives
    // an empty string, since the position equals the length. 82 is the mode key's bit 80 plus the
    // pause bits 02.
    for (const std::string& frame : frames) sawPause = sawPause || frame.substr(18, 2) == "82";
    EXPECT_TRUE(sawPause) << "the mode key held, paused";

    ASSERT_EQ(peer->command("safety pull"), "");
    scheduler.advance(3000);
    // Flag byte A falls from 60 to 20: bit 40, the safety key in place, is gone.
    EXPECT_EQ(frames.back().substr(2, 2), "20") << "the safety key pulled";
}

TEST_F(MachineAndAppTest, ACorruptAnswerIsANotificationCutShortThatTheAppDrops) {
    wire(Kind::Bike);
    send(kUserFrame);
    EXPECT_EQ(frames.front(), "4004781001000000CD");
    send("2001050026");
    scheduler.advance(3000);
    const std::size_t before = frames.size();
    ASSERT_EQ(peer->command("fault corrupt 1"), "");
    // One interval brings exactly one notification, so the single corrupt one falls in this step
    // and the next, intact one in the step after.
    scheduler.advance(FitnessMachinePeer::kNotifyEveryMs);
    EXPECT_TRUE(log.contains("shorter than its flags say"));
    EXPECT_EQ(frames.size(), before) << "no frame for the cut notification";
    scheduler.advance(FitnessMachinePeer::kNotifyEveryMs);
    EXPECT_EQ(frames.size(), before + 1);
}

}  // namespace
}  // namespace pacelink::sim
