/*
 * Scrolls rows by moving one content group inside a clipped view, while a clear catcher above them
 * receives the input. A touch goes first to the row objects under the finger, and the one that
 * accepts `Began` gets the later phases until the finger passes the slop; from then on the moves
 * change `offset_`. `place` turns `offset_` and the row count into positions, row visibility and
 * the scroll bar's shape, so it must run after either changes. The touch state is set at `Began`
 * and consumed at the end of the touch.
 */
#include "engine/widgets/ScrollList.h"

#include <algorithm>
#include <cmath>

#include "engine/widgets/Toolkit.h"

namespace pacelink::widgets {
namespace {
constexpr double kScrollBarWidth = 4;
constexpr double kMinScrollBarHeight = 20;
constexpr double kBackgroundAlpha = 0.35;

// Searches depth first in child order, so of several objects with the same name the first one met
// wins. The kind test is what makes the downcast to `Group` valid.
std::shared_ptr<display::Object> findNamed(const display::Group& group, const std::string& name) {
    for (const auto& child : group.children()) {
        if (child->name == name) return child;
        if (child->kind() != display::Kind::Group) continue;
        if (auto found = findNamed(static_cast<const display::Group&>(*child), name)) return found;
    }
    return nullptr;
}

// Follows the parent chain upwards; an object does not count as inside itself.
bool isInside(const display::Object& object, const display::Group& ancestor) {
    for (const display::Group* parent = object.parent(); parent; parent = parent->parent()) {
        if (parent == &ancestor) return true;
    }
    return false;
}
}  // namespace

ScrollList::ScrollList(Toolkit& toolkit, ScrollListOptions options)
    : Widget(toolkit, options.name, options.theme),
      onRowTap(std::move(options.onRowTap)),
      options_(std::move(options)),
      lifetime_(toolkit.scheduler()) {
    // Written as a negation so that NaN is replaced too, since every comparison with NaN is false.
    // `rowAt` divides by this height.
    if (!(options_.rowHeight > 0)) options_.rowHeight = 40;
}

void ScrollList::buildView() {
    setPosition(options_.x, options_.y);
    // A row that straddles an edge shows only its part inside the viewport.
    view_->clip = display::Bounds{-options_.width / 2, -options_.height / 2, options_.width / 2, options_.height / 2};
    background_ = view_->make<display::Rect>(options_.width, options_.height);
    background_->name = name() + "_BACKGROUND";
    content_ = view_->make<display::Group>();
    content_->name = name() + "_CONTENT";
    if (options_.scrollBar == ScrollBar::WhileScrolling) {
        scrollBar_ = view_->make<display::Rect>(kScrollBarWidth, kMinScrollBarHeight);
        scrollBar_->name = name() + "_SCROLLBAR";
        scrollBar_->anchorY = 0;
        scrollBar_->x = options_.width / 2 - kScrollBarWidth;
        scrollBar_->isVisible = false;
    }
    // Made after the content so that it lies above the rows; `rowObjectsAt` counts on meeting it
    // before them in the hit list.
    catcher_ = view_->make<display::Rect>(options_.width, options_.height);
    catcher_->name = name();
    catcher_->fill = {0, 0, 0, 0};
    catcher_->alpha = 0;
    catcher_->isHitTestable = true;
    auto weak = weakSelf<ScrollList>();
    catcher_->addTouchListener([weak](const display::TouchEvent& event) {
        auto self = weak.lock();
        return self && self->touched(event);
    });
    catcher_->addTapListener([weak](const display::TapEvent& event) {
        if (auto self = weak.lock()) self->tapped(event);
        return true;
    });
    place();
}

// Does nothing until `buildView` has made the background. The theme's own alpha is scaled, not
// replaced: 0.8 becomes 0.28.
void ScrollList::restyle() {
    if (!background_) return;
    Theme look = theme();
    background_->fill = look.windowFill;
    background_->fill.a *= kBackgroundAlpha;
    if (scrollBar_) {
        scrollBar_->fill = look.sliderTick;
        scrollBar_->cornerRadius = kScrollBarWidth / 2;
    }
}

std::shared_ptr<display::Group> ScrollList::addRow() {
    std::size_t index = rows_.size();
    auto row = content_->make<display::Group>();
    row->name = name() + "_ROW_" + std::to_string(index);
    // Fixed within the content group: with rows 40 high, row 3 stays at 120 while scrolling moves
    // the group as a whole.
    row->y = static_cast<double>(index) * options_.rowHeight;
    // A clear area as large as the row gives the row its full box, whatever it holds.
    auto area = row->make<display::Rect>(options_.width, options_.rowHeight);
    area->name = row->name + "_AREA";
    area->anchorX = 0;
    area->anchorY = 0;
    area->fill = {0, 0, 0, 0};
    rows_.push_back(row);
    place();
    return row;
}

std::size_t ScrollList::addRow(std::shared_ptr<display::Object> content) {
    auto row = addRow();
    row->insert(std::move(content));
    return rows_.size() - 1;
}

std::shared_ptr<display::Group> ScrollList::row(std::size_t index) const {
    return index < rows_.size() ? rows_[index] : nullptr;
}

void ScrollList::clear() {
    content_->removeAll();
    rows_.clear();
    // A touch still in progress must not go on to an object of a removed row.
    rowTarget_.reset();
    offset_ = 0;
    place();
}

// Ten rows of 40 in a viewport of 240 give 160; five rows fit, so the result is 0 and the list
// cannot scroll.
double ScrollList::maxOffset() const {
    return std::max(0.0, static_cast<double>(rows_.size()) * options_.rowHeight - options_.height);
}

void ScrollList::scrollTo(double offset) {
    // `std::clamp` would let NaN through, and it would then spread to every position.
    if (!std::isfinite(offset)) return;
    offset_ = std::clamp(offset, 0.0, maxOffset());
    place();
}

std::size_t ScrollList::rowAt(double x, double y) const {
    if (!catcher_->contentBounds().contains({x, y})) return rows_.size();
    // The content group has already been moved by the offset, so the local y counts from the top
    // of row 0. At offset 60, a point 30 below the viewport's top has local y 90, which is row 2
    // for rows of 40.
    display::Point local = content_->contentToLocal({x, y});
    // Must come before the cast: -0.5 would truncate to row 0, and a value of -1 or less has no
    // defined unsigned result.
    if (local.y < 0) return rows_.size();
    auto index = static_cast<std::size_t>(local.y / options_.rowHeight);
    return std::min(index, rows_.size());
}

std::shared_ptr<display::Object> ScrollList::findInRows(const std::string& name) const {
    return findNamed(*content_, name);
}

display::Bounds ScrollList::viewport() const {
    return catcher_->contentBounds();
}

// Measures the object where it stands now and corrects the current offset by the overhang. With a
// viewport from 100 to 340 and offset 80, an object from 350 to 390 gives 130, and one from 70 to
// 110 gives 50. Nothing is moved; the caller passes the result to `scrollTo`.
double ScrollList::offsetShowing(const display::Object& object) const {
    // The object's box without the clip, since it may lie wholly outside the viewport.
    const display::Bounds local = object.localBounds();
    const double top = object.localToContent({local.xMin, local.yMin}).y;
    const double bottom = object.localToContent({local.xMax, local.yMax}).y;
    const display::Bounds view = viewport();
    double wanted = offset_;
    if (bottom - top > view.height() || top < view.yMin) {
        wanted += top - view.yMin;
    } else if (bottom > view.yMax) {
        wanted += bottom - view.yMax;
    }
    return std::clamp(wanted, 0.0, maxOffset());
}

void ScrollList::place() {
    content_->x = -options_.width / 2;
    content_->y = -options_.height / 2 - offset_;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        double top = static_cast<double>(i) * options_.rowHeight - offset_;
        // A row that merely touches an edge is hidden. At offset 60 with rows of 40, row 0 spans
        // -60 to -20 and is hidden, while row 1 spans -20 to 20 and is shown.
        rows_[i]->isVisible = top < options_.height && top + options_.rowHeight > 0;
    }
    if (scrollBar_) {
        double total = static_cast<double>(rows_.size()) * options_.rowHeight;
        // The bar takes the same share of the viewport as the viewport takes of the content: 240
        // over 400 gives a height of 144. At offset 80 of 160 it has used half of the remaining
        // 96, so its top is at -120 + 48 = -72. The cap below covers content shorter than the
        // viewport.
        double height = total > 0 ? std::max(kMinScrollBarHeight, options_.height * options_.height / total)
                                  : options_.height;
        height = std::min(height, options_.height);
        scrollBar_->height = height;
        double maximum = maxOffset();
        double fraction = maximum > 0 ? offset_ / maximum : 0;
        scrollBar_->y = -options_.height / 2 + fraction * (options_.height - height);
    }
}

