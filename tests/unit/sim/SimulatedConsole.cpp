// The simulated console as the app meets it: frames in, frames out, on virtual time. The
// frames are read back with a decoder of this file's own, written from the frame layout and
// not from the console's encoder.

#include "sim/SimulatedConsole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/headless/VirtualScheduler.h"

namespace pacelink::sim {
namespace {

// Bytes count from 1, as in the frame layout: byte 2 is the two digits at offset 2. The frame must
// be long enough and hold hex digits, since substr and stoi throw otherwise.
int byteAt(const std::string& hex, int byte) {
    return std::stoi(hex.substr((byte - 1) * 2, 2), nullptr, 16);
}

// Appends the sum of the bytes modulo 256 as two upper-case digits: 40009A46 adds up to 0x120 and
// gets 20. The body must be an even number of hex digits.
std::string withSum(const std::string& body) {
    int sum = 0;
    for (std::size_t i = 0; i < body.size(); i += 2) sum += std::stoi(body.substr(i, 2), nullptr, 16);
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", sum % 256);
    return body + digits;
}

// Recomputes the last byte from the ones before it. The comparison is by text, so a checksum with
// lower-case letters would not match.
bool checksumHolds(const std::string& frame) {
    return withSum(frame.substr(0, frame.size() - 2)) == frame;
}

// Hex digits read as a decimal number, or -1 when one of them is no decimal digit.
int decimal(const std::string& digits) {
    // The frame writes some numbers as decimal digits in hex clothing: 0085 is 85 and not 0x85,
    // while the idle marker AAAE gives -1.
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    }
    return std::stoi(digits);
}

// Bits count from the top: bit 1 is 0x80 and bit 8 is 0x01. For flags 0x60, bits 2 and 3 are set.
bool bit(int flags, int n) {
    return (flags >> (8 - n)) & 1;
}

// One data frame taken apart. Main value, distance and calories come from decimal digits and may
// be -1; heart rate, flags and byte 11 are plain binary bytes. A default Data stands for a frame
// that could not be read.
struct Data {
    int flagA = 0;
    std::string mainDigits;
    int main = 0;
    int distance = 0;
    int divisor = 0;
    int calories = 0;
    int heart = 0;
    int flagB = 0;
    int byte11 = 0;
    int watts = -1;  // bytes 10-11 as decimal digits, when flag byte B's top three bits allow it
    int run() const { return flagB & 0x03; }
};

std::optional<Data> decodeData(const std::string& hex) {
    // Length is checked first, because the checksum test and the field offsets below rely on all
    // 24 digits, 12 bytes, being there.
    if (hex.size() != 24 || hex.substr(0, 2) != "20" || !checksumHolds(hex)) return std::nullopt;
    Data data;
    data.flagA = byteAt(hex, 2);
    data.mainDigits = hex.substr(4, 4);
    data.main = decimal(data.mainDigits);
    data.distance = decimal(hex.substr(8, 4));
    // Bit 1 of flag byte A gives the distance's unit: tenths when set, hundredths otherwise.
    data.divisor = bit(data.flagA, 1) ? 10 : 100;
    data.calories = decimal(hex.substr(12, 4));
    data.heart = byteAt(hex, 9);
    data.flagB = byteAt(hex, 10);
    data.byte11 = byteAt(hex, 11);
    // Watts share bytes 10 and 11 with flag byte B and its companion. 120 W is written 0120, so
    // byte 10 reads 01 and its top three bits are clear; a key in use sets one of them and rules
    // watts out. A kind without watts also gets a number here, from its flags, which means
    // nothing; the tests read watts only for kinds that have them.
    if (!bit(data.flagB, 1) && !bit(data.flagB, 2) && !bit(data.flagB, 3))
        data.watts = decimal(hex.substr(18, 4));
    return data;
}

// Builds a control frame without its checksum, which exchange() adds. Each argument must fit a
// byte, as the buffer holds eight digits and the terminator.
std::string control(int controlByte, int a, int b) {
    char body[9];
    std::snprintf(body, sizeof body, "20%02X%02X%02X", controlByte, a, b);
    return body;
}

// The same two low bits carry the run state in both directions: in the control byte the app sends
// and in flag byte B of the answer.
constexpr int kRun = 0x01;
constexpr int kPause = 0x02;
constexpr int kStop = 0x00;
const std::string kPauseFrame = "20020000";
const std::string kStopFrame = "20000000";

// A console on virtual time that records what it sends, polled the way the app polls it.
class Bench {
public:
    // The console is built on the scheduler, so the scheduler is declared before it and outlives
    // it. The sink captures this Bench's address, so a Bench must stay where it was made.
    explicit Bench(const Config& config = defaultConfig(Kind::Treadmill)) : console(scheduler, config) {
        console.onFrame = [this](const std::string& hex) { sent.push_back(hex); };
    }

