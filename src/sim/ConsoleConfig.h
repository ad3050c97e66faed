#pragma once
// What a simulated console is: the kind of machine it plays, its unit system, its limits
// and how it reports its main value. Plain values with no state; safe to use anywhere.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pacelink::sim {

enum class Kind {
    Treadmill,
    Bike,
    Elliptical,
    Stepper,
    ManualStepper,
    ManualBike,
    ManualElliptical,
    Rower,
    ManualRower,
};

inline constexpr std::array<Kind, 9> kAllKinds = {
    Kind::Treadmill,  Kind::Bike,  Kind::Elliptical,       Kind::Stepper,     Kind::ManualStepper,
    Kind::ManualBike, Kind::Rower, Kind::ManualElliptical, Kind::ManualRower,
};

enum class Units { Metric, Imperial };

// What the machine can do and how the simulated user moves on it. `cadence` is the pace the
// user keeps while the console runs: revolutions per minute on the pedalled kinds, steps or
// strokes per minute on the counting kinds; the treadmill has none, its belt sets the pace.
struct KindTraits {
    Kind kind;
    std::uint8_t code;
    std::string_view name;
    std::string_view commandName;
    std::string_view displayName;  // as the device list shows the simulated machine
    bool countsSteps;              // the main value is a step or stroke count instead of a speed
    bool givesWatts;
    bool runsPrograms;  // control frames carry a target resistance that the console follows
    double cadence;
    double wattsPerLevelAndCadence;
    double metresPerCount;
};

const KindTraits& traits(Kind kind);

// Accepts the command-line names ("treadmill", "manualbike", ...) and the DEV_ names, in any
// letter case.
std::optional<Kind> parseKind(std::string_view text);

// Speeds are in tenths of the console's own unit (km/h or mph), as the frames carry them.
// The status frame reports the speed pair for the treadmill and the resistance pair for
// every other kind, so only one pair matters for a given kind.
struct Limits {
    int speedMin = 0;
    int speedMax = 0;
    int inclineMin = 0;
    int inclineMax = 0;
    int resistanceMin = 0;
    int resistanceMax = 0;
};

Limits defaultLimits(Kind kind, Units units);

// Each limit travels in one byte of the status frame: the result holds every value within
// 0 to 255 and each lower limit at or below its upper one.
Limits fitToBytes(Limits limits);

// Whether the main value of a data frame is the kind's speed or count, or the cadence with
// the RPM flag set. The treadmill has no cadence and always reports its speed.
enum class MainValue { Native, Rpm };

// Whether a speed kind whose speed is 0 reports 0 or the "AAAE" no-speed marker.
enum class IdleSpeed { Zero, NoSpeedMarker };

struct Config {
    Kind kind = Kind::Treadmill;
    Units units = Units::Metric;
    Limits limits = defaultLimits(Kind::Treadmill, Units::Metric);
    MainValue mainValue = MainValue::Native;
    IdleSpeed idleSpeed = IdleSpeed::Zero;
};

Config defaultConfig(Kind kind, Units units = Units::Metric);

}  // namespace pacelink::sim
