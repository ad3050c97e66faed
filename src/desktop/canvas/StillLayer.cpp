#include "desktop/canvas/StillLayer.h"

#include <algorithm>

namespace pacelink::desktop {

namespace {

// The index in `after` of the lowest leaf that is not as `before` had it at that place; the
// size of the shorter list when one only adds to or takes from the top of the other.
std::size_t lowestChange(const std::vector<PaintedLeaf>& before, const std::vector<PaintedLeaf>& after) {
    const std::size_t common = std::min(before.size(), after.size());
    for (std::size_t n = 0; n < common; ++n) {
        if (before[n] != after[n]) return n;
    }
    return common;
}

}  // namespace

void StillLayer::reset() {
    base_ = nullptr;
    framesAbove_ = 0;
    framesBelow_ = 0;
    lowestAbove_ = 0;
}

std::size_t StillLayer::splitIn(const std::vector<PaintedLeaf>& leaves) const {
    const auto found = std::find_if(leaves.begin(), leaves.end(),
                                    [this](const PaintedLeaf& leaf) { return leaf.object == base_; });
    return found == leaves.end() ? 0 : static_cast<std::size_t>(found - leaves.begin()) + 1;
}

bool StillLayer::settleAbove(std::size_t lowestChange, std::int64_t nowMs) {
    if (framesAbove_ > 0 && nowMs - firstAboveMs_ > kSettleWithinMs) framesAbove_ = 0;
    if (framesAbove_ == 0) firstAboveMs_ = nowMs;
    lowestAbove_ = framesAbove_ == 0 ? lowestChange : std::min(lowestAbove_, lowestChange);
    if (++framesAbove_ < kFramesToSettle) return false;
    framesAbove_ = 0;
    return true;
}

StillLayer::Frame StillLayer::next(const std::vector<PaintedLeaf>& before,
                                   const std::vector<PaintedLeaf>& after, bool wholeWindow,
                                   std::int64_t nowMs) {
    if (wholeWindow) {
        reset();
        return {};
    }
    std::size_t split = 0;
    if (base_) {
        split = splitIn(after);
        if (split == 0) reset();
    }
    const std::size_t changed = lowestChange(before, after);
    if (changed == after.size() && before.size() == after.size()) return {split, false, false};
    if (split > 0 && changed < split) {
        framesAbove_ = 0;
        if (++framesBelow_ < kFramesToSettle) return {split, false, true};
        reset();
        return {};
    }
    framesBelow_ = 0;
    if (changed == split) {
        // The still layer ends just below what changes: as good as it gets.
        framesAbove_ = 0;
        return {split, false, false};
    }
    if (!settleAbove(changed, nowMs)) return {split, false, false};
    // Every frame counted left the leaves below the lowest of their changes as they were,
    // so that leaf stands at the same place in this frame.
    base_ = after[lowestAbove_ - 1].object;
    return {lowestAbove_, true, false};
}

}  // namespace pacelink::desktop