    // Hands one frame (the checksum added) to the console and returns what came back within
    // the answer delay.
    std::vector<std::string> exchange(const std::string& body) {
        // Clearing first keeps answers from an earlier exchange out of the result. What a test
        // does between two exchanges is therefore not reported by the second.
        sent.clear();
        console.receive(withSum(body));
        scheduler.advance(SimulatedConsole::kAnswerDelayMs);
        return sent;
    }

    // One turn of the app's polling: a control frame, its data frame, then the 1.5 s until
    // the next control frame.
    Data poll(const std::string& body) {
        // The answer is a snapshot taken before the 1.5 s pass, so a change asked for in this poll
        // shows mostly in the next one.
        const std::vector<std::string> answers = exchange(body);
        scheduler.advance(1500);
        // Anything but exactly one answer is a failure, so tests of dropped or doubled answers
        // call exchange() instead. The failure is recorded without stopping, and the default Data
        // lets the caller carry on.
        if (answers.size() != 1) {
            ADD_FAILURE() << answers.size() << " answers to " << body;
            return {};
        }
        const auto data = decodeData(answers[0]);
        if (!data) ADD_FAILURE() << "not a data frame: " << answers[0];
        return data.value_or(Data{});
    }

    // Polls until at least this many seconds have passed and returns the last answer. Polls are
    // whole, so the time can run over by part of one; with zero seconds nothing is sent and the
    // result is a default Data.
    Data pollFor(int seconds, const std::string& body) {
        const std::int64_t until = scheduler.nowMs() + seconds * 1000;
        Data last;
        while (scheduler.nowMs() < until) last = poll(body);
        return last;
    }

