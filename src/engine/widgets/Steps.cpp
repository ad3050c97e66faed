#include "engine/widgets/Steps.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <charconv>
#include <system_error>

namespace pacelink::widgets {

int decimalsOf(double step) {
    constexpr int kMaxDecimals = 6;
    double scaled = std::fabs(step);
    for (int decimals = 0; decimals < kMaxDecimals; ++decimals) {
        if (std::fabs(scaled - std::round(scaled)) < 1e-9) return decimals;
        scaled *= 10;
    }
    return kMaxDecimals;
}

double snapToStep(double value, double min, double max, double step, int decimals) {
    max = std::max(max, min);
    double snapped = value;
    if (step > 0) snapped = min + std::round((value - min) / step) * step;
    snapped = std::clamp(snapped, min, max);
    double scale = std::pow(10.0, decimals);
    double rounded = std::round(snapped * scale) / scale;
    // Rounding to the step's decimals must not push the value back out of the range.
    return std::clamp(rounded, min, max);
}

std::string formatDecimals(double value, int decimals) {
    // Room for the largest double written out in full, with its decimals.
    std::array<char, 512> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                                       std::clamp(decimals, 0, 100));
    std::string text(buffer.data(), written.ec == std::errc() ? written.ptr : buffer.data());
    // A tiny negative value printed as "-0.0" reads as a fault to the user.
    if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);
    return text;
}

}  // namespace pacelink::widgets
