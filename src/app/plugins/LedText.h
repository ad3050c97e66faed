#pragma once
// The LED look of the workout figures: a digital-looking font in a bright green, with a
// blank put before every digit one, as a console's seven-segment display spaces its
// narrow "1". The LED form is for display only and is never read back as a number.
//
// Stateless helpers for the event thread. A text made by `ledFontString` belongs to the
// group it is put in; the caller keeps only a weak handle to it.

#include <memory>
#include <string>
#include <string_view>

#include "engine/display/Group.h"
#include "engine/display/Shapes.h"

namespace pacelink::plugins {

// The green of the readings and of the speed and resistance targets: 85, 241 and 6 of 256.
inline constexpr display::Color kLedGreen{0.33203125, 0.94140625, 0.0234375, 1};
inline constexpr double kLedFontSize = 16;

// The text with a blank put before every "1": "11" gives " 1 1", "01:02:05" gives "0 1:02:05".
std::string toLedString(std::string_view text);
// The same of a number's shortest text: 101 gives " 10 1".
std::string toLedString(double value);

// A new text in the LED font at size 16 in LED green, its anchor at (x, y) of `parent`,
// drawn as a seven-segment display; the caller aligns it.
std::shared_ptr<display::Text> ledFontString(display::Group& parent, const std::string& text, double x,
                                             double y, const std::string& ledFont);

}  // namespace pacelink::plugins
