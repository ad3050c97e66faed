/*
 * Gives workout figures their seven-segment look in two separate steps: one pads the text, the
 * other draws it. The drawing step shows its text as given, so a caller that wants the padding
 * applies it first.
 */
#include "app/plugins/LedText.h"

#include "app/plugins/tools.h"

namespace pacelink::plugins {

std::string toLedString(std::string_view text) {
    std::string led;
    // Text made only of ones doubles in length: "11" needs four characters.
    led.reserve(text.size() * 2);
    for (const char c : text) {
        if (c == '1') led += ' ';
        led += c;
    }
    return led;
}

std::string toLedString(double value) {
    return toLedString(numberToText(value));
}

std::shared_ptr<display::Text> ledFontString(display::Group& parent, const std::string& text, double x,
                                             double y, const std::string& ledFont) {
    auto led = parent.make<display::Text>(text, ledFont, kLedFontSize);
    led->color = kLedGreen;
    led->face = display::TextFace::SevenSegment;
    led->x = x;
    led->y = y;
    return led;
}

}  // namespace pacelink::plugins
