// The slider's value text: fixed notation with the step's decimals, written as printf's
// "%.*f" writes it, without a minus sign on a value that shows as zero.

#include "engine/widgets/Steps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace pacelink::widgets {
namespace {

std::string printed(double value, int decimals) {
    std::string buffer(400, '\0');
    const int length = std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

TEST(FormatDecimals, WritesWhatPrintfWritesAndNoMinusOnZero) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {8, 1, "8.0"},          {0.8, 1, "0.8"},   {18.05, 1, "18.1"},  {0.125, 2, "0.12"},
        {2.5, 0, "2"},          {3.5, 0, "4"},     {-0.04, 1, "0.0"},   {-0.0, 2, "0.00"},
        {-1.25, 1, "-1.2"},     {1e21, 0, "1000000000000000000000"}, {123456.789, 6, "123456.789000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatDecimals(c.value, c.decimals), c.text);
    }
    std::mt19937_64 random(20261225);
    std::uniform_real_distribution<double> values(-500, 500);
    for (int n = 0; n < 100000; ++n) {
        const double value = values(random);
        const int decimals = n % 7;
        const std::string expected = printed(value, decimals);
        if (expected.find_first_not_of("-0.") == std::string::npos) continue;  // the zero rule above
        ASSERT_EQ(formatDecimals(value, decimals), expected) << value << " with " << decimals;
    }
    EXPECT_EQ(formatDecimals(std::numeric_limits<double>::max(), 1), printed(std::numeric_limits<double>::max(), 1));
}

}  // namespace
}  // namespace pacelink::widgets
