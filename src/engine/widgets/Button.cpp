/*
 * Builds a button from an optional shadow, a body and a label, and turns the press callbacks on
 * the body into state changes and user actions. The callbacks, `enable` and `disable` only set
 * flags and then call `restyle`, which works out the look from the theme and those flags.
 * `setLabel` and `label` reach straight into the label text, so they need `buildView` to have run.
 */
#include "engine/widgets/Button.h"

#include "engine/widgets/Press.h"
#include "engine/widgets/Toolkit.h"

namespace pacelink::widgets {
namespace {
constexpr double kShadowOffset = 3;
}

Button::Button(Toolkit& toolkit, ButtonOptions options)
    : Widget(toolkit, options.name, options.theme),
      onPress(std::move(options.onPress)),
      onRelease(std::move(options.onRelease)),
      options_(std::move(options)) {}

void Button::buildView() {
    Theme look = theme();
    setPosition(options_.x, options_.y);
    if (options_.shadow == Shadow::Drop) {
        shadow_ = view_->make<display::Rect>(options_.width, options_.height);
        shadow_->x = kShadowOffset;
        shadow_->y = kShadowOffset;
        shadow_->name = name() + "_SHADOW";
    }
    body_ = view_->make<display::Rect>(options_.width, options_.height);
    body_->name = name();
    label_ = view_->make<display::Text>(options_.label, look.font,
                                        options_.fontSize > 0 ? options_.fontSize : look.fontSize);
    label_->name = name() + "_LABEL";

    // Weak, so the callbacks attached to the body do not keep its own button alive; each locks
    // first and does nothing once the button is gone.
    auto weak = weakSelf<Button>();
    PressActions actions;
    actions.isEnabled = [weak] {
        auto self = weak.lock();
        return self && self->enabled_;
    };
    actions.onPress = [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->pressed_ = true;
        self->restyle();
        // The action is copied before the call, so it may assign a new `onPress` while it runs. It
        // already sees the pressed state.
        if (auto action = self->onPress) action();
    };
    actions.onTrack = [weak](Hover hover) {
        if (auto self = weak.lock()) {
            self->pressed_ = hover == Hover::Inside;
            self->restyle();
        }
    };
    actions.onLift = [weak] {
        if (auto self = weak.lock()) {
            self->pressed_ = false;
            self->restyle();
        }
    };
    actions.onRelease = [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto action = self->onRelease) action();
    };
    attachPress(toolkit_.stage(), body_, std::move(actions));
}

void Button::restyle() {
    if (!body_) return;
    Theme look = theme();
    // Disabled wins over pressed.
    body_->fill = !enabled_ ? look.buttonDisabled : pressed_ ? look.buttonPressed : look.buttonFill;
    body_->stroke = look.buttonStroke;
    body_->strokeWidth = look.strokeWidth;
    body_->cornerRadius = look.cornerRadius;
    label_->color = look.buttonLabel;
    label_->font = look.font;
    // A size given in the options survives a change of theme.
    if (options_.fontSize <= 0) label_->fontSize = look.fontSize;
    if (shadow_) {
        shadow_->fill = look.shadow;
        shadow_->cornerRadius = look.cornerRadius;
    }
}

void Button::setLabel(const std::string& label) {
    label_->text = label;
}

const std::string& Button::label() const {
    return label_->text;
}

void Button::enable() {
    enabled_ = true;
    restyle();
}

void Button::disable() {
    enabled_ = false;
    // Cleared so that a later `enable` starts from the normal fill, even if a finger was down.
    pressed_ = false;
    restyle();
}

}  // namespace pacelink::widgets
