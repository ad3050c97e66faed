#pragma once
// The base of every display object. Objects live in a tree of groups; a group owns its
// children through shared pointers, and code outside the tree keeps weak handles, so that
// a timer which outlives its screen finds an expired handle and does nothing.
//
// Coordinates: `x` and `y` place the object's anchor point in its parent's coordinates;
// the anchor runs from 0 (left, top) to 1 (right, bottom) of the object's own box. A group
// has no box of its own: its `x` and `y` move its origin. Scale applies around the anchor.
// An object's local coordinates therefore have the anchor (for a group, the origin) at
// (0, 0), before the scale; content coordinates are those of the stage's root.
// All of it runs on the event thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pacelink::display {

class Group;

struct Point {
    double x = 0;
    double y = 0;
};

struct Bounds {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool contains(Point p) const { return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
    double width() const { return xMax - xMin; }
    double height() const { return yMax - yMin; }
    bool isEmpty() const { return xMax <= xMin || yMax <= yMin; }
    // The part of this box inside `other`; empty when they do not meet.
    Bounds intersected(const Bounds& other) const;
    bool intersects(const Bounds& other) const { return !intersected(other).isEmpty(); }
};

struct Color {
    double r = 1, g = 1, b = 1, a = 1;  // each 0 to 1
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };
enum class Kind { Group, Rect, Image, Text, Sprite };

class Object;

struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    double x = 0, y = 0;            // content coordinates
    double xStart = 0, yStart = 0;  // where this touch began
    Object* target = nullptr;       // the object whose listener is being called
};

struct TapEvent {
    double x = 0, y = 0;
    Object* target = nullptr;
};

class Object : public std::enable_shared_from_this<Object> {
public:
    // A listener returns true to stop the touch or tap going to the objects beneath.
    using TouchListener = std::function<bool(const TouchEvent&)>;
    using TapListener = std::function<bool(const TapEvent&)>;

    virtual ~Object() = default;
    virtual Kind kind() const = 0;

    std::string name;
    double x = 0, y = 0;
    double anchorX = 0.5, anchorY = 0.5;
    double xScale = 1, yScale = 1;
    double alpha = 1;
    bool isVisible = true;
    // Lets an invisible or fully transparent object still receive touches.
    bool isHitTestable = false;

    void addTouchListener(TouchListener listener) { touchListeners_.push_back(std::move(listener)); }
    void addTapListener(TapListener listener) { tapListeners_.push_back(std::move(listener)); }
    void clearListeners();
    bool hasTouchListeners() const { return !touchListeners_.empty(); }
    bool hasTapListeners() const { return !tapListeners_.empty(); }

    // The object's own box in its local coordinates, before its scale. Groups return the
    // union of their children's boxes.
    virtual Bounds localBounds() const = 0;
    // The box as it appears in content coordinates, with every ancestor's move, scale and
    // clip; empty when a clip hides it all.
    Bounds contentBounds() const;
    Point localToContent(Point local) const;
    Point contentToLocal(Point content) const;

    Group* parent() const { return parent_; }
    // Takes the object out of its group; the group's reference is dropped, so the object
    // dies unless someone else still holds a strong pointer.
    void removeSelf();
    bool isInTree() const { return parent_ != nullptr; }
    // Drawn last (on top) or first (underneath) among its siblings.
    void toFront();
    void toBack();
    // Visible and inside visible ancestors.
    bool isShown() const;

    // Called by the stage's dispatch; each sets the event's target to this object, calls the
    // listeners in the order added, and returns true when one of them stopped the event.
    // Listeners may add or clear listeners meanwhile; those changes apply to the next event.
    bool deliverTouch(TouchEvent event);
    bool deliverTap(TapEvent event);

private:
    friend class Group;
    Group* parent_ = nullptr;
    std::vector<TouchListener> touchListeners_;
    std::vector<TapListener> tapListeners_;
};

template <class T>
using Handle = std::weak_ptr<T>;

}  // namespace pacelink::display
