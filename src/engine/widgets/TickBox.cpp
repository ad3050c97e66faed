/*
 * Draws a square, a smaller mark inside it and a label, and flips a boolean when a press on the
 * square or the label is released. Both get their own press handler with the same action, which
 * goes through setChecked. That stores the state, has restyle show or hide the mark, and then runs
 * the caller's action.
 */
#include "engine/widgets/TickBox.h"

#include "engine/widgets/Press.h"
#include "engine/widgets/Toolkit.h"

namespace pacelink::widgets {
namespace {
constexpr double kMarkInset = 0.55;  // the tick's share of the box
constexpr double kLabelGap = 8;
}  // namespace

// onChange is declared before options_, so it is moved out before the rest of the options are
// moved as a whole.
TickBox::TickBox(Toolkit& toolkit, TickBoxOptions options)
    : Widget(toolkit, options.name, options.theme),
      onChange(std::move(options.onChange)),
      options_(std::move(options)),
      checked_(options_.checked) {}

void TickBox::buildView() {
    Theme look = theme();
    setPosition(options_.x, options_.y);
    box_ = view_->make<display::Rect>(options_.size, options_.size);
    box_->name = name();
    mark_ = view_->make<display::Rect>(options_.size * kMarkInset, options_.size * kMarkInset);
    mark_->name = name() + "_MARK";
    label_ = view_->make<display::Text>(options_.label, look.font, look.fontSize);
    label_->name = name() + "_LABEL";
    label_->anchorX = 0;
    label_->align = display::TextAlign::Left;
    label_->x = options_.size / 2 + kLabelGap;
    label_->isVisible = !options_.label.empty();

    auto weak = weakSelf<TickBox>();
    auto makeActions = [weak] {
        PressActions actions;
        actions.onRelease = [weak] {
            auto self = weak.lock();
            if (!self) return;
            self->setChecked(!self->checked_, Notify::Yes);
        };
        return actions;
    };
    attachPress(toolkit_.stage(), box_, makeActions());
    attachPress(toolkit_.stage(), label_, makeActions());
}

void TickBox::restyle() {
    // There is nothing to style until buildView has made the shapes.
    if (!box_) return;
    Theme look = theme();
    stylePanel(*box_, look, look.boxFill, look.buttonStroke, look.cornerRadius / 3);
    mark_->fill = look.buttonFill;
    mark_->isVisible = checked_;
    label_->color = look.windowText;
}

void TickBox::setChecked(bool checked, Notify notify) {
    checked_ = checked;
    restyle();
    if (notify == Notify::Yes) {
        // The action may destroy this widget or assign a new onChange; the strong pointer and the
        // copied function keep both alive until the call returns.
        auto keep = shared_from_this();
        if (auto action = onChange) action(checked_);
    }
}

}  // namespace pacelink::widgets
