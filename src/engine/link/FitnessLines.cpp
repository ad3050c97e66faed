/*
 * Writes characteristic values as text lines and reads them back. Parsing cuts the line at the
 * fixed column after the UUID, and serviceLineType() then works on the parsed result, not on the
 * text.
 */
#include "engine/link/FitnessLines.h"

#include "engine/link/Hex.h"

namespace pacelink::link {

namespace {

constexpr std::size_t kUuidDigits = 4;

std::string uuidText(std::uint16_t uuid) {
    // High byte first, so that the text reads like the number: 0x2ACD gives "2ACD".
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(uuid >> 8),
                                  static_cast<std::uint8_t>(uuid & 0xFF)};
    return toHex(bytes);
}

}  // namespace

std::string fitnessLine(std::uint16_t uuid, std::span<const std::uint8_t> value) {
    return uuidText(uuid) + " " + toHex(value);
}

std::string serviceLine(MachineType type) {
    return uuidText(kFitnessMachineService) + " " +
           uuidText(static_cast<std::uint16_t>(dataCharacteristic(type)));
}

std::optional<FitnessLine> parseFitnessLine(std::string_view line) {
    if (line.size() < kUuidDigits + 1 || line[kUuidDigits] != ' ') return std::nullopt;
    const auto uuid = fromHex(line.substr(0, kUuidDigits));
    auto value = fromHex(line.substr(kUuidDigits + 1));
    if (!uuid || !value) return std::nullopt;
    return FitnessLine{static_cast<std::uint16_t>((*uuid)[0] << 8 | (*uuid)[1]), std::move(*value)};
}

std::optional<MachineType> serviceLineType(const FitnessLine& line) {
    // The two value bytes hold a UUID high byte first, unlike the little-endian characteristics; a
    // UUID that is no data characteristic gives nothing.
    if (line.uuid != kFitnessMachineService || line.value.size() != 2) return std::nullopt;
    const auto data = static_cast<FitnessCharacteristic>(line.value[0] << 8 | line.value[1]);
    return machineTypeOf(data);
}

}  // namespace pacelink::link
