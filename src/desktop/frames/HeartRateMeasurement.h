#pragma once
// Decodes the Heart Rate Measurement characteristic (0x2A37) of the standard Heart Rate
// service. Byte 0 holds flags; bit 0 clear means the rate is one byte, set means two bytes,
// little-endian. The fields that may follow (energy expended, RR intervals) are not needed
// and are ignored. Plain C++ with no platform headers; pure functions.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pacelink::desktop {

// Beats per minute, or nothing when the value is too short for what its flags announce.
std::optional<int> heartRateFromMeasurement(std::span<const std::uint8_t> value);
// The same rate as the decimal text that the bridge hands to the app.
std::optional<std::string> heartRateText(std::span<const std::uint8_t> value);

}  // namespace pacelink::desktop
