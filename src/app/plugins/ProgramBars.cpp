/*
 * Draws a program's segments as rows of bars, each a faint full-length track with a coloured fill
 * over it, and a progress line that moves across them. createRow must run before setFill can
 * change anything on screen, and createLine before placeLine. Both creators set the shared left
 * edge from the screen width, so they need the same width for the line to match the bars.
 * Fractions are kept apart from the display objects, which are held weakly and may disappear
 * first.
 */
#include "app/plugins/ProgramBars.h"

#include <algorithm>
#include <cmath>

namespace pacelink::plugins {

namespace {

// Feet and lengths are shares of the screen height. At a height of 320 the speed bars stand on
// 214.4 and reach up 115.2, to 99.2.
constexpr double kSpeedFootShare = 0.67;
constexpr double kInclineFootShare = 1.0;
constexpr double kTreadmillLengthShare = 0.36;
constexpr double kResistanceFootShare = 0.92;
constexpr double kResistanceLengthShare = 0.6;
constexpr double kLineWidth = 12;
// Light enough that the readings beneath the rows still read through them.
constexpr double kTrackAlpha = 0.15;
constexpr double kFillAlpha = 0.45;
constexpr display::Color kTrackColor{0, 0, 0, 1};
constexpr display::Color kSpeedColor{0.33, 0.94, 0.02, 1};
constexpr display::Color kInclineColor{1, 0.35, 0.3, 1};
constexpr display::Color kResistanceColor{1, 0.75, 0.1, 1};

const char* rowName(BarRow row) {
    switch (row) {
        case BarRow::Speed:
            return "speed";
        case BarRow::Incline:
            return "incline";
        case BarRow::Resistance:
            return "resistance";
    }
    return "";
}

display::Color rowColor(BarRow row) {
    switch (row) {
        case BarRow::Speed:
            return kSpeedColor;
        case BarRow::Incline:
            return kInclineColor;
        case BarRow::Resistance:
            return kResistanceColor;
    }
    return kSpeedColor;
}

}  // namespace

ProgramBars::Place ProgramBars::placeOf(BarRow row, double screenHeight) {
    switch (row) {
        case BarRow::Speed:
            return {screenHeight * kSpeedFootShare, screenHeight * kTreadmillLengthShare};
        case BarRow::Incline:
            return {screenHeight * kInclineFootShare, screenHeight * kTreadmillLengthShare};
        case BarRow::Resistance:
            return {screenHeight * kResistanceFootShare, screenHeight * kResistanceLengthShare};
    }
    return {};
}

// For a width of 480 this is 81.6 + 32.4 = 114.
double ProgramBars::rowLeft(double screenWidth) {
    return screenWidth * kRowLeftShare + kFirstColumn;
}

std::string ProgramBars::barName(BarRow row, int segment) {
    return std::string(rowName(row)) + "Bar" + std::to_string(segment);
}

void ProgramBars::createRow(display::Group& group, BarRow row, double screenWidth, double screenHeight,
                            std::function<void()> onPress) {
    left_ = rowLeft(screenWidth);
    const Place place = placeOf(row, screenHeight);
    Row& bars = rowOf(row);
    for (int segment = 1; segment <= kSegments; ++segment) {
        auto bar = group.make<display::Group>();
        bar->name = barName(row, segment);
        // Half a pitch in, the middle of the segment's column: bar 1 lies 9 units from the left
        // edge and bar 20 lies 351, within a row 360 wide.
        bar->x = left_ + kPitch * (segment - 0.5);
        bar->y = place.foot;
        auto track = bar->make<display::Rect>(kBarWidth, place.length);
        track->fill = kTrackColor;
        track->alpha = kTrackAlpha;
        track->anchorY = 1;
        auto fillRect = bar->make<display::Rect>(kBarWidth, 0);
        fillRect->fill = rowColor(row);
        fillRect->alpha = kFillAlpha;
        // Anchored at the foot like the track, so a growing height extends the fill upward.
        fillRect->anchorY = 1;
        bar->addTouchListener([onPress](const display::TouchEvent& event) {
            // Only the start of a touch runs the action, and an empty function is skipped because
            // calling it would throw. The listener returns true for every phase.
            if (event.phase == display::TouchPhase::Began && onPress) onPress();
            return true;
        });
        bars[static_cast<std::size_t>(segment - 1)] = Bar{fillRect, place.length, 0};
    }
}

// A segment outside 1 to 20 is ignored. Half of a 115.2 bar draws 57.6; NaN and infinity count as
// empty, while 1.4 is held to 1.
void ProgramBars::setFill(BarRow row, int segment, double fraction) {
    if (segment < 1 || segment > kSegments) return;
    Bar& bar = rowOf(row)[static_cast<std::size_t>(segment - 1)];
    // A span of no size, or a value past the machine's range, must not draw past the row.
    bar.fraction = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0;
    if (const auto shown = bar.fillRect.lock()) shown->height = bar.length * bar.fraction;
}

// Answers from the stored fraction, so it still works once the rectangle is gone.
double ProgramBars::fill(BarRow row, int segment) const {
    if (segment < 1 || segment > kSegments) return 0;
    return rowOf(row)[static_cast<std::size_t>(segment - 1)].fraction;
}

void ProgramBars::createLine(display::Group& group, double screenWidth, double top, double bottom) {
    left_ = rowLeft(screenWidth);
    auto line = group.make<display::Image>("images/program/line.png", kLineWidth, bottom - top);
    line->name = "progressLine";
    line->anchorY = 0;
    line->y = top;
    line->x = left_;
    line_ = line;
}

void ProgramBars::placeLine(double share) {
    if (const auto line = line_.lock()) line->x = left_ + kRowWidth * std::clamp(share, 0.0, 1.0);
}

double ProgramBars::lineX() const {
    const auto line = line_.lock();
    return line ? line->x : 0;
}

}  // namespace pacelink::plugins