    virtualports::VirtualScheduler scheduler;
    SimulatedConsole console;
    std::vector<std::string> sent;
};

TEST(SimulatedConsoleStatus, TheDefaultMetricTreadmillAnswersTheUserFrameAfterItsDelay) {
    Bench bench;
    bench.console.receive("40009A4620");
    // One millisecond short of the delay nothing may have come, and the next millisecond must
    // bring the answer, which pins the delay exactly.
    bench.scheduler.advance(SimulatedConsole::kAnswerDelayMs - 1);
    EXPECT_TRUE(bench.sent.empty()) << "answers are not sent at once";
    bench.scheduler.advance(1);
    EXPECT_EQ(bench.sent, std::vector<std::string>{"400464A0080F00005F"});

    // Received text is read in either letter case, and a weight of 256 kg takes a byte more.
    EXPECT_EQ(bench.exchange("40009a46"), std::vector<std::string>{"400464A0080F00005F"});
    // The weight here is the two bytes 01 00, high byte first, and the frame is one byte longer
    // than the usual one. The reply does not depend on the weight.
    EXPECT_EQ(bench.exchange("40009A0100"), std::vector<std::string>{"400464A0080F00005F"});
}

TEST(SimulatedConsoleStatus, EachKindReportsItsCodeUnitsAndLimits) {
    struct Case {
        Kind kind;
        Units units;
        std::string frame;
    };
    // Units, kind, upper and lower limit (speed on the treadmill, resistance elsewhere),
    // highest and lowest incline, an unread byte.
    const std::vector<Case> cases = {
        {Kind::Treadmill, Units::Metric, "400464A0080F0000"},
        {Kind::Treadmill, Units::Imperial, "40026464050F0000"},
        {Kind::Bike, Units::Metric, "4004781001000000"},
        {Kind::Elliptical, Units::Imperial, "40028C1001000000"},
        {Kind::Stepper, Units::Metric, "4004A01001000000"},
        {Kind::ManualStepper, Units::Metric, "4004B00801000000"},
        {Kind::ManualBike, Units::Metric, "4004960801000000"},
        {Kind::ManualElliptical, Units::Metric, "4004860801000000"},
        {Kind::Rower, Units::Metric, "4004521001000000"},
        {Kind::ManualRower, Units::Imperial, "4002560801000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(traits(c.kind).name);
        Bench bench(defaultConfig(c.kind, c.units));
        EXPECT_EQ(bench.exchange("40009A46"), std::vector<std::string>{withSum(c.frame)});
    }

    Config custom = defaultConfig(Kind::Treadmill);
    // The frame puts the upper limit before the lower one: 220 is DC, 10 is 0A, then 12 is 0C and
    // 3 is 03. Four different values would reveal a swapped pair.
    custom.limits = {.speedMin = 10, .speedMax = 220, .inclineMin = 3, .inclineMax = 12};
    Bench bench(custom);
    EXPECT_EQ(bench.exchange("40009A46"), std::vector<std::string>{withSum("400464DC0A0C0300")});
}

TEST(SimulatedConsoleConfig, KindNamesParseInAnyLetterCase) {
    struct Case {
        std::string text;
        std::optional<Kind> kind;
    };
    // The whole text has to be a name, with or without the DEV_ prefix: a trailing blank, a bare
    // prefix or the start of a longer name gives no kind.
    const std::vector<Case> cases = {
        {"treadmill", Kind::Treadmill},
        {"Bike", Kind::Bike},
        {"ELLIPTICAL", Kind::Elliptical},
        {"stepper", Kind::Stepper},
        {"manualstepper", Kind::ManualStepper},
        {"manualbike", Kind::ManualBike},
        {"manualelliptical", Kind::ManualElliptical},
        {"rower", Kind::Rower},
        {"manualrower", Kind::ManualRower},
        {"DEV_ManualRower", Kind::ManualRower},
        {"dev_bike", Kind::Bike},
        {"", std::nullopt},
        {"manual", std::nullopt},
        {"DEV_", std::nullopt},
        {"treadmill ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseKind(c.text), c.kind);
    }
    // Going through all kinds ties the parser to the traits table, so a kind whose command name
    // does not parse back fails here.
    for (Kind kind : kAllKinds) EXPECT_EQ(parseKind(traits(kind).commandName), kind);
}

TEST(SimulatedConsoleData, EachKindFillsTheFrameItsWay) {
    struct Case {
        Kind kind;
        std::string body;
        bool watts;
        int main;  // speed in tenths, or the count's growth per minute
        int byte11;
    };
    // Apart from the treadmill, the kinds are asked for resistance 8. The rower reports 8 while
    // the manual kinds stay at 1; -1 marks kinds whose byte 11 belongs to the watts and is not
    // compared.
    const std::vector<Case> cases = {
        {Kind::Treadmill, control(kRun, 0x55, 3), false, 85, 3},
        {Kind::Bike, control(kRun, 8, 0), true, 224, -1},
        {Kind::Elliptical, control(kRun, 8, 0), true, 187, -1},
        {Kind::Stepper, control(kRun, 8, 0), true, 60, -1},
        {Kind::ManualStepper, control(kRun, 8, 0), false, 60, 1},
        {Kind::ManualBike, control(kRun, 8, 0), false, 224, 1},
        {Kind::ManualElliptical, control(kRun, 8, 0), false, 187, 1},
        {Kind::Rower, control(kRun, 8, 0), false, 26, 8},
        {Kind::ManualRower, control(kRun, 8, 0), false, 26, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(traits(c.kind).name);
        Bench bench(defaultConfig(c.kind));
        // The first 30 seconds take the machine past its start, so the following minute measures
        // steady running. Totals are compared as differences between the two readings.
        const Data first = bench.pollFor(30, c.body);
        const std::int64_t firstMs = bench.scheduler.nowMs();
        const Data data = bench.pollFor(60, c.body);
        const double minutes = (bench.scheduler.nowMs() - firstMs) / 60000.0;

        EXPECT_EQ(bit(data.flagA, 1), false) << "short distances count hundredths";
        EXPECT_EQ(bit(data.flagA, 2), c.kind == Kind::Treadmill) << "only a treadmill has a safety key";
        EXPECT_EQ(bit(data.flagA, 3), !c.watts);
        EXPECT_EQ(bit(data.flagA, 4), false);
        if (traits(c.kind).countsSteps) {
            // A step count is a running total, so its growth is scaled by the time that really
            // passed, which is a little over a minute because polls are whole. The margin of 1.5
            // allows for whole counts at both ends.
            EXPECT_NEAR(data.main - first.main, c.main * minutes, 1.5);
        } else {
            EXPECT_EQ(data.main, c.main);
        }
        EXPECT_EQ(data.divisor, 100);
        EXPECT_GT(data.distance, first.distance);
        EXPECT_GT(data.calories, first.calories);
        // 70 is the resting rate, so anything above it shows that the effort has counted.
        EXPECT_GT(data.heart, 70);
        if (c.watts) {
            // Resistance 8 gives 120 W, 15 W a level; the same ratio gives the 135 W at level 9 in
            // the key test.
            EXPECT_EQ(data.watts, 120) << "the app takes watts when flag B's top three bits are 0";
        } else {
            EXPECT_EQ(data.run(), kRun);
            EXPECT_EQ(data.flagB & 0xE0, 0) << "no key in use";
            EXPECT_EQ(data.byte11, c.byte11);
        }
    }
}

TEST(SimulatedConsoleData, TheOptionsForTheMainValue) {
    Config rpm = defaultConfig(Kind::Bike);
    rpm.mainValue = MainValue::Rpm;
    Bench bike(rpm);
    const Data turning = bike.pollFor(10, control(kRun, 8, 0));
    EXPECT_TRUE(bit(turning.flagA, 4));
    EXPECT_EQ(turning.main, 60);

    Config marker = defaultConfig(Kind::Treadmill);
    marker.idleSpeed = IdleSpeed::NoSpeedMarker;
    Bench treadmill(marker);
    // The marker has letters among its digits, so the raw text is compared; decimal() would only
    // give -1. It appears at rest and gives way to digits as soon as the belt moves, even at 0.1
    // km/h.
    EXPECT_EQ(treadmill.poll(kStopFrame).mainDigits, "AAAE");
    EXPECT_EQ(treadmill.poll(control(kRun, 80, 0)).mainDigits, "0001");
    Bench plain;
    EXPECT_EQ(plain.poll(kStopFrame).mainDigits, "0000");
}

TEST(SimulatedConsoleData, LongDistancesSwitchToTenths) {
    Bench bench;
    bench.poll(control(kRun, 160, 0));
    // The console keeps running without being polled. Seven hours at 16 km/h are 112 km, or 11200
    // hundredths, which do not fit four digits; in tenths they are 1120.
    bench.scheduler.advance(7 * 3600 * 1000);
    const Data far = bench.poll(control(kRun, 160, 0));
    EXPECT_TRUE(bit(far.flagA, 1));
    EXPECT_EQ(far.divisor, 10);
    EXPECT_EQ(far.distance, 1119) << "16 km/h for seven hours, less the ramp";
}

TEST(SimulatedConsoleData, AnImperialTreadmillCountsMiles) {
    Bench bench(defaultConfig(Kind::Treadmill, Units::Imperial));
    bench.poll(control(kRun, 60, 0));
    bench.scheduler.advance(10 * 60 * 1000);
    const Data data = bench.poll(control(kRun, 60, 0));
    EXPECT_EQ(data.main, 60);
    // Ten minutes at 6 mph are one mile, 100 hundredths. Counted in kilometres the figure would be
    // about 160, so the check tells the two units apart.
    EXPECT_EQ(data.distance, 99) << "6 mph for ten minutes, less the ramp";
}

TEST(SimulatedConsoleData, TheUsersWeightScalesTheCalories) {
    // Each weight gets a console of its own, so neither session's calories carry over into the
    // other.
    const auto caloriesFor = [](const std::string& userFrame) {
        Bench bench;
        bench.exchange(userFrame);
        return bench.pollFor(600, control(kRun, 100, 0)).calories;
    };
    const int light = caloriesFor("40009A46");  // 70 kg
    // Without this floor two consoles that count nothing would pass the comparison below, as twice
    // zero is zero. The margin of 2 there covers the rounding of light, which the doubling
    // enlarges.
    EXPECT_GT(light, 100);
    EXPECT_NEAR(caloriesFor("40009A8C"), 2 * light, 2);  // 140 kg
}

TEST(SimulatedConsoleControl, SpeedFollowsTheTargetAndRestStatesStopTheBelt) {
    Bench bench;
    // Starts below zero so that a first frame still at speed 0 counts as an increase.
    int previous = -1;
    for (int i = 0; i < 5; ++i) {
        const Data data = bench.poll(control(kRun, 100, 4));
        EXPECT_GT(data.main, previous) << "the belt speeds up frame by frame";
        previous = data.main;
    }
    EXPECT_EQ(bench.pollFor(10, control(kRun, 100, 4)).main, 100);
    // The answer shows the belt 0.2 km/h below 10.0, which is a tenth of a second of braking at
    // that rate.
    EXPECT_EQ(bench.poll(control(kRun, 60, 4)).main, 98) << "braking at 2 km/h per second";
    const Data settled = bench.pollFor(10, control(kRun, 60, 4));
    EXPECT_EQ(settled.main, 60);
    EXPECT_EQ(settled.byte11, 4);

    // The zeros of the pause and stop frames are no targets: the incline stays.
    for (const std::string& rest : {kPauseFrame, kStopFrame}) {
        SCOPED_TRACE(rest);
        // Each round first brings the belt back to speed, so the zero speed afterwards is the work
        // of the rest frame under test and not left over from the round before.
        bench.pollFor(10, control(kRun, 60, 4));
        const Data resting = bench.pollFor(5, rest);
        EXPECT_EQ(resting.main, 0);
        EXPECT_EQ(resting.run(), rest == kPauseFrame ? kPause : kStop);
        EXPECT_EQ(resting.byte11, 4);
    }

    // A pause keeps the session's totals; a stop ends the session and the next one starts
    // from zero.
    const Data walked = bench.pollFor(20, control(kRun, 60, 4));
    const Data paused = bench.pollFor(5, kPauseFrame);
    // The total may still grow after the pause frame, because the belt takes time to slow down; it
    // must not shrink.
    EXPECT_GE(paused.distance, walked.distance);
    EXPECT_GE(bench.poll(control(kRun, 60, 4)).distance, paused.distance);
    bench.pollFor(5, kStopFrame);
    // Read on the first poll of the new session, before the belt has covered a hundredth of a
    // unit. A total kept from the old session would show here.
    EXPECT_EQ(bench.poll(control(kRun, 60, 4)).distance, 0);
}

TEST(SimulatedConsoleControl, ManualKindsKeepTheirOwnResistance) {
    Bench manual(defaultConfig(Kind::ManualBike));
    // The app asks for resistance 6 and the machine keeps reporting 1. Its own key moves it to 2,
    // and the later request for 6 does not change that either.
    EXPECT_EQ(manual.pollFor(20, control(kRun, 6, 0)).byte11, 1);
    EXPECT_EQ(manual.console.command("key resistance+"), "");
    manual.pollFor(20, control(kRun, 0, 0));
    EXPECT_EQ(manual.pollFor(5, control(kRun, 6, 0)).byte11, 2);
}

TEST(SimulatedConsoleKeys, TheModeKeyStartsAndPausesAndOutlastsTheStaleEcho) {
    Bench bench;
    bench.pollFor(5, control(kPause, 80, 0));
    ASSERT_EQ(bench.console.press(Key::Mode), "");
    // The app still sends the pause bits until it has seen the key.
    for (int i = 0; i < SimulatedConsole::kKeyFrames; ++i) {
        const Data data = bench.poll(control(kPause, 80, 0));
        EXPECT_TRUE(bit(data.flagB, 1)) << "frame " << i;
        EXPECT_EQ(data.run(), kRun);
    }
    // The control byte is now 0x81. Its top bit does not disturb the run state, which is read from
    // the low two bits, and the key's bit has gone from the answer.
    const Data after = bench.poll(control(0x80 | kRun, 80, 0));
    EXPECT_FALSE(bit(after.flagB, 1));
    EXPECT_EQ(after.run(), kRun);
    EXPECT_GT(after.main, 0);

    ASSERT_EQ(bench.console.command("key mode"), "");
    const Data paused = bench.poll(control(kRun, 80, 0));
    EXPECT_TRUE(bit(paused.flagB, 1));
    EXPECT_EQ(paused.run(), kPause);
    // Once the key is down again the app's run bits count: here it resumes.
    bench.pollFor(5, control(0x80 | kPause, 80, 0));
    EXPECT_EQ(bench.poll(control(kRun, 80, 0)).run(), kRun);
}

TEST(SimulatedConsoleKeys, OnAKindWithWattsAKeyInUseTakesTheWattsPlace) {
    Bench bench(defaultConfig(Kind::Bike));
    EXPECT_EQ(bench.pollFor(20, control(kRun, 8, 0)).watts, 120);
    ASSERT_EQ(bench.console.command("key resistance+"), "");
    for (int i = 0; i < SimulatedConsole::kKeyFrames; ++i) {
        const Data data = bench.poll(control(kRun, 8, 0));
        // The key sets bit 2 of flag byte B, so bytes 10 and 11 carry flags and resistance for
        // these frames and decodeData() leaves watts at -1.
        EXPECT_EQ(data.watts, -1) << "frame " << i;
        EXPECT_TRUE(bit(data.flagB, 2));
        EXPECT_EQ(data.run(), kRun);
        EXPECT_GE(data.byte11, 8);
        // The first frame may still show 8, since the resistance need not have reached its new
        // target yet; from the second frame on it must be 9.
        if (i > 0) {
            EXPECT_EQ(data.byte11, 9) << "the console's own target wins over the echo of 8";
        }
    }
    EXPECT_EQ(bench.poll(control(kRun, 9, 0)).watts, 135);
}

TEST(SimulatedConsoleKeys, TreadmillKeysSetTheConsolesOwnTargetsUntilTheAppTakesThemOver) {
    Bench bench;
    bench.pollFor(20, control(kRun, 80, 2));
    // The presses add up: 80 + 1 + 1 - 1 + 1 = 82 tenths of speed and 2 + 1 = 3 of incline. Speed
    // and incline keys have separate bits, so both are set in the same frame.
    for (const char* key : {"key speed+", "key speed+", "key incline+", "key speed-", "key speed+"}) {
        ASSERT_EQ(bench.console.command(key), "") << key;
    }
    Data held;
    for (int i = 0; i < SimulatedConsole::kKeyFrames; ++i) held = bench.poll(control(kRun, 80, 2));
    EXPECT_TRUE(bit(held.flagB, 2));
    EXPECT_TRUE(bit(held.flagB, 3));
    EXPECT_EQ(held.main, 82);
    EXPECT_EQ(held.byte11, 3);
    // With the keys up, the app's targets rule again.
    const Data released = bench.poll(control(kRun, 80, 2));
    EXPECT_EQ(released.flagB & 0xE0, 0);
    // The app has sent 80 all along, so once the keys are up the belt drops back from 82.
    EXPECT_EQ(bench.pollFor(5, control(kRun, 80, 2)).main, 80);
}

TEST(SimulatedConsoleKeys, KeysAMachineLacksAreRefused) {
    struct Case {
        Kind kind;
        std::string command;
    };
    const std::vector<Case> cases = {
        {Kind::Treadmill, "key resistance+"}, {Kind::Treadmill, "key resistance-"},
        {Kind::Bike, "key speed+"},           {Kind::Rower, "key incline-"},
        {Kind::Elliptical, "safety pull"},    {Kind::ManualStepper, "safety insert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Bench bench(defaultConfig(c.kind));
        // A command answers with an empty string when it was carried out and with a text when it
        // was refused.
        EXPECT_NE(bench.console.command(c.command), "");
        EXPECT_EQ(bench.poll(control(kRun, 8, 0)).flagB & 0xE0, 0) << "a refused key sets no bit";
    }
}

TEST(SimulatedConsoleKeys, PullingTheSafetyKeyStopsTheBeltUntilItIsBackAndTheAppStarts) {
    Bench bench;
    EXPECT_TRUE(bit(bench.pollFor(15, control(kRun, 100, 0)).flagA, 2));
    ASSERT_EQ(bench.console.command("safety pull"), "");
    const Data pulled = bench.poll(control(kRun, 100, 0));
    EXPECT_FALSE(bit(pulled.flagA, 2));
    // Normal braking at 2 km/h per second would need five seconds from 10 km/h; here the very next
    // answer already reads zero.
    EXPECT_EQ(pulled.main, 0) << "the belt stops at once";
    EXPECT_EQ(pulled.run(), kPause);
    // Run frames do nothing while the key is out, and the mode key is refused as well, so neither
    // side can start the belt.
    EXPECT_EQ(bench.pollFor(5, control(kRun, 100, 0)).main, 0);
    EXPECT_NE(bench.console.command("key mode"), "");

    ASSERT_EQ(bench.console.command("safety insert"), "");
    EXPECT_TRUE(bit(bench.poll(control(kPause, 100, 0)).flagA, 2));
    const Data restarted = bench.pollFor(5, control(kRun, 100, 0));
    EXPECT_EQ(restarted.run(), kRun);
    EXPECT_GT(restarted.main, 0);
}

// A case gives the number of answers to each of six polls and whether each frame that arrived has
// a valid checksum. Drop and corrupt count down over the next answers and then end by themselves,
// with 0 meaning none; duplicate and silence last until switched off or cleared.
TEST(SimulatedConsoleFaults, EachFaultChangesOnlyWhatItSays) {
    struct Case {
        std::string command;
        std::vector<int> answersPerPoll;  // over six polls
        std::vector<bool> checksumsHold;  // of the frames that came, in order
    };
    const std::vector<Case> cases = {
        {"fault drop 2", {0, 0, 1, 1, 1, 1}, {true, true, true, true}},
        {"fault corrupt 2", {1, 1, 1, 1, 1, 1}, {false, false, true, true, true, true}},
        {"fault duplicate on", {2, 2, 2, 2, 2, 2}, std::vector<bool>(12, true)},
        {"fault silence on", {0, 0, 0, 0, 0, 0}, {}},
        {"fault drop 0", {1, 1, 1, 1, 1, 1}, std::vector<bool>(6, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Bench bench;
        ASSERT_EQ(bench.console.command(c.command), "");
        std::vector<int> counts;
        std::vector<bool> holds;
        for (int i = 0; i < 6; ++i) {
            const std::vector<std::string> answers = bench.exchange(control(kRun, 80, 0));
            counts.push_back(static_cast<int>(answers.size()));
            for (const std::string& frame : answers) holds.push_back(checksumHolds(frame));
            // Both copies arrive within the normal answer delay and must be identical.
            if (answers.size() == 2) {
                EXPECT_EQ(answers[0], answers[1]);
            }
            bench.scheduler.advance(1500);
        }
        EXPECT_EQ(counts, c.answersPerPoll);
        EXPECT_EQ(holds, c.checksumsHold);

        ASSERT_EQ(bench.console.command("fault clear"), "");
        EXPECT_EQ(bench.exchange(control(kRun, 80, 0)).size(), 1u);
        EXPECT_EQ(bench.exchange("40009A46").size(), 1u) << "status answers too";
    }
}

TEST(SimulatedConsoleFaults, TheConsoleStillObeysWhileSilentAndTheSwitchesTurnOff) {
    Bench bench;
    ASSERT_EQ(bench.console.command("fault silence on"), "");
    // Eight unanswered turns last over 12 seconds, enough to reach 8.0 km/h. The later poll
    // reading 80 shows that the frames were obeyed, and since poll() insists on one answer, it
    // also shows that both switches are off.
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(bench.exchange(control(kRun, 80, 0)).empty());
        bench.scheduler.advance(1500);
    }
    ASSERT_EQ(bench.console.command("fault silence off"), "");
    ASSERT_EQ(bench.console.command("fault duplicate on"), "");
    ASSERT_EQ(bench.console.command("fault duplicate off"), "");
    EXPECT_EQ(bench.poll(control(kRun, 80, 0)).main, 80);
}

TEST(SimulatedConsoleFaults, TheDropRateIsSeededAndRoughlyThatShare) {
    const auto pattern = [](const std::string& command) {
        Bench bench;
        EXPECT_EQ(bench.console.command(command), "");
        std::string answered;
        // Writes one character per poll, a dot for a dropped answer, so whole runs can be compared
        // as strings.
        for (int i = 0; i < 200; ++i) answered += bench.exchange(control(kRun, 80, 0)).empty() ? '.' : 'x';
        return answered;
    };
    const std::string first = pattern("fault droprate 30 7");
    EXPECT_EQ(pattern("fault droprate 30 7"), first);
    EXPECT_NE(pattern("fault droprate 30 8"), first);
    const auto dropped = std::count(first.begin(), first.end(), '.');
    // 30 % of 200 is 60, and the bounds allow about three standard deviations either way. The seed
    // makes the run repeatable, so the check cannot fail by chance from one run to the next.
    EXPECT_GT(dropped, 40);
    EXPECT_LT(dropped, 80);
    EXPECT_EQ(pattern("fault droprate 0"), std::string(200, 'x'));
    EXPECT_EQ(pattern("fault droprate 100"), std::string(200, '.'));
}

TEST(SimulatedConsoleInput, FramesThatFailTheChecksAreIgnored) {
    // Entries wrapped in withSum() have a valid checksum, so they reach the check of length or
    // content they are meant for instead of failing earlier.
    const std::vector<std::string> bad = {
        "40009A4621",                   // wrong checksum
        "20015503",                     // no checksum at all: the last byte is taken for one
        "200155037",                    // odd length
        "20zz550379",                   // no hex
        "",                             //
        "20",                           // a lead byte only
        withSum("2001550300"),          // a control frame one byte long
        withSum("4000"),                // a user frame too short
        withSum("40009B46"),            // not the user frame's fixed bytes
        withSum("40009A010203040506"),  // an absurd weight
        withSum("30009A46"),            // unknown lead byte
        " 40009A4620",                  // stray blank
    };
    Bench bench;
    for (const std::string& frame : bad) {
        SCOPED_TRACE(frame);
        bench.sent.clear();
        bench.console.receive(frame);
        bench.scheduler.advance(1000);
        EXPECT_TRUE(bench.sent.empty());
    }
    // Each bad frame counts exactly once, the empty one included. The console then still answers a
    // good frame: the same 20015503 with its checksum added.
    EXPECT_EQ(bench.console.ignoredFrames(), bad.size());
    EXPECT_EQ(bench.exchange("20015503").size(), 1u);
}

TEST(SimulatedConsoleInput, TheCommandGrammar) {
    // The commands all run on one treadmill, so order counts: the mode key comes before the safety
    // key is pulled, as it is refused after that. Letter case and extra blanks do not matter.
    const std::vector<std::string> good = {
        "key mode",          "KEY Speed+",        "key speed-",         "key incline+",
        "key incline-",      "safety pull",       "safety insert",      "fault drop 3",
        "fault corrupt 1",   "fault droprate 5",  "fault droprate 5 9", "fault duplicate on",
        "fault silence off", "  fault   clear  ",
    };
    const std::vector<std::string> wrong = {
        "",
        "key",
        "key jump",
        "key mode now",
        "safety yank",
        "fault",
        "fault drop",
        "fault drop x",
        "fault drop -1",
        "fault corrupt 1.5",
        "fault drop 2 3",
        "fault droprate 101",
        "fault droprate 5 x",
        "fault duplicate maybe",
        "fault silence",
        "fault clear now",
        "fault melt",
        "bogus",
    };
    Bench bench;
    for (const std::string& args : good) EXPECT_EQ(bench.console.command(args), "") << args;
    for (const std::string& args : wrong) EXPECT_NE(bench.console.command(args), "") << args;
    // The help text is the same for every kind, so it lists resistance+ although the treadmill
    // above would refuse it.
    const std::string help = SimulatedConsole::help();
    for (const char* word : {"key mode", "speed+", "incline-", "resistance+", "safety pull", "safety insert",
                             "fault drop", "droprate", "duplicate", "corrupt", "silence", "clear"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

TEST(SimulatedConsoleLifetime, DestroyingTheConsoleWithAnswersPendingIsHarmless) {
    virtualports::VirtualScheduler scheduler;
    int answers = 0;
    auto console = std::make_unique<SimulatedConsole>(scheduler, defaultConfig(Kind::Treadmill));
    console->onFrame = [&answers](const std::string&) { ++answers; };
    console->receive("40009A4620");
    console->receive("2001550379");
    // Two answers are scheduled when the console goes. Advancing past their time must not run
    // anything that still reaches into the destroyed object.
    console.reset();
    scheduler.advance(1000);
    EXPECT_EQ(answers, 0);

    // The sink may also destroy the console while a duplicate is still to be sent.
    console = std::make_unique<SimulatedConsole>(scheduler, defaultConfig(Kind::Treadmill));
    console->onFrame = [&answers, &console](const std::string&) {
        // Counted before the reset, because the console's onFrame member holds this lambda and
        // goes with it. A total of 1 shows that neither the duplicate nor the second frame's
        // answer follows.
        ++answers;
        console.reset();
    };
    ASSERT_EQ(console->command("fault duplicate on"), "");
    console->receive("40009A4620");
    console->receive("2001550379");
    scheduler.advance(1000);
    EXPECT_EQ(answers, 1);
}

TEST(SimulatedConsoleHeart, TheHeartRateRisesWithEffortAndFallsAtRest) {
    Bench bench;
    const int resting = bench.poll(kPauseFrame).heart;
    EXPECT_EQ(resting, 70);
    // Three minutes give the rate time to follow the load before it is read. The comparisons leave
    // wide gaps, so they check the direction and rough size of the change and not the exact curve.
    const int easy = bench.pollFor(180, control(kRun, 50, 0)).heart;
    const int hard = bench.pollFor(180, control(kRun, 140, 5)).heart;
    EXPECT_GT(easy, resting + 20);
    EXPECT_GT(hard, easy + 40);
    const int rested = bench.pollFor(180, kPauseFrame).heart;
    EXPECT_LT(rested, 75);

    Bench bike(defaultConfig(Kind::Bike));
    const int light = bike.pollFor(180, control(kRun, 3, 0)).heart;
    const int heavy = bike.pollFor(180, control(kRun, 13, 0)).heart;
    EXPECT_GT(heavy, light + 40);
}

}  // namespace
}  // namespace pacelink::sim
