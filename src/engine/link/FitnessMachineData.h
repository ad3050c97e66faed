#pragma once
// The characteristics of the standard Fitness Machine Service (0x1826) as plain values, and
// the console frames that stand for them. A machine that speaks this service has no frames
// of its own: the bridge reads its feature and range characteristics and hears its data
// notifications, and these functions turn them into the status and data frames the app
// understands, so that nothing above the bridge knows which protocol a console speaks.
//
// Every characteristic is little-endian. A data characteristic opens with flags that say
// which fields follow, in a fixed order per machine type; a field that its flag leaves out
// takes no bytes. Bit 0 ("more data") is inverted: the first field is present when it is 0.
// A value shorter than its flags announce is refused as a whole (nothing), never read in
// part. Resolutions as the service defines them: speeds in 0.01 km/h, inclines in 0.1 %,
// resistance levels in the range characteristic in 0.1, in the data notifications in whole
// levels, cadence and stroke rate in 0.5 a minute, distances in metres, energy in kcal.
//
// Plain C++ with no platform headers; pure functions, safe on any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace pacelink::link {

enum class MachineType { Treadmill, CrossTrainer, Rower, IndoorBike };

// The characteristics the bridge reads, hears or writes, by their 16-bit UUIDs.
enum class FitnessCharacteristic : std::uint16_t {
    Feature = 0x2ACC,
    TreadmillData = 0x2ACD,
    CrossTrainerData = 0x2ACE,
    RowerData = 0x2AD1,
    IndoorBikeData = 0x2AD2,
    SpeedRange = 0x2AD4,
    InclineRange = 0x2AD5,
    ResistanceRange = 0x2AD6,
    ControlPoint = 0x2AD9,
    Status = 0x2ADA,
};
inline constexpr std::uint16_t kFitnessMachineService = 0x1826;

// The data characteristic of each type, and the type a data characteristic belongs to.
FitnessCharacteristic dataCharacteristic(MachineType type);
std::optional<MachineType> machineTypeOf(FitnessCharacteristic characteristic);
std::string_view machineTypeName(MachineType type);

// Fitness Machine Feature: the machine's features and the targets it takes.
struct MachineFeatures {
    std::uint32_t machine = 0;
    std::uint32_t targets = 0;

    bool takesSpeed() const { return (targets & 0x01) != 0; }
    bool takesIncline() const { return (targets & 0x02) != 0; }
    bool takesResistance() const { return (targets & 0x04) != 0; }
};
std::optional<MachineFeatures> decodeFeatures(std::span<const std::uint8_t> value);

// A supported range, in the characteristic's own resolution (0.01 km/h, 0.1 %, 0.1 level).
struct SupportedRange {
    int minimum = 0;
    int maximum = 0;
    int increment = 0;
};
// The speed range is unsigned, the incline and resistance ranges are signed.
enum class RangeSign { Unsigned, Signed };
std::optional<SupportedRange> decodeRange(std::span<const std::uint8_t> value, RangeSign sign);

// What one data notification carries; a field the notification leaves out stays empty.
struct MachineReading {
    std::optional<int> speedCentiKmh;
    std::optional<int> distanceMetres;
    std::optional<int> inclineTenths;
    std::optional<int> resistanceLevel;
    std::optional<int> powerWatts;
    std::optional<int> energyKcal;
    std::optional<int> heartRate;
    std::optional<int> cadenceHalves;  // indoor bike: crank revolutions, 0.5 a minute
    std::optional<int> strokeCount;    // rower

    // Takes over every field that `newer` carries, keeping the rest: a machine may spread
    // one record over several notifications.
    void merge(const MachineReading& newer);
};
std::optional<MachineReading> decodeReading(MachineType type, std::span<const std::uint8_t> value);

// The identity and limits the status frame carries. Ranges the machine does not offer
// fall back to fixed defaults.
struct MachineSetup {
    MachineType type = MachineType::Treadmill;
    MachineFeatures features;
    std::optional<SupportedRange> speed;
    std::optional<SupportedRange> incline;
    std::optional<SupportedRange> resistance;
};
std::vector<std::uint8_t> statusFrameFor(const MachineSetup& setup);

// The console's own state as the data frame's flag bytes report it.
enum class RunState { Stopped, Running, Paused };
enum class ModeKey { Idle, Held };
enum class SafetyKeyState { InPlace, Pulled };
struct ConsoleReport {
    RunState run = RunState::Stopped;
    ModeKey modeKey = ModeKey::Idle;
    SafetyKeyState safetyKey = SafetyKeyState::InPlace;
};
std::vector<std::uint8_t> dataFrameFor(MachineType type, const MachineReading& reading,
                                       const ConsoleReport& report);

}  // namespace pacelink::link
