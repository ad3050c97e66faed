#pragma once
// The widget toolkit: makes widgets from display objects, keeps them by name, and holds
// the themes, the touch feedback and the allowed orientations.
//
// Ownership: the toolkit owns every widget it makes and hands out weak handles; `close`
// and `destroy` end a widget's life, after which every handle to it has expired. Making a
// widget under a name that is in use destroys the older widget first, so a screen built
// again replaces its widgets. The stage, scheduler and log outlive the toolkit, and the
// toolkit outlives its widgets.
//
// Thread: the event thread only. Widget actions run synchronously inside touch dispatch
// (and so inside the stage's error guard) or inside the call that set a value.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/display/Stage.h"
#include "engine/display/Tween.h"
#include "engine/ports/Log.h"
#include "engine/ports/Scheduler.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CalendarPicker.h"
#include "engine/widgets/ConfirmBox.h"
#include "engine/widgets/DragButton.h"
#include "engine/widgets/Ripples.h"
#include "engine/widgets/ScrollList.h"
#include "engine/widgets/SegmentSwitch.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Theme.h"
#include "engine/widgets/TickBox.h"
#include "engine/widgets/Widget.h"
#include "engine/widgets/Window.h"

namespace pacelink::widgets {

enum class Orientation { LandscapeRight, LandscapeLeft, Portrait, PortraitUpsideDown };

class Toolkit {
public:
    Toolkit(display::Stage& stage, ports::Scheduler& scheduler, ports::Log& log, ThemeSet themes);
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

    // Themes. An unknown name is logged once and gives the built-in look.
    void setDefaultTheme(const std::string& name);
    const std::string& defaultTheme() const { return defaultTheme_; }
    Theme theme(const std::string& name) const;

    // Widgets placed in a caller's group.
    std::weak_ptr<Button> newButton(display::Group& parent, ButtonOptions options);
    std::weak_ptr<Slider> newSlider(display::Group& parent, SliderOptions options);
    std::weak_ptr<DragButton> newDragButton(display::Group& parent, DragButtonOptions options);
    std::weak_ptr<SegmentSwitch> newSegmentSwitch(display::Group& parent, SegmentSwitchOptions options);
    std::weak_ptr<TickBox> newTickBox(display::Group& parent, TickBoxOptions options);
    std::weak_ptr<CalendarPicker> newCalendarPicker(display::Group& parent, CalendarPickerOptions options);
    std::weak_ptr<ScrollList> newScrollList(display::Group& parent, ScrollListOptions options);
    // Widgets placed in the stage's overlay, above every scene.
    std::weak_ptr<ConfirmBox> newConfirmBox(ConfirmBoxOptions options);
    std::weak_ptr<Window> newWindow(WindowOptions options);

    std::weak_ptr<Widget> find(const std::string& name) const;
    template <class T>
    std::weak_ptr<T> find(const std::string& name) const {
        return std::dynamic_pointer_cast<T>(find(name).lock());
    }
    // The scrolling list whose rows hold an object of that name, shown or not; nothing
    // when no list does.
    std::weak_ptr<ScrollList> scrollListHolding(const std::string& objectName) const;
    // Closes the confirm box or window of that name; false when there is none.
    bool close(const std::string& name);
    // Destroys the widget of that name, of any kind; false when there is none.
    bool destroy(const std::string& name);
    // Ends this very widget's life, unless another has taken its name since.
    void closeWidget(const Widget& widget);
    std::vector<std::string> names() const;

    // The scripted user: moves the named slider or drag button to `value` and lets go.
    // False when no such widget exists.
    bool slideTo(const std::string& name, double value);

    void setTouchFeedback(TouchFeedback mode);
    TouchFeedback touchFeedback() const { return ripples_->mode(); }
    void setAllowedOrientations(std::vector<Orientation> orientations);
    const std::vector<Orientation>& allowedOrientations() const { return orientations_; }

    display::Stage& stage() { return stage_; }
    ports::Scheduler& scheduler() { return scheduler_; }
    ports::Log& log() { return log_; }

private:
    template <class T, class Options>
    std::weak_ptr<T> adopt(display::Group& parent, Options options);
    std::string uniqueName(const std::string& name);

    display::Stage& stage_;
    ports::Scheduler& scheduler_;
    ports::Log& log_;
    ThemeSet themes_;
    std::string defaultTheme_ = kDefaultThemeName;
    mutable std::set<std::string> reportedThemes_;
    display::Tweens tweens_;
    std::shared_ptr<Ripples> ripples_;
    std::vector<Orientation> orientations_{Orientation::LandscapeRight, Orientation::LandscapeLeft};
    std::map<std::string, std::shared_ptr<Widget>> widgets_;
    std::uint64_t unnamed_ = 0;
};

}  // namespace pacelink::widgets
