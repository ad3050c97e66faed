#pragma once
// The affine map from an object's local coordinates to content coordinates. The tree has
// no rotation, so a map is a scale and a translation per axis, and a box stays a box.
// Internal to the display tree; callers use Object's conversions.

#include <algorithm>

#include "engine/display/Object.h"

namespace pacelink::display {

struct Transform {
    double sx = 1, sy = 1, tx = 0, ty = 0;

    Point apply(Point p) const { return {tx + sx * p.x, ty + sy * p.y}; }

    // A negative scale mirrors the box, so the corners are sorted again afterwards.
    Bounds apply(const Bounds& b) const {
        const Point a = apply(Point{b.xMin, b.yMin});
        const Point c = apply(Point{b.xMax, b.yMax});
        return {std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
    }

    Point invert(Point p) const { return {sx != 0 ? (p.x - tx) / sx : 0, sy != 0 ? (p.y - ty) / sy : 0}; }

    // The map of a child's local coordinates, when this is the map of its parent's.
    Transform inner(const Object& child) const {
        return {sx * child.xScale, sy * child.yScale, tx + sx * child.x, ty + sy * child.y};
    }
};

// The map of `object`'s local coordinates to the coordinates of its topmost ancestor.
Transform contentTransform(const Object& object);

// A leaf's box of the given size with its anchor point at the local origin.
inline Bounds anchoredBox(const Object& object, double width, double height) {
    const double left = -object.anchorX * width;
    const double top = -object.anchorY * height;
    return {left, top, left + width, top + height};
}

}  // namespace pacelink::display
