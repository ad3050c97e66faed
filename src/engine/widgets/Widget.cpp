#include "engine/widgets/Widget.h"

#include "engine/widgets/Toolkit.h"

namespace pacelink::widgets {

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
    buildView();
    restyle();
    parent.insert(view_);
}

void Widget::detach() {
    open_ = false;
    if (view_->isInTree()) view_->removeSelf();
}

void Widget::changeTheme(const std::string& theme) {
    theme_ = theme.empty() ? toolkit_.defaultTheme() : theme;
    restyle();
}

Theme Widget::theme() const {
    return toolkit_.theme(theme_);
}

}  // namespace pacelink::widgets
