#include "engine/display/Stage.h"

#include <algorithm>
#include <cmath>
#include <optional>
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
    const auto& asGroup = static_cast<const Group&>(*group);
    if (asGroup.clip && !own.apply(*asGroup.clip).contains(point)) return false;
    const auto& children = asGroup.children();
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

// Half opaque or more: what such a rectangle is drawn over no longer reads through it.
constexpr double kBackdropOpacity = 0.5;

// One walk over the tree in drawing order, gathering the described items and the
// rectangles that may cover them.
class Describer {
public:
    explicit Describer(const Stage& stage) : stage_(stage) {}

    ScreenDescription run(const Group& root) {
        visit(root, Transform{}, std::nullopt, "", 1, Reach::Shown);
        // Only once the walk is over are all the backdrops drawn after an item known.
        auto& texts = description_.texts;
        for (std::size_t i = 0; i < texts.size(); ++i) texts[i].isCovered = isCovered(texts[i].bounds, textOrder_[i]);
        auto& controls = description_.controls;
        for (std::size_t i = 0; i < controls.size(); ++i)
            controls[i].isCovered = isCovered(controls[i].bounds, controlOrder_[i]);
        return std::move(description_);
    }

private:
    // Whether the user sees the object or only a finger finds it (an invisible touch area).
    enum class Reach { Shown, Touchable };
    struct Backdrop {
        Bounds bounds;
        std::size_t order;
    };

    void visit(const Object& object, const Transform& parent, const std::optional<Bounds>& clip,
               const std::string& layer, double opacity, Reach reach) {
        if (!takesPart(object)) return;
        if (!isSeen(object)) reach = Reach::Touchable;
        opacity *= object.alpha;
        const std::size_t order = next_++;
        if (object.kind() == Kind::Group) {
            const auto& group = static_cast<const Group&>(object);
            const Transform own = parent.inner(group);
            std::optional<Bounds> inner = clip;
            if (group.clip) {
                const Bounds box = own.apply(*group.clip);
                inner = clip ? clip->intersected(box) : box;
            }
            const std::string& named = layer.empty() ? group.name : layer;
            for (const auto& child : group.children()) visit(*child, own, inner, named, opacity, reach);
            return;
        }
        const Point anchor = parent.apply(Point{object.x, object.y});
        const Bounds whole = parent.inner(object).apply(object.localBounds());
        const Bounds box = clip && !whole.isEmpty() ? whole.intersected(*clip) : whole;
        // An empty text has a box of no size, yet it is there: a clip hides it only when it
        // leaves out the text's anchor.
        if (clip && (whole.isEmpty() ? !clip->contains(anchor) : box.isEmpty())) return;
        if (object.kind() == Kind::Text && reach == Reach::Shown) {
            textOrder_.push_back(order);
            description_.texts.push_back(
                {object.name, static_cast<const Text&>(object).text, anchor.x, anchor.y, box, layer, false});
        }
        if (box.isEmpty()) return;
        if ((object.hasTouchListeners() || object.hasTapListeners()) && !spansContent(box)) {
            controlOrder_.push_back(order);
            description_.controls.push_back({object.name, box, layer, false});
        }
        if (object.kind() == Kind::Rect && reach == Reach::Shown &&
            opacity * static_cast<const Rect&>(object).fill.a >= kBackdropOpacity) {
            backdrops_.push_back({box, order});
        }
    }

    bool spansContent(const Bounds& box) const {
        return box.contains({0, 0}) && box.contains({stage_.contentWidth(), stage_.contentHeight()});
    }

    bool isCovered(const Bounds& box, std::size_t order) const {
        return std::any_of(backdrops_.begin(), backdrops_.end(), [&](const Backdrop& backdrop) {
            return backdrop.order > order && backdrop.bounds.contains({box.xMin, box.yMin}) &&
                   backdrop.bounds.contains({box.xMax, box.yMax});
        });
    }

    const Stage& stage_;
    ScreenDescription description_;
    std::vector<std::size_t> textOrder_;
    std::vector<std::size_t> controlOrder_;
    std::vector<Backdrop> backdrops_;
    std::size_t next_ = 0;
};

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

ScreenDescription Stage::describe() const {
    return Describer(*this).run(*root_);
}

}  // namespace pacelink::display
