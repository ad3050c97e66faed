/*
 * Table test of heartRateText, which turns the raw bytes of a measurement into the rate as decimal
 * text, or into nothing when the bytes are too few.
 */
#include "desktop/frames/HeartRateMeasurement.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pacelink::desktop {
namespace {

TEST(HeartRateMeasurement, DecodesTheRateByItsFormatFlag) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> value;
        std::optional<std::string> text;
    };
    // The low bit of the first byte sets the width: with 0x01 the rate is two bytes, low byte
    // first, so 0x2C, 0x01 is 0x012C = 300. The other flag bits here (0x06, 0x18) and the bytes
    // after the rate do not change it.
    const std::vector<Case> cases{
        {"one byte", {0x00, 0x48}, "72"},
        {"one byte, top of its range", {0x00, 0xFF}, "255"},
        {"two bytes, little-endian", {0x01, 0x2C, 0x01}, "300"},
        {"two bytes with a zero high byte", {0x01, 0x48, 0x00}, "72"},
        {"sensor contact bits do not change the format", {0x06, 0x41}, "65"},
        {"one byte, then energy expended and an RR interval", {0x18, 0x50, 0x10, 0x00, 0x00, 0x04}, "80"},
        {"two bytes, then RR intervals", {0x11, 0x5A, 0x00, 0x00, 0x04, 0x10, 0x04}, "90"},
        {"empty", {}, std::nullopt},
        {"flags only", {0x00}, std::nullopt},
        {"two-byte format with one byte", {0x01, 0x48}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(heartRateText(c.value), c.text);
    }
}

}  // namespace
}  // namespace pacelink::desktop
