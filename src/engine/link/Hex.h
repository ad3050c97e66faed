#pragma once
// Bytes and their hex text, as the bridges and the app carry console frames: two upper-case
// digits a byte on the way out, either letter case accepted on the way in. Every reader and
// writer of hex digits in the portable code goes through these, so that the two directions
// can never disagree. Pure functions, safe on any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pacelink::link {

// The value of one hex digit of either letter case, or -1 for any other character.
int hexDigitValue(char c);
// The upper-case digit of a value from 0 to 15.
char hexDigit(unsigned value);

// The value of a reading as the link hands it over: one or two hex digits. Nothing for an
// empty text, a longer one or a character that is not a hex digit.
std::optional<int> readingValue(std::string_view digits);

std::string toHex(std::span<const std::uint8_t> bytes);
// Nothing when the text has an odd length or a character that is not a hex digit.
std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text);

}  // namespace pacelink::link
