#pragma once
// A row of segments (two in the app, such as "Metric" and "Imperial"), one of them
// selected. Segment k, counted from 1, is the rect "<NAME>_SEG<k>" with the label
// "<NAME>_SEG<k>_LABEL". Releasing a finger inside a segment selects it and runs
// `onChange(k)`, also when it was already selected; `select` from code runs it only with
// `Notify::Yes`.

#include <functional>
#include <string>
#include <vector>

#include "engine/display/Shapes.h"
#include "engine/widgets/Notify.h"
#include "engine/widgets/Widget.h"

namespace pacelink::widgets {

struct SegmentSwitchOptions {
    std::string name;
    std::vector<std::string> labels;
    int selected = 1;
    double x = 0, y = 0;  // the centre, in the parent's coordinates
    double width = 240, height = 40;
    std::string theme;  // empty: the toolkit's default theme
    std::function<void(int)> onChange;
};

class SegmentSwitch : public Widget {
public:
    SegmentSwitch(Toolkit& toolkit, SegmentSwitchOptions options);

    int selected() const { return selected_; }
    // Marks segment `number` and, with `Notify::Yes`, runs `onChange(number)` as a tap on it
    // would; a number outside the segments is ignored and runs nothing.
    void select(int number, Notify notify);
    std::size_t segmentCount() const { return segments_.size(); }

    std::function<void(int)> onChange;

protected:
    void buildView() override;
    void restyle() override;

private:
    SegmentSwitchOptions options_;
    int selected_ = 1;
    int pressed_ = 0;
    std::vector<std::shared_ptr<display::Rect>> segments_;
    std::vector<std::shared_ptr<display::Text>> labels_;
};

}  // namespace pacelink::widgets
