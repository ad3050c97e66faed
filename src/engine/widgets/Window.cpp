/*
 * Builds a window from its options in two steps: buildView makes the panel, the optional title and
 * the group for the caller's objects, and restyle gives the panel and the title their colours.
 * What insert and addText receive goes into that group, so both need buildView to have run first.
 */
#include "engine/widgets/Window.h"

#include "engine/widgets/Toolkit.h"

namespace pacelink::widgets {
namespace {
constexpr double kTitleMargin = 12;
}  // namespace

// The base class is initialised before options_, so it reads the name and the theme before the
// move can empty them.
Window::Window(Toolkit& toolkit, WindowOptions options)
    : Widget(toolkit, options.name, options.theme), options_(std::move(options)) {}

void Window::buildView() {
    Theme look = theme();
    display::Stage& stage = toolkit_.stage();
    // Each axis is centred by itself: x = -1 with y = 50 centres the window only sideways.
    setPosition(options_.x < 0 ? stage.contentWidth() / 2 : options_.x,
                options_.y < 0 ? stage.contentHeight() / 2 : options_.y);

    if (options_.modality == Modality::Modal) {
        backdrop_ = makeModalBackdrop();
    }
    panel_ = view_->make<display::Rect>(options_.width, options_.height);
    panel_->name = name();
    swallowTouches(*panel_);
    if (!options_.title.empty()) {
        title_ = view_->make<display::Text>(options_.title, look.font, look.fontSize * 1.15);
        title_->name = name() + "_TITLE";
        title_->anchorY = 0;
        // Measured from the window's centre: a height of 200 puts the title at -100 + 12 = -88.
        title_->y = -options_.height / 2 + kTitleMargin;
    }
    content_ = view_->make<display::Group>();
    content_->name = name() + "_CONTENT";
}

void Window::restyle() {
    if (!panel_) return;
    Theme look = theme();
    stylePanel(*panel_, look, look.windowFill, look.windowStroke, look.cornerRadius);
    if (title_) title_->color = look.windowTitle;
}

void Window::insert(std::shared_ptr<display::Object> object) {
    content_->insert(std::move(object));
}

std::shared_ptr<display::Text> Window::addText(const std::string& text, double x, double y) {
    Theme look = theme();
    auto made = content_->make<display::Text>(text, look.font, look.fontSize);
    made->color = look.windowText;
    made->x = x;
    made->y = y;
    return made;
}

}  // namespace pacelink::widgets
