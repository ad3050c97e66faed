#pragma once
// The stage is the root of the display tree and the door for input. It holds two layers:
// the scenes underneath and the overlay on top (modal boxes, windows, touch feedback).
//
// Touch dispatch: a touch that began goes to the objects under the finger, topmost first,
// each shown object with listeners in turn, until a listener returns true. An object that
// takes the focus receives the rest of that touch directly, wherever the finger moves,
// until the touch ends or is cancelled. A touch that ends close to where it began is also a
// tap, dispatched the same way to tap listeners. Every delivery runs through the error
// guard.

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
};

class Stage {
public:
    Stage(ports::ErrorGuard& guard, double contentWidth, double contentHeight);

    Group& root() { return *root_; }
    Group& sceneLayer() { return *sceneLayer_; }
    Group& overlayLayer() { return *overlayLayer_; }
    const std::shared_ptr<Group>& sceneLayerPtr() const { return sceneLayer_; }
    const std::shared_ptr<Group>& overlayLayerPtr() const { return overlayLayer_; }
    double contentWidth() const { return width_; }
    double contentHeight() const { return height_; }

    void touch(TouchPhase phase, double x, double y);
    // Gives the rest of the current touch to `object`; nothing clears it.
    void setFocus(const std::shared_ptr<Object>& object);
    void clearFocus();

    // The shown objects under a point, topmost first.
    std::vector<Object*> hitTest(double x, double y) const;
    // The topmost shown object with this name, or with this text for a Text; nothing when
    // none is shown.
    Object* findByName(const std::string& name) const;
    Object* findByText(const std::string& text) const;

    // Every shown text, in drawing order.
    std::vector<DescribedText> describeTexts() const;

private:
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