void ScrollList::showScrollBar() {
    if (!scrollBar_ || maxOffset() <= 0) return;
    scrollBar_->isVisible = true;
    // A hide still pending from an earlier scroll would blank the bar in the middle of this one.
    toolkit_.scheduler().cancel(scrollBarTimer_);
    scrollBarTimer_ = 0;
}

// Hits come topmost first. Those before the catcher lie above the list and are skipped; those
// after it count when they descend from the content group, which leaves out the background and
// whatever lies beneath the list.
std::vector<std::shared_ptr<display::Object>> ScrollList::rowObjectsAt(double x, double y) const {
    // Strong references, so that a listener which removes rows cannot pull objects from
    // under the loops that deliver to them.
    std::vector<std::shared_ptr<display::Object>> found;
    bool beneath = false;
    for (display::Object* object : toolkit_.stage().hitTest(x, y)) {
        if (object == catcher_.get()) {
            beneath = true;
        } else if (beneath && isInside(*object, *content_)) {
            found.push_back(object->shared_from_this());
        }
    }
    return found;
}

// Offers `Began` from the top down and stops at the first object that accepts it. `tapTaken_`
// covers the objects visited up to that point, including the one that accepts, so that `touched`
// can hold back the row action.
void ScrollList::findRowTarget(const display::TouchEvent& event) {
    rowTarget_.reset();
    tapTaken_ = false;
    for (const auto& object : rowObjectsAt(event.x, event.y)) {
        if (object->hasTapListeners()) tapTaken_ = true;
        if (!object->hasTouchListeners()) continue;
        display::TouchEvent handed = event;
        handed.target = object.get();
        if (object->deliverTouch(handed)) {
            rowTarget_ = object;
            return;
        }
    }
}

