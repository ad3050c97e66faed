/*
 * Checks that bytes turn into upper-case hex text without separators, and that reading takes
 * either case but returns no value for malformed text.
 */
#include "engine/link/Hex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pacelink::link {
namespace {

TEST(Hex, WritesUpperCaseTwoDigitsAByte) {
    const std::vector<std::uint8_t> frame{0x20, 0x01, 0x55, 0x03, 0x79, 0x00, 0xAB, 0x0F};
    EXPECT_EQ(toHex(frame), "200155037900AB0F");
    EXPECT_EQ(toHex({}), "");
}

TEST(Hex, ReadsEitherCaseAndRejectsWhatIsNotHex) {
    struct Case {
        const char* text;
        std::optional<std::vector<std::uint8_t>> bytes;
    };
    // Empty text is valid and gives no bytes, unlike the nullopt for an odd digit, a space or an
    // 0x prefix.
    const std::vector<Case> cases{
        {"", std::vector<std::uint8_t>{}},
        {"20aBcD", std::vector<std::uint8_t>{0x20, 0xAB, 0xCD}},
        {"FF00", std::vector<std::uint8_t>{0xFF, 0x00}},
        {"2", std::nullopt},
        {"2G", std::nullopt},
        {"20 01", std::nullopt},
        {"0x20", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fromHex(c.text), c.bytes);
    }
}

}  // namespace
}  // namespace pacelink::link
