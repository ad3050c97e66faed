/*
 * Compares two leaf lists in two stages: place by place first, and only when the shapes differ
 * through a hash map from each object's address to its place in the earlier list. The second stage
 * walks the later list for new, changed and reordered shapes, then the earlier one for shapes that
 * went. The rectangles are not merged, so they may overlap.
 */
#include "desktop/canvas/Damage.h"

#include <unordered_map>
#include <unordered_set>

namespace pacelink::desktop {

namespace {

// The common frame: the same shapes in the same order, some of them moved or changed. It
// needs no lookup; false when the shapes differ.
bool damageOfTheSameShapes(const std::vector<PaintedLeaf>& before, const std::vector<PaintedLeaf>& after,
                           std::vector<QRectF>& damage) {
    if (before.size() != after.size()) return false;
    // Every object is compared before any reach is added, so a false return leaves `damage` as it
    // was.
    for (std::size_t n = 0; n < after.size(); ++n) {
        if (before[n].object != after[n].object) return false;
    }
    for (std::size_t n = 0; n < after.size(); ++n) {
        if (before[n] != after[n]) {
            damage.push_back(before[n].reach);
            damage.push_back(after[n].reach);
        }
    }
    return true;
}

}  // namespace

std::optional<std::vector<QRectF>> damageBetween(const std::vector<PaintedLeaf>& before,
                                                 const std::vector<PaintedLeaf>& after) {
    if (std::vector<QRectF> damage; damageOfTheSameShapes(before, after, damage)) return damage;
    std::unordered_map<const display::Object*, std::size_t> placeBefore;
    placeBefore.reserve(before.size());
    for (std::size_t n = 0; n < before.size(); ++n) placeBefore.emplace(before[n].object, n);

    std::vector<QRectF> damage;
    std::unordered_set<const display::Object*> present;
    present.reserve(after.size());
    std::optional<std::size_t> previousPlace;
    for (const PaintedLeaf& leaf : after) {
        present.insert(leaf.object);
        const auto found = placeBefore.find(leaf.object);
        if (found == placeBefore.end()) {
            damage.push_back(leaf.reach);
            // A new shape has no earlier place, so `previousPlace` stays that of the last kept
            // shape.
            continue;
        }
        // Shapes kept from the last paint must keep their order among themselves.
        if (previousPlace && found->second < *previousPlace) return std::nullopt;
        // Earlier places 0, 2, 3 pass, as a shape that went only leaves a gap; 2 followed by 0
        // damages the whole window.
        previousPlace = found->second;
        const PaintedLeaf& old = before[found->second];
        if (old != leaf) {
            damage.push_back(old.reach);
            damage.push_back(leaf.reach);
        }
    }
    for (const PaintedLeaf& old : before) {
        if (!present.contains(old.object)) damage.push_back(old.reach);
    }
    return damage;
}

}  // namespace pacelink::desktop
