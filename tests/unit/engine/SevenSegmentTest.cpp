// The cells of a text shown as a seven-segment display: fixed digit cells, so that a
// reading keeps its width as its digits change, and no cell for the blank of the LED form.

#include <gtest/gtest.h>

#include "engine/display/SevenSegment.h"
#include "engine/display/Shapes.h"

namespace pacelink::display {
namespace {

TEST(SevenSegment, DigitsTakeFixedCellsAndTheBlankBeforeAOneTakesNone) {
    struct Case {
        const char* led;
        const char* sameWidthAs;  // a text of as many cells
        std::size_t cells;
    };
    const std::vector<Case> cases = {
        {"00:00:0 1", "00:00:00", 8},
        {" 10 1", "888", 3},
        {" 1 1. 1", "88.8", 4},
        {"-5", "88", 2},
        // A blank that no "1" follows is an empty digit cell, as on a real panel.
        {" 5", "85", 2},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.led);
        EXPECT_EQ(sevenSegmentCells(c.led).size(), c.cells);
        EXPECT_DOUBLE_EQ(sevenSegmentWidth(c.led), sevenSegmentWidth(c.sameWidthAs));
    }
}

TEST(SevenSegment, AOneLightsOnlyTheRightHandSegmentsOfItsCell) {
    const auto cells = sevenSegmentCells(" 1:8");
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].lit, kSegmentUpperRight | kSegmentLowerRight);
    EXPECT_DOUBLE_EQ(cells[0].left, 0);
    EXPECT_EQ(cells[1].kind, CellKind::Colon);
    EXPECT_DOUBLE_EQ(cells[2].left, kDigitCellWidth + kNarrowCellWidth);
    EXPECT_EQ(cells[2].lit, 0x7F);
}

TEST(SevenSegment, ATextInSegmentsMeasuresItsCellsAndOtherTextsKeepTheirFont) {
    Text clock("00:00:0 1", "BEBAS.ttf", 10);
    clock.face = TextFace::SevenSegment;
    EXPECT_TRUE(clock.drawsSegments());
    EXPECT_DOUBLE_EQ(clock.localBounds().width(), sevenSegmentWidth("00:00:00") * 10);
    // Letters are beyond a seven-segment display: such a text is drawn by its font.
    Text end("E N D", "BEBAS.ttf", 10);
    end.face = TextFace::SevenSegment;
    EXPECT_FALSE(end.drawsSegments());
    Text plain("00:00:0 1", "BEBAS.ttf", 10);
    EXPECT_FALSE(plain.drawsSegments());
    EXPECT_GT(plain.localBounds().width(), clock.localBounds().width());
}

}  // namespace
}  // namespace pacelink::display
