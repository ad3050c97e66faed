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

// The tables themselves, in the header so that the artwork tool draws each program's icon
// from the very profile that the program runs.
inline constexpr TreadmillProfile kTreadmillPresets[] = {
    {{1, 1, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 1, 1},
     {1, 1, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 2, 1, 1}},
    {{1, 1, 2, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 1, 1},
     {1, 1, 2, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 1, 1}},
    {{2, 2, 3, 3, 4, 2, 4, 2, 4, 2, 4, 5, 3, 5, 3, 5, 4, 3, 3, 2},
     {1, 1, 2, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 1, 1}},
    {{1, 1, 2, 2, 3, 3, 2, 2, 3, 3, 2, 2, 3, 3, 2, 2, 3, 3, 2, 1},
     {1, 1, 2, 2, 3, 3, 1, 3, 3, 1, 3, 3, 1, 3, 3, 1, 3, 3, 2, 1}},
    {{3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 5, 5, 5, 4, 4, 4, 3, 3, 3},
     {2, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 5, 5, 5, 4, 4, 4, 3, 3, 2}},
    {{3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 5, 5, 5, 4, 4, 4, 3, 3, 3},
     {2, 2, 3, 4, 4, 4, 5, 5, 5, 6, 6, 5, 5, 5, 4, 4, 4, 3, 2, 2}},
    {{2, 2, 3, 5, 4, 5, 6, 5, 6, 5, 6, 4, 5, 4, 4, 3, 4, 5, 3, 2},
     {1, 2, 3, 6, 4, 6, 4, 5, 2, 3, 1, 6, 3, 2, 3, 6, 5, 3, 2, 1}},
    {{2, 3.5, 4, 4.5, 5, 5.5, 6, 6, 6.5, 6.5, 6.5, 6, 6, 5.5, 5, 4.5, 4, 3.5, 3, 2},
     {2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 2}},
    {{2, 2, 2.5, 3, 3, 3.5, 4, 4, 4.5, 5, 5, 5, 4.5, 4, 4, 3.5, 3, 3, 2.5, 2},
     {2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2}},
    {{2, 2, 3, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 4, 3, 2, 2},
     {1, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 2, 1, 1}},
    {{3, 3, 4, 5, 6, 4, 5, 6, 4, 5, 6, 4, 5, 6, 4, 5, 6, 5, 4, 3},
     {2, 2, 3, 4, 5, 3, 4, 5, 3, 4, 5, 3, 4, 5, 3, 4, 5, 4, 3, 2}},
    {{3, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 3, 3},
     {2, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 2, 2}},
    {{3, 3.5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3.5, 3},
     {1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 1}},
    {{2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 2},
     {1, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 1}},
    {{3, 3, 4, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 4, 3},
     {3, 3, 4, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 4, 3}},
    {{2, 2, 3, 3, 3, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 4, 3, 2},
     {3, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 6, 4, 3}},
};

inline constexpr ProfileRow kResistancePresets[] = {
    {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 10, 11, 11},
    {4, 5, 5, 6, 6, 7, 7, 8, 9, 10, 10, 9, 8, 7, 7, 6, 6, 5, 5, 4},
    {5, 6, 7, 8, 10, 10, 8, 7, 6, 6, 7, 8, 10, 10, 8, 7, 6, 6, 7, 8},
    {1, 2, 4, 5, 4, 2, 1, 2, 4, 5, 4, 2, 1, 2, 4, 5, 6, 5, 3, 1},
    {10, 10, 9, 8, 7, 6, 5, 4, 3, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10},
    {2, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 8, 8, 7, 6, 5, 4, 3, 2, 2},
    {4, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12, 11, 10, 9, 8, 7, 6, 5, 4, 4},
    {4, 4, 5, 6, 10, 10, 4, 4, 5, 6, 10, 10, 4, 4, 5, 6, 10, 10, 4, 4},
    {4, 4, 5, 6, 8, 10, 12, 12, 12, 12, 12, 12, 12, 12, 10, 8, 6, 5, 4, 4},
    {1, 1, 15, 15, 1, 1, 15, 15, 1, 1, 15, 15, 1, 1, 15, 15, 1, 1, 15, 15},
};

// The treadmill's preset of that id (0 to 15), or nothing outside the table.
std::optional<TreadmillProfile> treadmillPreset(int id);
// The resistance preset of that id (0 to 9), or nothing outside the table.
std::optional<ProfileRow> resistancePreset(int id);
// Whether the kind's table holds that id.
bool hasPreset(std::string_view device, int id);

}  // namespace pacelink::plugins
