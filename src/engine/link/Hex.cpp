/*
 * Converts between bytes and hex digits; both parsers rest on hexDigitValue, whose -1 makes them
 * give up the whole text instead of returning a part.
 */
#include "engine/link/Hex.h"

namespace pacelink::link {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

char hexDigit(unsigned value) {
    // The mask keeps the low four bits, so toHex can pass a whole byte for its second digit: 0x4A
    // gives '4' from the shift, then 'A'.
    return kDigits[value & 0x0F];
}

std::optional<int> readingValue(std::string_view digits) {
    if (digits.empty() || digits.size() > 2) return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

std::string toHex(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        text += hexDigit(byte >> 4);
        text += hexDigit(byte);
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text) {
    // The even length keeps text[i + 1] in range below; an empty text passes and yields an empty
    // vector, not nullopt.
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

}  // namespace pacelink::link
