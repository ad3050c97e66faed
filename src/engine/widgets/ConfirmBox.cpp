/*
 * Builds a modal panel whose height follows from its wrapped texts, with a row of equally wide
 * buttons at the bottom. The buttons are widgets of their own inside the box's view; each reports
 * its number to `pressed`, which runs `onButton` and then closes the box if the options say so.
 * Positions are relative to the box's centre.
 */
#include "engine/widgets/ConfirmBox.h"

#include <algorithm>

#include "engine/widgets/Button.h"
#include "engine/widgets/Toolkit.h"

namespace pacelink::widgets {
namespace {
constexpr double kPadding = 16;
constexpr double kGap = 12;
constexpr double kButtonHeight = 40;
}  // namespace

ConfirmBox::ConfirmBox(Toolkit& toolkit, ConfirmBoxOptions options)
    : Widget(toolkit, options.name, options.theme),
      onButton(std::move(options.onButton)),
      options_(std::move(options)) {}

void ConfirmBox::buildView() {
    Theme look = theme();
    display::Stage& stage = toolkit_.stage();
    setPosition(stage.contentWidth() / 2, stage.contentHeight() / 2);

    backdrop_ = makeModalBackdrop();

    double width = options_.width;
    double inner = width - 2 * kPadding;
    // The height stays 0 until the texts have been measured.
    panel_ = view_->make<display::Rect>(width, 0);
    panel_->name = name();
    swallowTouches(*panel_);

    title_ = view_->make<display::Text>(options_.title, look.font, look.fontSize * 1.15);
    title_->name = name() + "_TITLE";
    // Set before the text is measured below, as wrapping decides its height.
    title_->wrapWidth = inner;
    caption_ = view_->make<display::Text>(options_.caption, look.font, look.fontSize);
    caption_->name = name() + "_CAPTION";
    caption_->wrapWidth = inner;

    // An empty text takes no height, but the gaps stay: with both empty the panel is 16 + 12 + 12
    // + 40 + 16 = 96 high.
    double titleHeight = options_.title.empty() ? 0 : title_->localBounds().height();
    double captionHeight = options_.caption.empty() ? 0 : caption_->localBounds().height();
    double height = kPadding + titleHeight + kGap + captionHeight + kGap + kButtonHeight + kPadding;
    panel_->height = height;

    double top = -height / 2;
    title_->y = top + kPadding + titleHeight / 2;
    caption_->y = top + kPadding + titleHeight + kGap + captionHeight / 2;

    // Counted as at least one, so a box without buttons does not divide by zero. Two buttons in a
    // width of 300 get (300 - 48) / 2 = 126 each, with centres at -71 and 71.
    auto count = static_cast<double>(std::max<std::size_t>(options_.buttons.size(), 1));
    double buttonWidth = (width - kPadding * (count + 1)) / count;
    double buttonY = height / 2 - kPadding - kButtonHeight / 2;
    // The box owns its buttons, so a strong pointer in their actions would form a cycle and keep
    // both alive.
    auto weak = weakSelf<ConfirmBox>();
    for (std::size_t i = 0; i < options_.buttons.size(); ++i) {
        int number = static_cast<int>(i) + 1;
        ButtonOptions button;
        button.name = name() + "_BTN" + std::to_string(number);
        button.label = options_.buttons[i];
        button.theme = themeName();
        button.width = buttonWidth;
        button.height = kButtonHeight;
        button.x =
            -width / 2 + kPadding + buttonWidth / 2 + static_cast<double>(i) * (buttonWidth + kPadding);
        button.y = buttonY;
        button.onRelease = [weak, number] {
            if (auto self = weak.lock()) self->pressed(number);
        };
        auto made = std::make_shared<Button>(toolkit_, std::move(button));
        made->build(*view_);
        buttons_.push_back(std::move(made));
    }
}

void ConfirmBox::restyle() {
    if (!panel_) return;
    Theme look = theme();
    // Only the box's own parts are styled here; the buttons take their look from the theme name
    // given to them in `buildView`.
    stylePanel(*panel_, look, look.boxFill, look.boxStroke, look.cornerRadius);
    title_->color = look.boxTitle;
    caption_->color = look.boxText;
}

std::weak_ptr<Button> ConfirmBox::button(int number) const {
    // Zero, negative and too large numbers give an empty pointer.
    if (number < 1 || static_cast<std::size_t>(number) > buttons_.size()) return {};
    return buttons_[static_cast<std::size_t>(number) - 1];
}

void ConfirmBox::pressed(int number) {
    // Holding a strong pointer keeps the box alive while its own action closes it.
    auto self = shared_from_this();
    if (auto action = onButton) action(number);
    // Runs after the action and names this very object, not its name, so a box of the same name
    // opened by the action is not the one closed.
    if (options_.close == ButtonClose::Close) toolkit_.closeWidget(*this);
}

}  // namespace pacelink::widgets
