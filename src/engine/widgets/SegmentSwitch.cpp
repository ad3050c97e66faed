/*
 * Lays out equal segments side by side and wires each to the shared press behaviour. Press
 * callbacks keep `pressed_` current, a release goes through `select`, and both paths end in
 * `restyle`, which derives the look from `selected_` and `pressed_`. Segments and labels are
 * parallel vectors filled together, so one index serves both.
 */
#include "engine/widgets/SegmentSwitch.h"

#include "engine/widgets/Press.h"
#include "engine/widgets/Toolkit.h"

namespace pacelink::widgets {

SegmentSwitch::SegmentSwitch(Toolkit& toolkit, SegmentSwitchOptions options)
    : Widget(toolkit, options.name, options.theme),
      onChange(std::move(options.onChange)),
      options_(std::move(options)) {
    int count = static_cast<int>(options_.labels.size());
    // A start selection outside 1 to the label count falls back to 1.
    selected_ = options_.selected >= 1 && options_.selected <= count ? options_.selected : 1;
}

void SegmentSwitch::buildView() {
    Theme look = theme();
    setPosition(options_.x, options_.y);
    auto count = static_cast<double>(options_.labels.size());
    if (count == 0) return;
    double segmentWidth = options_.width / count;
    // The closures are stored on objects of this widget's own view, so they hold it weakly to
    // avoid a cycle.
    auto weak = weakSelf<SegmentSwitch>();
    for (std::size_t i = 0; i < options_.labels.size(); ++i) {
        int number = static_cast<int>(i) + 1;
        auto segment = view_->make<display::Rect>(segmentWidth, options_.height);
        segment->name = name() + "_SEG" + std::to_string(number);
        // Centres count from the middle of the widget: a width of 240 with two labels puts them at
        // -60 and 60.
        segment->x = -options_.width / 2 + segmentWidth * (static_cast<double>(i) + 0.5);
        auto label = view_->make<display::Text>(options_.labels[i], look.font, look.fontSize);
        label->name = segment->name + "_LABEL";
        label->x = segment->x;
        segments_.push_back(segment);
        labels_.push_back(label);

        PressActions actions;
        actions.onPress = [weak, number] {
            if (auto self = weak.lock()) {
                self->pressed_ = number;
                self->restyle();
            }
        };
        actions.onTrack = [weak, number](Hover hover) {
            if (auto self = weak.lock()) {
                self->pressed_ = hover == Hover::Inside ? number : 0;
                self->restyle();
            }
        };
        // Runs before `onRelease`, so `pressed_` is already 0 when `select` restyles.
        actions.onLift = [weak] {
            if (auto self = weak.lock()) {
                self->pressed_ = 0;
                self->restyle();
            }
        };
        actions.onRelease = [weak, number] {
            auto self = weak.lock();
            if (!self) return;
            self->select(number, Notify::Yes);
        };
        attachPress(toolkit_.stage(), segment, std::move(actions));
    }
}

void SegmentSwitch::restyle() {
    Theme look = theme();
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        int number = static_cast<int>(i) + 1;
        auto& segment = segments_[i];
        // While another segment is held down, both it and the selected one are marked.
        bool marked = number == selected_ || number == pressed_;
        segment->fill = marked ? look.buttonFill : look.boxFill;
        segment->stroke = look.buttonStroke;
        segment->strokeWidth = look.strokeWidth;
        labels_[i]->color = marked ? look.buttonLabel : look.boxText;
    }
}

void SegmentSwitch::select(int number, Notify notify) {
    // Checks the built segments, so a call before `buildView` is ignored as well.
    if (number < 1 || number > static_cast<int>(segments_.size())) return;
    selected_ = number;
    restyle();
    if (notify == Notify::Yes) {
        // The action may drop the last outside reference to this widget.
        auto keep = shared_from_this();
        if (auto action = onChange) action(number);
    }
}

}  // namespace pacelink::widgets
