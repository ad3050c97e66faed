#pragma once
// The stage is the root of the display tree and the door for input. It holds two layers:
// the scenes underneath and the overlay on top (modal boxes, windows, touch feedback).
//
// Hit testing walks the tree topmost first: children in reverse drawing order, depth first.
// An object takes part when it is visible with an alpha above 0, or is hit-testable; a
// group that does not take part hides its whole subtree. A leaf is hit when its content
// box holds the point. A group is never hit by itself but follows its hit descendants,
// before anything drawn beneath it, so a button group hears a touch on its label before
// the background does. Each object appears at most once.
//
// Touch dispatch: a touch goes to the hit objects, topmost first, each with its touch
// listeners in turn, until a listener returns true. An object that takes the focus
// receives the rest of that touch directly, wherever the finger moves, until the touch
// ends or is cancelled. A touch that ends within `kTapSlop` of where it began is also a
// tap, dispatched the same way to the tap listeners of the objects that were under the
// finger when it lifted; it follows the "ended" touch, and skips objects that the touch
// listeners took out of the stage meanwhile. Every delivery to an object runs through the
// error guard; a listener that throws stops the event there. Listeners may remove any
// object, themselves included: the dispatch holds its own references.
//
// A clipping group (Group::clip) cuts hit testing, like drawing, to its clip: a point
// outside it reaches nothing inside the group.
//
// Inspection describes what the user sees, for the scripted driver and the tests: every
// shown text and every control, each with its box after clipping and its layer, the name
// of its outermost named group. A control is what a finger can use: an object that takes
// part in hit testing and listens for touches or taps, unless it spans the whole content
// area, as backgrounds and modal backdrops do. An item is covered when a rectangle drawn
// after it, at least half opaque, holds its whole box: such a backdrop puts whatever it
// hides out of the reader's way.
//
// Everything runs on the event thread.

#include <memory>
#include <string>
#include <vector>

#include "engine/display/Group.h"
#include "engine/ports/ErrorGuard.h"

namespace pacelink::display {

struct DescribedText {
    std::string name;
    std::string text;
    double x = 0, y = 0;  // content coordinates of the text's anchor
    Bounds bounds;        // content coordinates, after clipping
    std::string layer;
    bool isCovered = false;
};

struct DescribedControl {
    std::string name;
    Bounds bounds;
    std::string layer;
    bool isCovered = false;
};

struct ScreenDescription {
    std::vector<DescribedText> texts;        // in drawing order
    std::vector<DescribedControl> controls;  // in drawing order
};

class Stage {
public:
    static constexpr double kTapSlop = 10;  // content units between began and ended

    Stage(ports::ErrorGuard& guard, double contentWidth, double contentHeight);

    Group& root() { return *root_; }
    Group& sceneLayer() { return *sceneLayer_; }
    Group& overlayLayer() { return *overlayLayer_; }
    const std::shared_ptr<Group>& sceneLayerPtr() const { return sceneLayer_; }
    const std::shared_ptr<Group>& overlayLayerPtr() const { return overlayLayer_; }
    double contentWidth() const { return width_; }
    double contentHeight() const { return height_; }
    // The guard that every delivery runs through; the scene manager calls phases through it.
    ports::ErrorGuard& guard() const { return guard_; }

    void touch(TouchPhase phase, double x, double y);
    // Gives the rest of the current touch to `object`, until it ends or is cancelled; the
    // next touch that begins starts without a focus. Nothing (a null object) clears it.
    void setFocus(const std::shared_ptr<Object>& object);
    void clearFocus();

    // The objects under a point, topmost first, with the groups that hold them.
    std::vector<Object*> hitTest(double x, double y) const;
    // The topmost object with this name that a finger can reach (shown, or an invisible
    // touch area), and the topmost shown Text with this text; nothing when there is none.
    // Shown means what the user sees: visible, with an alpha above 0, inside shown groups.
    Object* findByName(const std::string& name) const;
    Object* findByText(const std::string& text) const;

    // Every shown text and every control, in drawing order.
    ScreenDescription describe() const;
    std::vector<DescribedText> describeTexts() const { return describe().texts; }

private:
    std::vector<std::shared_ptr<Object>> hits(double x, double y) const;
    bool isOnStage(const Object& object) const;
    // Delivers to each object still on the stage until one stops the event.
    template <class Deliver>
    void dispatch(const std::vector<std::shared_ptr<Object>>& objects, const Deliver& deliver);

    ports::ErrorGuard& guard_;
    double width_, height_;
    std::shared_ptr<Group> root_;
    std::shared_ptr<Group> sceneLayer_;
    std::shared_ptr<Group> overlayLayer_;
    std::weak_ptr<Object> focus_;
    bool touching_ = false;
    double xStart_ = 0, yStart_ = 0;
};

}  // namespace pacelink::display
