#include "engine/display/Shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/display/SevenSegment.h"
#include "engine/display/Transform.h"

namespace pacelink::display {

namespace {

// Average advance of a glyph and line height, as fractions of the font size.
constexpr double kGlyphWidth = 0.55;
constexpr double kLineHeight = 1.2;

}  // namespace

Bounds Rect::localBounds() const {
    return anchoredBox(*this, width, height);
}

Bounds Image::localBounds() const {
    return anchoredBox(*this, width, height);
}

bool Text::drawsSegments() const {
    return face == TextFace::SevenSegment && fitsSevenSegments(text);
}

Bounds Text::localBounds() const {
    if (drawsSegments()) return anchoredBox(*this, sevenSegmentWidth(text) * fontSize, fontSize * kLineHeight);
    // One pass over the bytes: hit testing asks for this box on every touch.
    const double glyph = fontSize * kGlyphWidth;
    double widest = 0;
    double lines = 0;
    std::size_t points = 0;
    const auto endLine = [&] {
        const double lineWidth = static_cast<double>(points) * glyph;
        widest = std::max(widest, lineWidth);
        lines += wrapWidth > 0 ? std::max(1.0, std::ceil(lineWidth / wrapWidth)) : 1.0;
        points = 0;
    };
    for (const char c : text) {
        if (c == '\n') {
            endLine();
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++points;  // a byte that starts a UTF-8 code point
        }
    }
    endLine();
    const double width = wrapWidth > 0 ? wrapWidth : widest;
    return anchoredBox(*this, width, lines * fontSize * kLineHeight);
}

}  // namespace pacelink::display
