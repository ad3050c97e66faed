/*
 * Carries a widget through its life: construction makes an empty named group, build fills, styles
 * and inserts it, and detach removes it again. The theme is held by name and looked up through the
 * toolkit on each call, so no copy of its colours is kept here.
 */
#include "engine/widgets/Widget.h"

#include "engine/widgets/Toolkit.h"

namespace pacelink::widgets {

// An empty theme becomes the default's name now, so a later change of the default leaves this
// widget as it is.
Widget::Widget(Toolkit& toolkit, std::string name, std::string theme)
    : toolkit_(toolkit),
      view_(std::make_shared<display::Group>()),
      name_(std::move(name)),
      theme_(theme.empty() ? toolkit.defaultTheme() : std::move(theme)) {
    view_->name = name_ + "_GROUP";
}

void Widget::setPosition(double x, double y) {
    view_->x = x;
    view_->y = y;
}

void Widget::show() {
    view_->isVisible = true;
}

void Widget::hide() {
    view_->isVisible = false;
}

void Widget::build(display::Group& parent) {
    // restyle colours the shapes that buildView makes, so it comes second; the finished group
    // enters the tree last.
    buildView();
    restyle();
    parent.insert(view_);
}

void Widget::detach() {
    open_ = false;
    // The group may already be out of the tree, as on a second call.
    if (view_->isInTree()) view_->removeSelf();
}

void Widget::changeTheme(const std::string& theme) {
    theme_ = theme.empty() ? toolkit_.defaultTheme() : theme;
    restyle();
}

void Widget::stylePanel(display::Rect& panel, const Theme& look, display::Color fill, display::Color stroke,
                        double cornerRadius) {
    panel.fill = fill;
    panel.stroke = stroke;
    panel.strokeWidth = look.strokeWidth;
    panel.cornerRadius = cornerRadius;
}

Theme Widget::theme() const {
    return toolkit_.theme(theme_);
}

void Widget::swallowTouches(display::Object& object) {
    object.addTouchListener([](const display::TouchEvent&) { return true; });
    swallowTaps(object);
}

void Widget::swallowTaps(display::Object& object) {
    object.addTapListener([](const display::TapEvent&) { return true; });
}

std::shared_ptr<display::Rect> Widget::makeModalBackdrop() {
    // Applies to each direction: content 480 wide gives a layer 1440 wide.
    constexpr double kBackdropScale = 3;
    const display::Stage& stage = toolkit_.stage();
    auto backdrop = view_->make<display::Rect>(stage.contentWidth() * kBackdropScale,
                                               stage.contentHeight() * kBackdropScale);
    backdrop->name = name() + "_BACKDROP";
    backdrop->fill = {0, 0, 0, 0};
    backdrop->alpha = 0;
    backdrop->isHitTestable = true;
    swallowTouches(*backdrop);
    return backdrop;
}

}  // namespace pacelink::widgets
