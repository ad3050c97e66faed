#pragma once
// What changed on screen between two paints. Each paint is described by its leaves: every
// shape that draws, in drawing order, with a fingerprint of its look and placement and
// the window rectangle its pixels can reach. Between two such descriptions, the damage is
// the old and new reach of every shape that moved or changed, the reach of every shape
// that appeared, and the old reach of every shape that went. Redrawing the damage, and
// everything else that meets it, gives the same pixels as redrawing the whole window.
//
// One case has no small answer: shapes present in both paints that changed their drawing
// order. Their overlap could lie anywhere, so the whole window is damaged then. Plain
// C++ over Qt's rectangle type, for the GUI thread.

#include <QRectF>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/display/Object.h"

namespace pacelink::desktop {

struct PaintedLeaf {
    const display::Object* object = nullptr;
    std::uint64_t look = 0;  // changes with anything that changes the shape's pixels
    QRectF reach;            // window units

    bool operator==(const PaintedLeaf&) const = default;
};

// The rectangles to redraw to go from `before` to `after`, or nothing for the whole window.
std::optional<std::vector<QRectF>> damageBetween(const std::vector<PaintedLeaf>& before,
                                                 const std::vector<PaintedLeaf>& after);

}  // namespace pacelink::desktop
