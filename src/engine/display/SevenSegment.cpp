/*
 * Lays a text out in one pass from left to right: each character becomes a cell that starts where
 * the previous one ended, except for blanks that are dropped. The width is read off the same
 * cells, so it cannot differ from the layout. The layout itself rejects nothing, so callers check
 * the text with fitsSevenSegments() first if other characters may occur.
 */
#include "engine/display/SevenSegment.h"

namespace pacelink::display {

namespace {

// Indexed by the digit's value, so the order of the rows matters.
constexpr std::uint8_t kDigits[10] = {
    kSegmentTop | kSegmentUpperRight | kSegmentLowerRight | kSegmentBottom | kSegmentLowerLeft | kSegmentUpperLeft,
    kSegmentUpperRight | kSegmentLowerRight,
    kSegmentTop | kSegmentUpperRight | kSegmentMiddle | kSegmentLowerLeft | kSegmentBottom,
    kSegmentTop | kSegmentUpperRight | kSegmentMiddle | kSegmentLowerRight | kSegmentBottom,
    kSegmentUpperLeft | kSegmentMiddle | kSegmentUpperRight | kSegmentLowerRight,
    kSegmentTop | kSegmentUpperLeft | kSegmentMiddle | kSegmentLowerRight | kSegmentBottom,
    kSegmentTop | kSegmentUpperLeft | kSegmentMiddle | kSegmentLowerLeft | kSegmentLowerRight | kSegmentBottom,
    kSegmentTop | kSegmentUpperRight | kSegmentLowerRight,
    kSegmentTop | kSegmentUpperRight | kSegmentLowerRight | kSegmentBottom | kSegmentLowerLeft | kSegmentUpperLeft |
        kSegmentMiddle,
    kSegmentTop | kSegmentUpperRight | kSegmentLowerRight | kSegmentBottom | kSegmentUpperLeft | kSegmentMiddle,
};

}  // namespace

bool fitsSevenSegments(std::string_view text) {
    for (const char c : text) {
        // The test is per byte, so a multi-byte UTF-8 character fails it. An empty text passes and
        // has no cells.
        const bool fits = (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == ':' || c == '.';
        if (!fits) return false;
    }
    return true;
}

std::vector<SegmentCell> sevenSegmentCells(std::string_view text) {
    std::vector<SegmentCell> cells;
    double left = 0;
    // `left` is the running right edge; adding cells only through here leaves no gaps or overlaps.
    const auto add = [&](CellKind kind, double width, std::uint8_t lit) {
        cells.push_back({kind, left, width, lit});
        left += width;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only the blank directly before a "1" is dropped: " 12" takes two cells, 1.24 wide, and
        // so does "  1", whose first blank keeps its cell.
        if (c == ' ' && i + 1 < text.size() && text[i + 1] == '1') continue;
        if (c >= '0' && c <= '9') {
            add(CellKind::Digit, kDigitCellWidth, kDigits[c - '0']);
        } else if (c == '-') {
            add(CellKind::Digit, kDigitCellWidth, kSegmentMiddle);
        } else if (c == ':') {
            add(CellKind::Colon, kNarrowCellWidth, 0);
        } else if (c == '.') {
            add(CellKind::Point, kNarrowCellWidth, 0);
        } else {
            // A remaining blank gets a full unlit cell, which holds the other digits in place. Any
            // unsupported character would also end up here and show as a blank.
            add(CellKind::Digit, kDigitCellWidth, 0);
        }
    }
    return cells;
}

double sevenSegmentWidth(std::string_view text) {
    const std::vector<SegmentCell> cells = sevenSegmentCells(text);
    // The last cell's right edge is the sum of all widths: "12:34" gives 4 × 0.62 + 0.26 = 2.74.
    // Without cells there is no last one to read, hence the zero.
    return cells.empty() ? 0 : cells.back().left + cells.back().width;
}

}  // namespace pacelink::display
