#pragma once
// Bytes and their hex text, as the bridges carry console frames: two upper-case digits a
// byte on the way out, either letter case accepted on the way in. Pure functions, safe on
// any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pacelink::desktop {

std::string toHex(std::span<const std::uint8_t> bytes);
// Nothing when the text has an odd length or a character that is not a hex digit.
std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text);

}  // namespace pacelink::desktop
