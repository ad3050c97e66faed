/*
 * Turns a device kind and a tab into key and id pairs, and maps a key back to a scene name by the
 * marker inside it, so the markers written by the list builder and those searched for by the scene
 * lookup have to stay the same.
 */
#include "app/plugins/ProgramCatalogue.h"

#include "app/config.h"
#include "app/plugins/ProgramProfiles.h"

namespace pacelink::plugins {

namespace {

constexpr int kHeartRatePrograms = 4;
constexpr int kFirstHeartRateId = 4;
constexpr int kFirstCustomNumber = 4;
constexpr int kCustomPrograms = 4;

}  // namespace

std::string programPrefix(std::string_view device) {
    return device == app::kDevTreadmill ? "trea" : "pro";
}

std::vector<CatalogueEntry> catalogueTab(std::string_view device, ProgramTab tab) {
    const std::string prefix = programPrefix(device);
    std::vector<CatalogueEntry> entries;
    switch (tab) {
        case ProgramTab::Presets:
            // No preset count is kept here: the loop asks the profile tables until the first id
            // they lack, which gives 16 entries for the treadmill and 10 for other kinds.
            for (int n = 0; hasPreset(device, n); ++n) entries.push_back({prefix + "_" + std::to_string(n), n});
            break;
        case ProgramTab::HeartRate:
            for (int n = 0; n < kHeartRatePrograms; ++n)
                entries.push_back({prefix + "_hrc_" + std::to_string(n), kFirstHeartRateId + n});
            break;
        case ProgramTab::Custom:
            // The keys count on from the heart-rate ones; the ids are the user program numbers.
            for (int n = 0; n < kCustomPrograms; ++n)
                entries.push_back({prefix + "_cus_" + std::to_string(kFirstCustomNumber + n), n + 1});
            break;
    }
    return entries;
}

std::string programScene(std::string_view key) {
    if (key.find("_hrc_") != std::string_view::npos) return "hrcProgram";
    if (key.find("_cus_") != std::string_view::npos) return "customProgram";
    // Preset keys carry no marker, so any other key without one also ends here.
    return "normalProgram";
}

}  // namespace pacelink::plugins
