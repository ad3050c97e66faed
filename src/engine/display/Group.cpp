/*
 * Keeps the child list and each child's raw parent pointer in step: whatever enters or leaves the
 * list has its pointer set or cleared in the same call. The list's order is the drawing order, so
 * restacking only rotates it. Bounds are computed from the children on each request, with nothing
 * cached.
 */
#include "engine/display/Group.h"

#include <algorithm>
#include <limits>

#include "engine/display/Transform.h"

namespace pacelink::display {

Group::~Group() {
    // Children that someone else still holds must not point back at a dead group.
    for (const auto& child : children_) child->parent_ = nullptr;
}

Bounds Group::localBounds() const {
    Bounds all;
    bool any = false;
    for (const auto& child : children_) {
        // A child's box is in its own coordinates; its placement and scale must be applied before
        // boxes of different children can be merged.
        const Bounds box = Transform{}.inner(*child).apply(child->localBounds());
        if (box.isEmpty()) continue;
        // The first box replaces the default one instead of merging with it: a lone child at 50 to
        // 60 would otherwise give 0 to 60.
        if (!any) {
            all = box;
            any = true;
            continue;
        }
        all.xMin = std::min(all.xMin, box.xMin);
        all.yMin = std::min(all.yMin, box.yMin);
        all.xMax = std::max(all.xMax, box.xMax);
        all.yMax = std::max(all.yMax, box.yMax);
    }
    if (!clip) return all;
    const Bounds shown = all.intersected(*clip);
    // Boxes that do not meet intersect to an inverted box, with a minimum above its maximum;
    // callers get a plain zero box instead.
    return shown.isEmpty() ? Bounds{} : shown;
}

// The walk starts at this group itself, so inserting a group into itself is refused as well as
// inserting one of its ancestors.
bool Group::wouldCycle(const Object* child) const {
    for (const Object* o = this; o != nullptr; o = o->parent()) {
        if (o == child) return true;
    }
    return false;
}

void Group::insert(std::shared_ptr<Object> child) {
    insert(std::numeric_limits<std::size_t>::max(), std::move(child));
}

void Group::insert(std::size_t index, std::shared_ptr<Object> child) {
    if (!child || wouldCycle(child.get())) return;
    // `child` keeps the object alive while it leaves its old group.
    if (child->parent_ != nullptr) child->parent_->remove(child.get());
    // Clamped only after the removal, which may have shortened this very list: in [A, B, C],
    // inserting A at 3 first leaves [B, C], so the index becomes 2 and the result is [B, C, A].
    index = std::min(index, children_.size());
    child->parent_ = this;
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

void Group::remove(Object* child) {
    const std::size_t index = indexOf(child);
    if (index == children_.size()) return;
    // The object may die with this reference; nothing touches it after the erase.
    std::shared_ptr<Object> removed = std::move(children_[index]);
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    removed->parent_ = nullptr;
}

void Group::removeAll() {
    std::vector<std::shared_ptr<Object>> removed;
    // The list is emptied first, and the children are released only when `removed` goes out of
    // scope, after their parent pointers are cleared.
    removed.swap(children_);
    for (const auto& child : removed) child->parent_ = nullptr;
}

std::size_t Group::indexOf(const Object* child) const {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == child) return i;
    }
    return children_.size();
}

void Group::moveToFront(Object* child) {
    const std::size_t index = indexOf(child);
    if (index == children_.size()) return;
    // Rotating keeps the order of the others: B in [A, B, C, D] gives [A, C, D, B].
    std::rotate(children_.begin() + static_cast<std::ptrdiff_t>(index),
                children_.begin() + static_cast<std::ptrdiff_t>(index) + 1, children_.end());
}

void Group::moveToBack(Object* child) {
    const std::size_t index = indexOf(child);
    if (index == children_.size()) return;
    // C in [A, B, C, D] gives [C, A, B, D].
    std::rotate(children_.begin(), children_.begin() + static_cast<std::ptrdiff_t>(index),
                children_.begin() + static_cast<std::ptrdiff_t>(index) + 1);
}

}  // namespace pacelink::display
