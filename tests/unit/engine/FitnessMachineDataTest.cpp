// The Fitness Machine Service's characteristics, written out byte by byte from their
// layouts, and the console frames they become.

#include "engine/link/FitnessMachineData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/link/Hex.h"

namespace pacelink::link {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Hex text with a space between the fields, as the layouts are written here.
Bytes bytes(std::string hex) {
    // The spaces go first because fromHex takes the bare digits. A mistyped literal makes value()
    // throw, which fails the test instead of feeding it wrong bytes.
    std::erase(hex, ' ');
    return fromHex(hex).value();
}

// A frame body as hex with its checksum appended.
std::string withChecksum(const std::string& body) {
    Bytes frame = bytes(body);
    // The checksum is the sum of all bytes before it, modulo 256. For 40 04 64 FF 00 0F 00 00 the
    // sum is 1B6 in hex, so B6 is appended.
    unsigned sum = 0;
    for (std::uint8_t byte : frame) sum += byte;
    frame.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    return toHex(frame);
}

std::string hexOf(const Bytes& frame) {
    return toHex(frame);
}

// The type is part of the input because the same flag bits stand for different fields on each
// machine, and the value alone does not tell which layout it follows.
struct ReadingCase {
    const char* name;
    MachineType type;
    const char* value;
    MachineReading expected;
};

MachineReading readingOf(std::optional<int> speed, std::optional<int> distance, std::optional<int> incline,
                         std::optional<int> resistance, std::optional<int> power, std::optional<int> energy,
                         std::optional<int> heart, std::optional<int> cadence, std::optional<int> strokes) {
    // The values are matched by position to the order in which MachineReading declares its
    // members. They all have the same type, so reordering the struct would still compile and would
    // silently swap fields in every case here.
    return {speed, distance, incline, resistance, power, energy, heart, cadence, strokes};
}

// One check per field names the one that differs. The fields are optionals, so an absent value is
// not equal to a 0, and a decoder that filled gaps with zeros would fail here.
void expectSame(const MachineReading& actual, const MachineReading& expected) {
    EXPECT_EQ(actual.speedCentiKmh, expected.speedCentiKmh);
    EXPECT_EQ(actual.distanceMetres, expected.distanceMetres);
    EXPECT_EQ(actual.inclineTenths, expected.inclineTenths);
    EXPECT_EQ(actual.resistanceLevel, expected.resistanceLevel);
    EXPECT_EQ(actual.powerWatts, expected.powerWatts);
    EXPECT_EQ(actual.energyKcal, expected.energyKcal);
    EXPECT_EQ(actual.heartRate, expected.heartRate);
    EXPECT_EQ(actual.cadenceHalves, expected.cadenceHalves);
    EXPECT_EQ(actual.strokeCount, expected.strokeCount);
}

constexpr auto none = std::nullopt;

TEST(FitnessMachineData, DataValuesAreReadFieldByFieldAsTheirFlagsSay) {
    // Numbers are little-endian: 5203 is 0352 hex, a speed of 850, and the three-byte CE0400 is a
    // distance of 1230. Fields follow one another without gaps, so a wrong width shifts all that
    // come after it. In 0101 5A the set bit 0 means that the speed is absent, and the byte right
    // after the flags is already the heart rate, 90.
    const ReadingCase cases[] = {
        // Flags 018C: distance, incline with ramp angle, energy, heart rate; the speed
        // comes first because bit 0 is clear.
        {"treadmill", MachineType::Treadmill, "8C01 5203 CE0400 1E00 0000 2D00 0000 00 78",
         readingOf(850, 1230, 30, none, none, 45, 120, none, none)},
        // Every field the treadmill knows: the fields nobody reads must still be skipped.
        {"treadmill, every field", MachineType::Treadmill,
         "FE1F E803 E403 102700 F6FF 0000 0A00 0000 05 06 6400 0000 00 8C 20 3C00 0000 5000 2C01",
         readingOf(1000, 10000, -10, none, 300, 100, 140, none, none)},
        {"treadmill, more data: no speed", MachineType::Treadmill, "0101 5A",
         readingOf(none, none, none, none, none, none, 90, none, none)},
        // Flags 0274: cadence, distance, resistance, power, heart rate.
        {"indoor bike", MachineType::IndoorBike, "7402 C409 B400 881300 0800 9600 82",
         readingOf(2500, 5000, none, 8, 150, none, 130, 180, none)},
        {"indoor bike, average speed and cadence skipped", MachineType::IndoorBike,
         "0E00 C409 AAAA B400 BBBB", readingOf(2500, none, none, none, none, none, none, 180, none)},
        // Flags 0124: stroke rate and count, distance, power, energy.
        {"rower", MachineType::Rower, "2401 30 4101 D00700 C800 0C00 0000 00",
         readingOf(none, 2000, none, none, 200, 12, none, none, 321)},
        {"rower, pace and resistance", MachineType::Rower, "9802 30 0A00 7800 7800 0300 4B",
         readingOf(none, none, none, 3, none, none, 75, none, 10)},
        // Three flag bytes, 00088C: distance, steps, resistance, heart rate.
        {"cross trainer", MachineType::CrossTrainer, "8C0800 5802 640000 5000 2800 0500 64",
         readingOf(600, 100, none, 5, none, none, 100, none, none)},
        {"cross trainer, incline and power", MachineType::CrossTrainer, "400100 5802 3200 0000 6E00",
         readingOf(600, none, 50, none, 110, none, none, none, none)},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The reading keeps the units of the wire: hundredths of a km/h for the speed, tenths for
        // the incline and half revolutions for the cadence, so B400 stays 180 and means 90 a
        // minute.
        const auto reading = decodeReading(c.type, bytes(c.value));
        ASSERT_TRUE(reading.has_value());
        expectSame(*reading, c.expected);
    }
}

// A cut value gives no reading at all, not even the fields that were complete. In 0400 5203 CE04
// the speed is whole, but the distance lacks its third byte, so the speed is dropped too.
TEST(FitnessMachineData, AValueShorterThanItsFlagsIsRefusedWhole) {
    const struct {
        const char* name;
        MachineType type;
        const char* value;
    } cases[] = {
        {"empty", MachineType::Treadmill, ""},
        {"half the flags", MachineType::IndoorBike, "74"},
        {"two of the cross trainer's three flag bytes", MachineType::CrossTrainer, "8408"},
        {"the speed cut in half", MachineType::Treadmill, "0000 52"},
        {"the distance cut short", MachineType::Treadmill, "0400 5203 CE04"},
        {"the heart rate missing at the end", MachineType::IndoorBike, "7402 C409 B400 881300 0800 9600"},
        {"the energy block cut short", MachineType::Rower, "0101 0C00 0000"},
        {"the rower's stroke count missing", MachineType::Rower, "0000 30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodeReading(c.type, bytes(c.value)).has_value());
    }
}

TEST(FitnessMachineData, FeatureAndRangesAreReadOrRefused) {
    // The value is two little-endian words of four bytes. The questions below are answered by the
    // second, whose bits 0, 1 and 2 stand for speed, incline and resistance; 07 sets all three.
    const auto features = decodeFeatures(bytes("0C440000 07000000"));
    ASSERT_TRUE(features.has_value());
    EXPECT_TRUE(features->takesSpeed());
    EXPECT_TRUE(features->takesIncline());
    EXPECT_TRUE(features->takesResistance());
    EXPECT_FALSE(decodeFeatures(bytes("0C440000 070000")).has_value());

    // Lower limit, upper limit and step are two bytes each: 5000 is 0050 hex, or 80, and 4006 is
    // 0640 hex, or 1600.
    const auto speed = decodeRange(bytes("5000 4006 0A00"), RangeSign::Unsigned);
    ASSERT_TRUE(speed.has_value());
    EXPECT_EQ(speed->minimum, 80);
    EXPECT_EQ(speed->maximum, 1600);
    // The bytes do not say whether they are signed, so the caller must. E2FF is -30 here and 65506
    // when read unsigned, which is how the same bytes get refused below.
    const auto incline = decodeRange(bytes("E2FF 9600 0500"), RangeSign::Signed);
    ASSERT_TRUE(incline.has_value());
    EXPECT_EQ(incline->minimum, -30) << "the incline range is signed";
    EXPECT_FALSE(decodeRange(bytes("E2FF 9600 0500"), RangeSign::Unsigned).has_value())
        << "read unsigned, the lower limit lies above the upper one";
    EXPECT_FALSE(decodeRange(bytes("5000 4006"), RangeSign::Unsigned).has_value()) << "too short";
    EXPECT_FALSE(decodeRange(bytes("4006 5000 0A00"), RangeSign::Unsigned).has_value()) << "upside down";
}

TEST(FitnessMachineData, TheStatusFrameCarriesTheKindAndTheLimits) {
    // The second member is the word of settings the machine accepts, with the same bits as in the
    // feature value above: 3 is speed and incline, 4 is resistance.
    const MachineFeatures speedAndIncline{0, 0x03};
    const MachineFeatures resistance{0, 0x04};
    const MachineFeatures nothing{0, 0};
    const struct {
        const char* name;
        MachineSetup setup;
        const char* expected;
    } cases[] = {
        {"treadmill, 0.8 to 16.0 km/h, incline -3 to 15 %",
         {MachineType::Treadmill,
          speedAndIncline,
          SupportedRange{80, 1600, 10},
          SupportedRange{-30, 150, 5},
          {}},
         "400464A0080F0000"},
        {"treadmill without ranges",
         {MachineType::Treadmill, speedAndIncline, {}, {}, {}},
         "400464C80A0F0000"},
        {"treadmill above what a byte holds",
         {MachineType::Treadmill, nothing, SupportedRange{0, 3000, 10}, {}, {}},
         "400464FF000F0000"},
        {"bike, 1 to 24",
         {MachineType::IndoorBike, resistance, {}, {}, SupportedRange{10, 240, 10}},
         "400478180100 0000"},
        {"bike that takes no resistance is a manual bike",
         {MachineType::IndoorBike, nothing, {}, {}, SupportedRange{10, 240, 10}},
         "400496180100 0000"},
        {"cross trainer",
         {MachineType::CrossTrainer, resistance, {}, {}, SupportedRange{0, 160, 10}},
         "40048C100000 0000"},
        {"manual cross trainer", {MachineType::CrossTrainer, nothing, {}, {}, {}}, "400486140100 0000"},
        {"rower without ranges", {MachineType::Rower, resistance, {}, {}, {}}, "400452140100 0000"},
        {"manual rower",
         {MachineType::Rower, nothing, {}, {}, SupportedRange{15, 104, 1}},
         "4004560A0200 0000"},
    };
    // The third byte is the machine kind, which for bikes, cross trainers and rowers also depends
    // on whether resistance can be set. Then come the upper and the lower limit, each divided by
    // ten: 1600 and 80 become A0 and 08. Too large a limit is capped, so 3000 gives FF where plain
    // truncation of 300 would give 2C. Halves round up: the manual rower's 15 to 104 becomes 2 to
    // 10. Without a range the kind's default limits are sent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hexOf(statusFrameFor(c.setup)), withChecksum(c.expected));
    }
}

TEST(FitnessMachineData, ReadingsBecomeDataFramesOfTheAppsLayout) {
    // The run state and the mode key share one byte of the frame: running with the key idle is 01,
    // paused with the key held is 82. On the treadmill a pulled safety key also turns the second
    // byte from 60 into 20.
    const ConsoleReport running{RunState::Running, ModeKey::Idle, SafetyKeyState::InPlace};
    const ConsoleReport pausedOnTheMachine{RunState::Paused, ModeKey::Held, SafetyKeyState::InPlace};
    const ConsoleReport keyPulled{RunState::Stopped, ModeKey::Idle, SafetyKeyState::Pulled};
    const struct {
        const char* name;
        MachineType type;
        MachineReading reading;
        ConsoleReport report;
        const char* expected;
    } cases[] = {
        {"treadmill: 8.5 km/h, 1.23 km, 45 kcal, 120 bpm, incline 3", MachineType::Treadmill,
         readingOf(850, 1230, 30, none, none, 45, 120, none, none), running, "2060 0085 0123 0045 78 01 03"},
        {"treadmill: the key pulled", MachineType::Treadmill,
         readingOf(0, 0, 0, none, none, 0, 0, none, none), keyPulled, "2020 0000 0000 0000 00 00 00"},
        {"treadmill: the machine paused itself", MachineType::Treadmill,
         readingOf(0, 0, 0, none, none, 0, 0, none, none), pausedOnTheMachine,
         "2060 0000 0000 0000 00 82 00"},
        {"treadmill: a negative incline reads 0, halves go up", MachineType::Treadmill,
         readingOf(855, 0, -15, none, none, 0, 0, none, none), running, "2060 0086 0000 0000 00 01 00"},
        {"treadmill: beyond 99.99 km the distance goes in tenths", MachineType::Treadmill,
         readingOf(0, 123456, 0, none, none, 0, 0, none, none), running, "20E0 0000 1234 0000 00 01 00"},
        {"treadmill: nothing heard yet", MachineType::Treadmill, MachineReading{}, running,
         "2060 0000 0000 0000 00 01 00"},
        {"bike: the cadence is the main value, the watts fill bytes 10 and 11", MachineType::IndoorBike,
         readingOf(2500, 5000, none, 8, 150, none, 130, 180, none), running, "2010 0090 0500 0000 82 0150"},
        {"bike without power: run state and resistance", MachineType::IndoorBike,
         readingOf(2500, 5000, none, 8, none, none, 130, 180, none), running, "2030 0090 0500 0000 82 01 08"},
        {"bike without cadence: the speed", MachineType::IndoorBike,
         readingOf(2500, 0, none, 8, none, none, 0, none, none), running, "2020 0250 0000 0000 00 01 08"},
        {"bike: the mode key takes the watts' place", MachineType::IndoorBike,
         readingOf(2500, 0, none, 8, 150, none, 0, 180, none), pausedOnTheMachine,
         "2010 0090 0000 0000 00 82 08"},
        {"bike: watts and energy beyond their digits", MachineType::IndoorBike,
         readingOf(0, 0, none, 0, 2500, 12345, 0, 0, none), running, "2010 0000 0000 9999 00 1999"},
        {"rower: the stroke count", MachineType::Rower,
         readingOf(none, 2000, none, none, 200, 12, none, none, 321), running, "2000 0321 0200 0012 00 0200"},
        {"cross trainer: the speed and resistance", MachineType::CrossTrainer,
         readingOf(600, 100, none, 5, none, none, 100, none, none), running, "2020 0060 0010 0000 64 01 05"},
    };
    // Main value, distance and energy are written as decimal digits, two to a byte, while the
    // heart rate is plain binary: 850 becomes 0085, but 120 becomes 78. The speed is rounded, 855
    // giving 86 tenths. The distance is cut, not rounded: 123456 m no longer fits in hundredths of
    // a km, so it goes as 1234 tenths, and the second byte changes from 60 to E0 to say so.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Numbers too large for their place are capped, not wrapped: 12345 kcal is sent as 9999
        // and 2500 watts as 1999. Fields that were never heard are sent as zeros, so an empty
        // reading still makes a complete frame.
        EXPECT_EQ(hexOf(dataFrameFor(c.type, c.reading, c.report)), withChecksum(c.expected));
    }
}

TEST(FitnessMachineData, ALaterNotificationKeepsTheFieldsItLeavesOut) {
    MachineReading kept = readingOf(850, 1230, 30, none, none, 45, 120, none, none);
    // The argument is what the treadmill value 0101 5A above decodes to. Its empty fields must not
    // erase the kept ones, or speed and distance would fall to zero in the next data frame
    // whenever a machine splits its data over two notifications.
    kept.merge(readingOf(none, none, none, none, none, none, 90, none, none));
    expectSame(kept, readingOf(850, 1230, 30, none, none, 45, 90, none, none));
}

}  // namespace
}  // namespace pacelink::link
