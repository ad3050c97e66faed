/*
 * Keeps a registry from name to widget and is where widgets are made and ended. Every call that
 * makes one goes through adopt, which settles the name, destroys an older widget under it, then
 * constructs, builds and registers the new one. Later calls look a widget up by name and cast it
 * to the kind they need. Themes are resolved here too, with an empty name standing for the
 * default.
 */
#include "engine/widgets/Toolkit.h"

namespace pacelink::widgets {

// ripples_ is built from tweens_, so tweens_ must stay declared before it in the class.
Toolkit::Toolkit(display::Stage& stage, ports::Scheduler& scheduler, ports::Log& log, ThemeSet themes)
    : stage_(stage),
      scheduler_(scheduler),
      log_(log),
      themes_(std::move(themes)),
      tweens_(scheduler),
      ripples_(std::make_shared<Ripples>(stage, tweens_)) {}

void Toolkit::setDefaultTheme(const std::string& name) {
    if (!themes_.contains(name)) theme(name);  // reports the unknown name
    defaultTheme_ = name;
}

Theme Toolkit::theme(const std::string& name) const {
    const std::string& wanted = name.empty() ? defaultTheme_ : name;
    // insert reports true only the first time a name goes in, so restyles that ask again do not
    // repeat the message.
    if (!themes_.contains(wanted) && reportedThemes_.insert(wanted).second) {
        log_.write("Theme " + wanted + " is not loaded; the built-in look is used");
    }
    return themes_.get(wanted);
}

std::string Toolkit::uniqueName(const std::string& name) {
    if (!name.empty()) return name;
    // The counter rises before use and is not reset: WIDGET_1, then WIDGET_2, even if the first
    // has been destroyed.
    return "WIDGET_" + std::to_string(++unnamed_);
}

template <class T, class Options>
std::weak_ptr<T> Toolkit::adopt(display::Group& parent, Options options) {
    options.name = uniqueName(options.name);
    destroy(options.name);
    auto widget = std::make_shared<T>(*this, std::move(options));
    // This cannot move into the constructor: weakSelf needs the shared_ptr from make_shared to
    // exist, and buildView is virtual.
    widget->build(parent);
    widgets_[widget->name()] = widget;
    ripples_->toFront();
    return widget;
}

std::weak_ptr<Button> Toolkit::newButton(display::Group& parent, ButtonOptions options) {
    return adopt<Button>(parent, std::move(options));
}

std::weak_ptr<Slider> Toolkit::newSlider(display::Group& parent, SliderOptions options) {
    return adopt<Slider>(parent, std::move(options));
}

std::weak_ptr<DragButton> Toolkit::newDragButton(display::Group& parent, DragButtonOptions options) {
    return adopt<DragButton>(parent, std::move(options));
}

std::weak_ptr<SegmentSwitch> Toolkit::newSegmentSwitch(display::Group& parent, SegmentSwitchOptions options) {
    return adopt<SegmentSwitch>(parent, std::move(options));
}

std::weak_ptr<TickBox> Toolkit::newTickBox(display::Group& parent, TickBoxOptions options) {
    return adopt<TickBox>(parent, std::move(options));
}

std::weak_ptr<CalendarPicker> Toolkit::newCalendarPicker(display::Group& parent,
                                                         CalendarPickerOptions options) {
    return adopt<CalendarPicker>(parent, std::move(options));
}

std::weak_ptr<ScrollList> Toolkit::newScrollList(display::Group& parent, ScrollListOptions options) {
    return adopt<ScrollList>(parent, std::move(options));
}

std::weak_ptr<ConfirmBox> Toolkit::newConfirmBox(ConfirmBoxOptions options) {
    return adopt<ConfirmBox>(stage_.overlayLayer(), std::move(options));
}

std::weak_ptr<Window> Toolkit::newWindow(WindowOptions options) {
    return adopt<Window>(stage_.overlayLayer(), std::move(options));
}

std::weak_ptr<Widget> Toolkit::find(const std::string& name) const {
    auto found = widgets_.find(name);
    if (found == widgets_.end()) return {};
    return found->second;
}

std::weak_ptr<ScrollList> Toolkit::scrollListHolding(const std::string& objectName) const {
    // The map is walked in name order, so the first open list by name wins when several hold the
    // object.
    for (const auto& [name, widget] : widgets_) {
        const auto list = std::dynamic_pointer_cast<ScrollList>(widget);
        if (list && list->isOpen() && list->findInRows(objectName)) return list;
    }
    return {};
}

bool Toolkit::close(const std::string& name) {
    auto widget = find(name).lock();
    // An unknown name gives a null pointer, for which both casts are null, so it is refused just
    // like a widget of another kind.
    if (!dynamic_cast<ConfirmBox*>(widget.get()) && !dynamic_cast<Window*>(widget.get())) return false;
    return destroy(name);
}

bool Toolkit::destroy(const std::string& name) {
    auto found = widgets_.find(name);
    if (found == widgets_.end()) return false;
    // The widget may be running one of its own actions; it lives until that returns.
    std::shared_ptr<Widget> widget = std::move(found->second);
    // Erased before detach, so a lookup by name no longer finds a widget that is being taken down;
    // the local pointer keeps it alive meanwhile.
    widgets_.erase(found);
    widget->detach();
    return true;
}

void Toolkit::closeWidget(const Widget& widget) {
    auto found = widgets_.find(widget.name());
    // Compares identity as well as name: when a new "MENU" has replaced an old one, a late call
    // for the old one leaves the new one alone.
    if (found != widgets_.end() && found->second.get() == &widget) destroy(widget.name());
}

std::vector<std::string> Toolkit::names() const {
    std::vector<std::string> result;
    for (const auto& [name, widget] : widgets_) result.push_back(name);
    return result;
}

bool Toolkit::slideTo(const std::string& name, double value) {
    auto widget = find(name).lock();
    if (auto slider = std::dynamic_pointer_cast<Slider>(widget)) {
        slider->slideTo(value);
        return true;
    }
    if (auto dragButton = std::dynamic_pointer_cast<DragButton>(widget)) {
        dragButton->slideTo(value);
        return true;
    }
    return false;
}

void Toolkit::setTouchFeedback(TouchFeedback mode) {
    ripples_->setMode(mode);
}

void Toolkit::setAllowedOrientations(std::vector<Orientation> orientations) {
    orientations_ = std::move(orientations);
}

}  // namespace pacelink::widgets
