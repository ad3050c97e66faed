/*
 * Converts body heights and weights between metric and imperial and rounds raw readings, with one
 * table driving one loop. Each row pairs a function with an input and the int it must give, so 170
 * cm is 66.93 in and becomes 67. The rows are independent and share no state.
 */
#include "app/plugins/BodyUnits.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace pacelink::plugins {
namespace {

TEST(BodyUnits, EachSideRoundsToTheNearestWholeHalvesUpAndStaysWithinAnInt) {
    struct Case {
        const char* name;
        std::function<int(double)> convert;
        double from;
        int to;
    };
    // -2.5 must give -2, because halves go towards positive infinity; std::round would give -3.
    // The 1e300 rows need clamping before the cast, since converting an out-of-range double to int
    // is undefined.
    const Case cases[] = {
        {"170 cm", inchesFromCm, 170, 67},
        {"67 in", cmFromInches, 67, 170},
        {"119 in, beyond the centimetre control", cmFromInches, 119, 302},
        {"70 kg", poundsFromKg, 70, 154},
        {"154 lb", kgFromPounds, 154, 70},
        {"400 lb, beyond the kilogram control", kgFromPounds, 400, 181},
        {"150.4 lb as read", nearestWhole, 150.4, 150},
        {"65.5 in as read", nearestWhole, 65.5, 66},
        {"-2.5", nearestWhole, -2.5, -2},
        {"a weight no int holds", nearestWhole, 1e300, std::numeric_limits<int>::max()},
        {"its height in centimetres", cmFromInches, 1e300, std::numeric_limits<int>::max()},
        {"below an int", nearestWhole, -1e300, std::numeric_limits<int>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.convert(c.from), c.to);
    }
}

}  // namespace
}  // namespace pacelink::plugins
