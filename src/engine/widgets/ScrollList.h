#pragma once
// A vertical list of rows in a fixed viewport. Each row is a group "<NAME>_ROW_<i>" (i from
// 0, top to bottom) whose origin is the row's top-left corner; the caller fills it with
// display objects. The list clips to its viewport, so a row cut by an edge shows and takes
// touches only inside it; rows wholly outside are hidden as well, so that neither drawing
// nor hit testing walks them.
//
// Touches: a transparent layer "<NAME>" over the viewport takes every touch that begins in
// it. It hands the touch on to the row objects beneath (a tick box or a delete icon in a
// row works as usual) and keeps the rest of the touch for itself. Once the finger has moved
// more than a few units up or down, the row object's touch is cancelled and the list
// scrolls with the finger, clamped to its content. Taps go to the row objects beneath in
// the same way. A touch that ends without scrolling, on a row whose objects under the
// finger listen neither to that touch nor to taps, runs `onRowTap(index)`. Nothing beneath
// the list hears a touch or a tap in its viewport.
//
// The scroll bar, when asked for, shows while the list scrolls and hides itself shortly
// after, on the scheduler.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/Shapes.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/Scheduler.h"
#include "engine/widgets/Widget.h"

namespace pacelink::widgets {

enum class ScrollBar { None, WhileScrolling };

struct ScrollListOptions {
    std::string name;
    double x = 0, y = 0;  // the centre of the viewport, in the parent's coordinates
    double width = 400, height = 240;
    double rowHeight = 40;
    ScrollBar scrollBar = ScrollBar::None;
    std::string theme;  // empty: the toolkit's default theme
    std::function<void(std::size_t)> onRowTap;
};

class ScrollList : public Widget {
public:
    static constexpr double kScrollSlop = 10;
    static constexpr std::int64_t kScrollBarLingerMs = 600;

    ScrollList(Toolkit& toolkit, ScrollListOptions options);

    // Appends a row holding `content`, and returns its index.
    std::size_t addRow(std::shared_ptr<display::Object> content);
    // An empty row group to fill, appended at the bottom.
    std::shared_ptr<display::Group> addRow();
    std::shared_ptr<display::Group> row(std::size_t index) const;
    std::size_t rowCount() const { return rows_.size(); }
    void clear();

    // How far the content is scrolled up, from 0 (top) to `maxOffset()`.
    double offset() const { return offset_; }
    double maxOffset() const;
    void scrollTo(double offset);
    void scrollToTop() { scrollTo(0); }
    bool isScrolling() const { return scrolling_; }
    bool isScrollBarShown() const { return scrollBar_ && scrollBar_->isVisible; }
    // The index of the row under a point in content coordinates, or rowCount() for none.
    std::size_t rowAt(double x, double y) const;
    // The object of that name inside a row, shown or scrolled out of sight; nothing when no
    // row holds one.
    std::shared_ptr<display::Object> findInRows(const std::string& name) const;
    // The offset, clamped to the content, at which `object` lies wholly inside the
    // viewport, reached from the current one by the shortest scroll. An object taller than
    // the viewport gets its top edge at the viewport's top.
    double offsetShowing(const display::Object& object) const;
    // The viewport in content coordinates.
    display::Bounds viewport() const;

    std::function<void(std::size_t)> onRowTap;

protected:
    void buildView() override;
    void restyle() override;

private:
    bool touched(const display::TouchEvent& event);
    void tapped(const display::TapEvent& event);
    // Hands one phase of the current touch to the row object that took its beginning.
    void forward(display::TouchPhase phase, const display::TouchEvent& event);
    // The row objects under a point, beneath the touch layer, topmost first.
    std::vector<std::shared_ptr<display::Object>> rowObjectsAt(double x, double y) const;
    void findRowTarget(const display::TouchEvent& event);
    void place();
    void showScrollBar();

    ScrollListOptions options_;
    double offset_ = 0;
    double startOffset_ = 0;
    bool tracking_ = false;
    bool scrolling_ = false;
    bool tapTaken_ = false;  // a row object under the finger listens for taps itself
    std::weak_ptr<display::Object> rowTarget_;
    ports::Scheduler::TimerId scrollBarTimer_ = 0;
    std::shared_ptr<display::Rect> background_;
    std::shared_ptr<display::Group> content_;
    std::shared_ptr<display::Rect> scrollBar_;
    std::shared_ptr<display::Rect> catcher_;
    std::vector<std::shared_ptr<display::Group>> rows_;
    // Last, so that the scroll bar's timer ends before the list it would hide.
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::widgets
