#pragma once
// The preset programs' profiles: 20 segments each, segment 1 first. A treadmill preset
// has a speed row (miles per hour, in steps of 0.5) and an incline row; the presets of the
// other kinds have a resistance row. Constant tables, indexed by the program id.

#include <array>
#include <optional>
#include <string_view>

namespace pacelink::plugins {

inline constexpr int kSegments = 20;
using ProfileRow = std::array<double, kSegments>;

// Every preset lasts this long unless the calendar asks for another length.
inline constexpr int kPresetMinutes = 15;

struct TreadmillProfile {
    ProfileRow speed;  // mph
    ProfileRow incline;
};

// The treadmill's preset of that id (0 to 15), or nothing outside the table.
std::optional<TreadmillProfile> treadmillPreset(int id);
// The resistance preset of that id (0 to 9), or nothing outside the table.
std::optional<ProfileRow> resistancePreset(int id);
// Whether the kind's table holds that id.
bool hasPreset(std::string_view device, int id);

}  // namespace pacelink::plugins
