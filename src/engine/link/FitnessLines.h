#pragma once
// The TCP line form of a machine of the fitness machine service, as pacelink-sim speaks it
// with --protocol ftms: one characteristic value a line, "UUID HEX", the characteristic's
// 16-bit UUID as four hex digits, a space, and the value as hex text ("2ACD 8C015203...").
// From the machine come, in this order: the service line "1826 UUID", which names the
// data characteristic of its type; the values of the feature and range characteristics,
// as a client would read them; then notifications and Control Point indications as they
// happen. From the app go Control Point writes ("2AD9 025203").
// Hex digits of either letter case are read; upper case is written.
//
// Pure functions, safe on any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/link/FitnessMachineData.h"

namespace pacelink::link {

struct FitnessLine {
    std::uint16_t uuid = 0;
    std::vector<std::uint8_t> value;
};

std::string fitnessLine(std::uint16_t uuid, std::span<const std::uint8_t> value);
// The line that opens a machine's side of the conversation.
std::string serviceLine(MachineType type);
// Nothing for a line of another form.
std::optional<FitnessLine> parseFitnessLine(std::string_view line);
// The machine type that a service line names, or nothing when the line is not one.
std::optional<MachineType> serviceLineType(const FitnessLine& line);

}  // namespace pacelink::link
