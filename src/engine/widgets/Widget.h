#pragma once
// The base of every toolkit widget. A widget is a named group of display objects placed
// in a parent group that the caller gives (a scene's view) or in the stage's overlay.
//
// Ownership: the toolkit holds the only lasting strong pointer of each widget, in its
// registry by name, and hands out weak handles. The widget's display listeners capture
// weak handles as well, so once the toolkit destroys a widget every late timer, touch or
// caller finds an expired handle and does nothing. Destroying takes the widget's group
// out of the tree. A widget must not outlive its toolkit.
//
// Thread: everything runs on the event thread. Actions given to widgets are called
// synchronously from touch dispatch or from the code that set a value.

#include <memory>
#include <string>

#include "engine/display/Group.h"
#include "engine/display/Shapes.h"
#include "engine/widgets/Theme.h"

namespace pacelink::widgets {

class Toolkit;

class Widget : public std::enable_shared_from_this<Widget> {
public:
    // `theme` empty means the toolkit's default theme at the time of building.
    Widget(Toolkit& toolkit, std::string name, std::string theme);
    virtual ~Widget() = default;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    const std::string& name() const { return name_; }
    const std::string& themeName() const { return theme_; }
    const std::shared_ptr<display::Group>& view() const { return view_; }

    void setPosition(double x, double y);
    void show();
    void hide();
    bool isShown() const { return view_->isVisible; }
    // False once the toolkit has closed or destroyed the widget.
    bool isOpen() const { return open_; }

    // Builds the display objects and puts them into `parent`. Called once by the toolkit,
    // after construction, when weak handles to the widget can be made.
    void build(display::Group& parent);
    // Takes the display out of the tree and marks the widget closed.
    void detach();

protected:
    virtual void buildView() = 0;
    // Re-applies the theme's colours after a change of theme or state.
    virtual void restyle() {}

    void changeTheme(const std::string& theme);
    Theme theme() const;
    // Gives a widget's panel the colours and corner radius its kind takes from the theme,
    // and the theme's line width, as every restyle of a panel does.
    static void stylePanel(display::Rect& panel, const Theme& look, display::Color fill,
                           display::Color stroke, double cornerRadius);

    // Makes `object` the end of the line for touches and taps: nothing beneath it hears them.
    static void swallowTouches(display::Object& object);
    static void swallowTaps(display::Object& object);
    // A clear layer under the widget, reaching past the content area into the letterbox
    // bands, that swallows every touch and tap outside the widget: what makes it modal.
    std::shared_ptr<display::Rect> makeModalBackdrop();

    template <class Self>
    std::weak_ptr<Self> weakSelf() {
        return std::static_pointer_cast<Self>(shared_from_this());
    }

    Toolkit& toolkit_;
    std::shared_ptr<display::Group> view_;

private:
    std::string name_;
    std::string theme_;
    bool open_ = true;
};

}  // namespace pacelink::widgets
