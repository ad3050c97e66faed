#pragma once
// The catalogue of programs a machine can run: the program keys and ids of each of the
// picker's three tabs, the key prefix of a device kind, and the workout screen a key opens.
// Pure functions of their arguments; nothing here touches the state or the display.
//
// Keys: "<prefix>_<n>" for a preset (n from 0), "<prefix>_hrc_<n>" for heart-rate control
// (n 0 to 3, ids 4 to 7) and "<prefix>_cus_<n>" for a user program (n 4 to 7, ids 1 to 4).
// The prefix is "trea" on a treadmill and "pro" on every other kind.

#include <string>
#include <string_view>
#include <vector>

namespace pacelink::plugins {

enum class ProgramTab { Presets = 1, HeartRate = 2, Custom = 3 };

struct CatalogueEntry {
    std::string key;
    int id = 0;
};

// "trea" for the treadmill, "pro" for every other kind.
std::string programPrefix(std::string_view device);
// The entries of one tab in reading order; the position of an entry is its index.
std::vector<CatalogueEntry> catalogueTab(std::string_view device, ProgramTab tab);
// The screen a key opens: "hrcProgram", "customProgram" or "normalProgram".
std::string programScene(std::string_view key);

}  // namespace pacelink::plugins
