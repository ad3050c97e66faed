#pragma once
// The profile of a segmented program drawn over the workout screen: a row of 20 vertical
// bars per quantity, one per segment, 18 units apart, and the progress line that crosses
// the row once over the program. On a treadmill the speed row stands above the incline
// row; the other kinds have one resistance row. The geometry is public so that a screen
// which lets a finger draw on the bars finds the same places.
//
// Bars are named "<row>Bar<n>" (speedBar1 … inclineBar20, resistanceBar1 …); a bar's fill
// is a fraction from 0 (empty) to 1 (full), held to that range. A press on any bar runs the
// action given at creation. The display objects belong to the group the bars are put in;
// this object keeps weak handles only, so that it does nothing once they are gone.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/plugins/ProgramProfiles.h"
#include "engine/display/Group.h"
#include "engine/display/Shapes.h"

namespace pacelink::plugins {

enum class BarRow { Speed, Incline, Resistance };

class ProgramBars {
public:
    static constexpr double kPitch = 18;
    static constexpr double kBarWidth = 12;
    // The rows begin at this share of the screen width, and their first column this much
    // further right.
    static constexpr double kRowLeftShare = 0.17;
    static constexpr double kFirstColumn = 32.4;
    static constexpr double kRowWidth = kPitch * kSegments;

    // Where a row stands: the bars' common foot and their full length.
    struct Place {
        double foot = 0;
        double length = 0;
    };
    static Place placeOf(BarRow row, double screenHeight);
    // The left edge of the first bar's column.
    static double rowLeft(double screenWidth);
    static std::string barName(BarRow row, int segment);

    // Builds a row of 20 empty bars into `group`.
    void createRow(display::Group& group, BarRow row, double screenWidth, double screenHeight,
                   std::function<void()> onPress);
    void setFill(BarRow row, int segment, double fraction);
    // The fill of a bar, or 0 when the row was not built.
    double fill(BarRow row, int segment) const;

    // The progress line over the rows, at the start of the row.
    void createLine(display::Group& group, double screenWidth, double top, double bottom);
    // Moves the line to `share` (0 to 1) of the row's width.
    void placeLine(double share);
    double lineX() const;

private:
    struct Bar {
        std::weak_ptr<display::Rect> fillRect;
        double length = 0;
        double fraction = 0;
    };
    using Row = std::array<Bar, kSegments>;
    Row& rowOf(BarRow row) { return rows_[static_cast<std::size_t>(row)]; }
    const Row& rowOf(BarRow row) const { return rows_[static_cast<std::size_t>(row)]; }

    std::array<Row, 3> rows_{};
    std::weak_ptr<display::Image> line_;
    double left_ = 0;
};

}  // namespace pacelink::plugins
