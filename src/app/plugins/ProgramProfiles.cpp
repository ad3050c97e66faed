/*
 * Looks up preset rows by id with a bounds check, so a caller can find the end of a table from an
 * empty result.
 */
#include "app/plugins/ProgramProfiles.h"

#include "app/config.h"

namespace pacelink::plugins {

namespace {

// Both counts come from the tables, so a row added there becomes a valid id with no change here.
constexpr int kTreadmillCount = static_cast<int>(std::size(kTreadmillPresets));
constexpr int kResistanceCount = static_cast<int>(std::size(kResistancePresets));

}  // namespace

std::optional<TreadmillProfile> treadmillPreset(int id) {
    if (id < 0 || id >= kTreadmillCount) return std::nullopt;
    return kTreadmillPresets[id];
}

std::optional<ProfileRow> resistancePreset(int id) {
    if (id < 0 || id >= kResistanceCount) return std::nullopt;
    return kResistancePresets[id];
}

bool hasPreset(std::string_view device, int id) {
    return device == app::kDevTreadmill ? treadmillPreset(id).has_value() : resistancePreset(id).has_value();
}

}  // namespace pacelink::plugins
