#include "engine/display/Stage.h"

#include <cmath>
#include <functional>

#include "engine/display/Shapes.h"
#include "engine/display/Transform.h"

namespace pacelink::display {

namespace {

bool takesPart(const Object& object) {
    return (object.isVisible && object.alpha > 0) || object.isHitTestable;
}

bool isSeen(const Object& object) {
    return object.isVisible && object.alpha > 0;
}

// Appends the hit objects inside `group` topmost first, then `group` itself when one of
// them was hit. Leaves are tested in the loop rather than through a call each, since this
// runs over the whole tree on every touch.
bool collectHits(const std::shared_ptr<Object>& group, const Transform& parent, Point point,
                 std::vector<std::shared_ptr<Object>>& out) {
    const Transform own = parent.inner(*group);
    const auto& children = static_cast<const Group&>(*group).children();
    bool hit = false;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const Object& child = **it;
        if (!takesPart(child)) continue;
        if (child.kind() == Kind::Group) {
            hit = collectHits(*it, own, point, out) || hit;
            continue;
        }
        const Bounds box = own.inner(child).apply(child.localBounds());
        if (!box.isEmpty() && box.contains(point)) {
            out.push_back(*it);
            hit = true;
        }
    }
    if (hit) out.push_back(group);
    return hit;
}

// `present` says whether an object counts at all; a group that does not count hides its
// whole subtree.
Object* findTopmost(Object& object, bool (*present)(const Object&), const std::function<bool(const Object&)>& matches) {
    if (!present(object)) return nullptr;
    if (object.kind() == Kind::Group) {
        const auto& children = static_cast<const Group&>(object).children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (Object* found = findTopmost(**it, present, matches)) return found;
        }
    }
    return matches(object) ? &object : nullptr;
}

void describe(const Object& object, const Transform& parent, std::vector<DescribedText>& out) {
    if (!isSeen(object)) return;
    if (object.kind() == Kind::Text) {
        const Point anchor = parent.apply(Point{object.x, object.y});
        out.push_back({object.name, static_cast<const Text&>(object).text, anchor.x, anchor.y});
    } else if (object.kind() == Kind::Group) {
        const Transform own = parent.inner(object);
        for (const auto& child : static_cast<const Group&>(object).children()) describe(*child, own, out);
    }
}

}  // namespace

Stage::Stage(ports::ErrorGuard& guard, double contentWidth, double contentHeight)
    : guard_(guard),
      width_(contentWidth),
      height_(contentHeight),
      root_(std::make_shared<Group>()),
      sceneLayer_(std::make_shared<Group>()),
      overlayLayer_(std::make_shared<Group>()) {
    root_->insert(sceneLayer_);
    root_->insert(overlayLayer_);
}

std::vector<std::shared_ptr<Object>> Stage::hits(double x, double y) const {
    std::vector<std::shared_ptr<Object>> out;
    if (takesPart(*root_)) collectHits(root_, Transform{}, Point{x, y}, out);
    return out;
}

std::vector<Object*> Stage::hitTest(double x, double y) const {
    std::vector<Object*> out;
    for (const auto& object : hits(x, y)) out.push_back(object.get());
    return out;
}

bool Stage::isOnStage(const Object& object) const {
    const Object* top = &object;
    while (top->parent() != nullptr) top = top->parent();
    return top == root_.get();
}

template <class Deliver>
void Stage::dispatch(const std::vector<std::shared_ptr<Object>>& objects, const Deliver& deliver) {
    for (const auto& object : objects) {
        if (!isOnStage(*object)) continue;
        bool stopped = true;  // a listener that throws ends the event where it is
        guard_.run([&] { stopped = deliver(*object); });
        if (stopped) return;
    }
}

void Stage::touch(TouchPhase phase, double x, double y) {
    if (phase == TouchPhase::Began) {
        touching_ = true;
        xStart_ = x;
        yStart_ = y;
        focus_.reset();
    }
    TouchEvent event;
    event.phase = phase;
    event.x = x;
    event.y = y;
    event.xStart = touching_ ? xStart_ : x;
    event.yStart = touching_ ? yStart_ : y;
    const bool isTap =
        phase == TouchPhase::Ended && touching_ && std::hypot(x - xStart_, y - yStart_) <= kTapSlop;
    const auto focused = focus_.lock();

    // The tap goes to what was under the finger when it lifted, so that an "ended" listener
    // which builds a new screen there does not also tap it.
    std::vector<std::shared_ptr<Object>> under;
    if (!focused || isTap) under = hits(x, y);
    if (focused) {
        guard_.run([&] { focused->deliverTouch(event); });
    } else {
        dispatch(under, [&](Object& object) { return object.deliverTouch(event); });
    }
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        focus_.reset();
        touching_ = false;
    }
    if (isTap) {
        TapEvent tap;
        tap.x = x;
        tap.y = y;
        dispatch(under, [&](Object& object) { return object.deliverTap(tap); });
    }
}

void Stage::setFocus(const std::shared_ptr<Object>& object) {
    focus_ = object;
}

void Stage::clearFocus() {
    focus_.reset();
}

Object* Stage::findByName(const std::string& name) const {
    // By name the driver finds what a finger can touch, invisible touch areas included.
    return findTopmost(*root_, takesPart, [&](const Object& o) { return o.name == name; });
}

Object* Stage::findByText(const std::string& text) const {
    return findTopmost(*root_, isSeen, [&](const Object& o) {
        return o.kind() == Kind::Text && static_cast<const Text&>(o).text == text;
    });
}

std::vector<DescribedText> Stage::describeTexts() const {
    std::vector<DescribedText> out;
    describe(*root_, Transform{}, out);
    return out;
}

}  // namespace pacelink::display
