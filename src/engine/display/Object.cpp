/*
 * Places objects in content coordinates and delivers events to their listeners. Positions are
 * never stored: each query walks the parent pointers to the root and composes the transforms anew,
 * so a moved ancestor takes effect at once. Changes of stacking or membership are passed to the
 * parent group, which owns the list, and do nothing on an object without a parent.
 */
#include "engine/display/Object.h"

#include <algorithm>
#include <vector>

#include "engine/display/Group.h"
#include "engine/display/Transform.h"

namespace pacelink::display {

Transform contentTransform(const Object& object) {
    std::vector<const Object*> chain;
    for (const Object* o = &object; o != nullptr; o = o->parent()) chain.push_back(o);
    Transform t;
    // The chain was gathered from the object upwards, so it is read backwards: the root's
    // transform has to be outermost.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) t = t.inner(**it);
    return t;
}

Bounds Bounds::intersected(const Bounds& other) const {
    // Boxes that do not meet are left inverted: 0 to 10 with 20 to 30 gives 20 to 10, which
    // isEmpty() reports. Further intersections can only raise the minimum and lower the maximum,
    // so the result stays empty.
    return {std::max(xMin, other.xMin), std::max(yMin, other.yMin), std::min(xMax, other.xMax),
            std::min(yMax, other.yMax)};
}

void Object::clearListeners() {
    touchListeners_.clear();
    tapListeners_.clear();
}

Bounds Object::contentBounds() const {
    Bounds box = contentTransform(*this).apply(localBounds());
    // Starts at the parent because a group's own clip is already part of its localBounds(). Each
    // clip is in its group's local coordinates and is converted before the cut.
    for (const Group* group = parent_; group != nullptr; group = group->parent()) {
        if (group->clip) box = box.intersected(contentTransform(*group).apply(*group->clip));
    }
    return box;
}

Point Object::localToContent(Point local) const {
    return contentTransform(*this).apply(local);
}

Point Object::contentToLocal(Point content) const {
    return contentTransform(*this).invert(content);
}

void Object::removeSelf() {
    // This object may be destroyed by the call, so nothing may use its members afterwards.
    if (parent_ != nullptr) parent_->remove(this);
}

void Object::toFront() {
    if (parent_ != nullptr) parent_->moveToFront(this);
}

void Object::toBack() {
    if (parent_ != nullptr) parent_->moveToBack(this);
}

bool Object::isShown() const {
    for (const Object* o = this; o != nullptr; o = o->parent()) {
        if (!o->isVisible) return false;
    }
    return true;
}

namespace {

// Listeners run from a copy, so that one of them may add or clear listeners, or drop the
// last outside reference to the object, without pulling the list from under the loop.
template <class Listener, class Event>
bool deliver(const std::vector<Listener>& listeners, const Event& event) {
    if (listeners.empty()) return false;
    const std::vector<Listener> copy = listeners;
    for (const auto& listener : copy) {
        // An empty std::function is skipped, since calling one would throw.
        if (listener && listener(event)) return true;
    }
    return false;
}

}  // namespace

bool Object::deliverTouch(TouchEvent event) {
    event.target = this;
    // Holds the object until the listeners have finished, so `event.target` stays valid even if
    // one removes it from the tree. For an object not owned by a shared pointer the lock yields
    // null and holds nothing.
    const auto keepAlive = weak_from_this().lock();
    return deliver(touchListeners_, event);
}

bool Object::deliverTap(TapEvent event) {
    event.target = this;
    const auto keepAlive = weak_from_this().lock();
    return deliver(tapListeners_, event);
}

}  // namespace pacelink::display