void ScrollList::tapped(const display::TapEvent& event) {
    for (const auto& object : rowObjectsAt(event.x, event.y)) {
        if (object->hasTapListeners() && object->deliverTap(event)) return;
    }
}

void ScrollList::forward(display::TouchPhase phase, const display::TouchEvent& event) {
    auto target = rowTarget_.lock();
    if (!target) return;
    display::TouchEvent handed = event;
    // The phase is passed separately because a move that starts a scroll reaches the row object as
    // `Cancelled`.
    handed.phase = phase;
    handed.target = target.get();
    target->deliverTouch(handed);
    // The row object may have taken or dropped the focus; the list keeps the touch.
    if (tracking_) toolkit_.stage().setFocus(catcher_);
}

// `Began` opens a touch, and the other phases are refused unless one is open. An open touch ends
// either as a scroll or as a release on a row, never as both.
bool ScrollList::touched(const display::TouchEvent& event) {
    switch (event.phase) {
        case display::TouchPhase::Began:
            tracking_ = true;
            scrolling_ = false;
            startOffset_ = offset_;
            findRowTarget(event);
            // Comes after the row objects have seen `Began`, since a listener such as the one from
            // `attachPress` takes the focus for itself.
            toolkit_.stage().setFocus(catcher_);
            return true;
        case display::TouchPhase::Moved:
            if (!tracking_) return false;
            // With a slop of 10, a finger that began at 200 still sends plain moves at 210 and
            // starts scrolling at 211. Once set, the flag stays for the rest of the touch, even if
            // the finger returns.
            if (!scrolling_ && std::fabs(event.y - event.yStart) > kScrollSlop) {
                scrolling_ = true;
                forward(display::TouchPhase::Cancelled, event);
                rowTarget_.reset();
            }
            if (scrolling_) {
                // Measured from the start of the touch, not from the last move: a start offset of
                // 50 and a finger 30 higher give 80.
                scrollTo(startOffset_ - (event.y - event.yStart));
                showScrollBar();
            } else {
                forward(display::TouchPhase::Moved, event);
            }
            return true;
        case display::TouchPhase::Ended:
        case display::TouchPhase::Cancelled: {
            if (!tracking_) return false;
            // Cleared before the final `forward`, which would otherwise give the focus back to the
            // catcher.
            tracking_ = false;
            bool scrolled = scrolling_;
            scrolling_ = false;
            toolkit_.stage().clearFocus();
            if (scrolled) {
                if (scrollBar_ && scrollBar_->isVisible) {
                    scrollBarTimer_ = lifetime_.after(kScrollBarLingerMs, [this] {
                        scrollBar_->isVisible = false;
                        scrollBarTimer_ = 0;
                    });
                }
                return true;
            }
            // Read before the final phase is delivered, because that delivery may destroy the row
            // object and make the touch look unclaimed.
            bool taken = !rowTarget_.expired() || tapTaken_;
            forward(event.phase, event);
            rowTarget_.reset();
            if (!taken && event.phase == display::TouchPhase::Ended) {
                std::size_t index = rowAt(event.x, event.y);
                if (index < rows_.size()) {
                    // Runs a copy, so the action may replace `onRowTap` while it is running.
                    if (auto action = onRowTap) action(index);
                }
            }
            return true;
        }
    }
    return false;
}

}  // namespace pacelink::widgets
