#pragma once
// Pictures for dense screens. Beside a picture "<name>.<ext>" may lie the variants
// "<name>@2x.<ext>" and "<name>@4x.<ext>", the same picture at two and four times the
// pixels. A screen whose scale (content units to device pixels) reaches 1.5 takes "@2x",
// one that reaches 3 takes "@4x". The artwork draws the variants under these names and the
// painter looks for them under the same; plain functions, usable anywhere.

#include <string>

namespace pacelink::display {

// The variant for a scale: the pixels of the file per pixel of the plain one. The small
// margin keeps a scale of exactly 1.5 or 3, which a division may leave a hair short, on
// the sharper side.
inline int variantDensityFor(double scale) {
    constexpr double kMargin = 1e-9;
    if (scale >= 3 - kMargin) return 4;
    if (scale >= 1.5 - kMargin) return 2;
    return 1;
}

// "images/bg/red.png" with density 2 is "images/bg/red@2x.png"; density 1 is the plain
// name, and a name without an extension takes the suffix at its end.
inline std::string variantPath(const std::string& path, int density) {
    if (density == 1) return path;
    // Built piece by piece: an optimising gcc misreads the chained concatenation as an
    // overlapping copy.
    std::string suffix = "@";
    suffix += std::to_string(density);
    suffix += 'x';
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

}  // namespace pacelink::display
