#include "sim/ConsoleConfig.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

namespace pacelink::sim {

namespace {

// One row a kind, in the order of `Kind`, so that a kind finds its row by its value. The
// watts factors give about 120 W at the middle level of the default range and the kind's
// cadence, so a heart-rate program finds its band in the middle of the range.
constexpr std::array<KindTraits, kAllKinds.size()> kTraits{{
    {Kind::Treadmill, 0x64, "DEV_Treadmill", "treadmill", "Simulated treadmill", false, false, true, 0.0, 0.0,
     0.0},
    {Kind::Bike, 0x78, "DEV_Bike", "bike", "Simulated bike", false, true, true, 60.0, 0.25, 0.0},
    {Kind::Elliptical, 0x8C, "DEV_Elliptical", "elliptical", "Simulated elliptical", false, true, true, 50.0,
     0.3, 0.0},
    {Kind::Stepper, 0xA0, "DEV_Stepper", "stepper", "Simulated stepper", true, true, true, 60.0, 0.25, 0.2},
    {Kind::ManualStepper, 0xB0, "DEV_ManualStepper", "manualstepper", "Simulated manual stepper", true, false,
     false, 60.0, 0.25, 0.2},
    {Kind::ManualBike, 0x96, "DEV_ManualBike", "manualbike", "Simulated manual bike", false, false, false,
     60.0, 0.25, 0.0},
    {Kind::ManualElliptical, 0x86, "DEV_ManualElliptical", "manualelliptical", "Simulated manual elliptical",
     false, false, false, 50.0, 0.3, 0.0},
    {Kind::Rower, 0x52, "DEV_Rower", "rower", "Simulated rower", true, false, true, 26.0, 0.6, 10.0},
    {Kind::ManualRower, 0x56, "DEV_ManualRower", "manualrower", "Simulated manual rower", true, false, false,
     26.0, 0.6, 10.0},
}};

constexpr bool rowsFollowTheKinds() {
    for (std::size_t i = 0; i < kTraits.size(); ++i) {
        if (static_cast<std::size_t>(kTraits[i].kind) != i) return false;
    }
    return true;
}
static_assert(rowsFollowTheKinds(), "each kind's row stands at the kind's value");

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

const KindTraits& traits(Kind kind) {
    const auto index = static_cast<std::size_t>(kind);
    return index < kTraits.size() ? kTraits[index] : kTraits.front();
}

std::optional<Kind> parseKind(std::string_view text) {
    const std::string wanted = lowered(text);
    for (Kind kind : kAllKinds) {
        const KindTraits& named = traits(kind);
        if (wanted == named.commandName || wanted == lowered(named.name)) return kind;
    }
    return std::nullopt;
}

Limits defaultLimits(Kind kind, Units units) {
    if (kind == Kind::Treadmill) {
        // 0.8 to 16.0 km/h, or 0.5 to 10.0 mph, with 15 incline steps.
        return units == Units::Metric ? Limits{8, 160, 0, 15, 0, 0} : Limits{5, 100, 0, 15, 0, 0};
    }
    // A manual machine has a knob with fewer levels than a motorised brake.
    return traits(kind).runsPrograms ? Limits{0, 0, 0, 0, 1, 16} : Limits{0, 0, 0, 0, 1, 8};
}

Limits fitToBytes(Limits limits) {
    const auto fit = [](int& low, int& high) {
        low = std::clamp(low, 0, 255);
        high = std::clamp(high, 0, 255);
        if (low > high) std::swap(low, high);
    };
    fit(limits.speedMin, limits.speedMax);
    fit(limits.inclineMin, limits.inclineMax);
    fit(limits.resistanceMin, limits.resistanceMax);
    return limits;
}

Config defaultConfig(Kind kind, Units units) {
    Config config;
    config.kind = kind;
    config.units = units;
    config.limits = defaultLimits(kind, units);
    return config;
}

}  // namespace pacelink::sim
