#pragma once
// The layout of a text shown as a seven-segment display, as a console's LED panel shows
// its figures: every digit in a cell of the same width, so that a reading neither jumps
// nor shifts as its digits change, and colons and points in narrow cells of their own.
// The LED form of the workout figures puts a blank before every "1"; on a real panel that
// blank is no digit of its own but the unlit left half of the "1" cell, so here it takes
// no cell either. The "1" lights the right-hand segments of its cell.
//
// Widths are fractions of the font size. Pure functions, for any thread; the headless
// boxes and the desktop painter both lay texts out from here, so that they agree.

#include <cstdint>
#include <string_view>
#include <vector>

namespace pacelink::display {

// The seven segments, clockwise from the top, then the middle bar.
enum Segment : std::uint8_t {
    kSegmentTop = 1 << 0,
    kSegmentUpperRight = 1 << 1,
    kSegmentLowerRight = 1 << 2,
    kSegmentBottom = 1 << 3,
    kSegmentLowerLeft = 1 << 4,
    kSegmentUpperLeft = 1 << 5,
    kSegmentMiddle = 1 << 6,
};

inline constexpr double kDigitCellWidth = 0.62;
inline constexpr double kNarrowCellWidth = 0.26;

enum class CellKind { Digit, Colon, Point };

struct SegmentCell {
    CellKind kind = CellKind::Digit;
    double left = 0;   // from the text's left edge
    double width = 0;
    std::uint8_t lit = 0;  // the segments that light, for a digit cell
};

// Whether a seven-segment display can show the text: digits, blanks, "-", ":" and ".".
bool fitsSevenSegments(std::string_view text);
// The cells of such a text, left to right.
std::vector<SegmentCell> sevenSegmentCells(std::string_view text);
// The width of all of its cells.
double sevenSegmentWidth(std::string_view text);

}  // namespace pacelink::display
