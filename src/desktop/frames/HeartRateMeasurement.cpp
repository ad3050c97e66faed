/*
 * Turns the raw bytes into a rate, checking the length before each read; heartRateText only
 * formats what heartRateFromMeasurement returns.
 */
#include "desktop/frames/HeartRateMeasurement.h"

namespace pacelink::desktop {

namespace {

constexpr std::uint8_t kRateIsSixteenBits = 0x01;

}  // namespace

std::optional<int> heartRateFromMeasurement(std::span<const std::uint8_t> value) {
    if (value.empty()) return std::nullopt;
    if (value[0] & kRateIsSixteenBits) {
        if (value.size() < 3) return std::nullopt;
        // Low byte first: 0x2C then 0x01 gives 44 + 256 = 300.
        return value[1] | (value[2] << 8);
    }
    if (value.size() < 2) return std::nullopt;
    return value[1];
}

std::optional<std::string> heartRateText(std::span<const std::uint8_t> value) {
    const std::optional<int> rate = heartRateFromMeasurement(value);
    if (!rate) return std::nullopt;
    return std::to_string(*rate);
}

}  // namespace pacelink::desktop
