// Buttons, sliders, drag buttons, segment switches and tick boxes, driven by touches as a
// user would, and by code as the screens do.

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "WidgetFixture.h"

namespace pacelink::widgets::testing {
namespace {

using display::Point;
using display::TouchPhase;

// Builds controls through the toolkit, drives them with touches or calls, and compares the actions
// that ran with the state the control then shows. The helpers that make the controls record each
// action in counters or lists, which the looping tests clear between cases. Change and release
// actions are kept apart, because a drag may report many changes but ends in one release. Making a
// control again under its name replaces the old one, so a loop can start each case afresh. Looks
// are checked by comparing colours channel by channel, with a small tolerance for rounding.
bool sameColor(const display::Color& a, const display::Color& b) {
    return std::fabs(a.r - b.r) < 1e-9 && std::fabs(a.g - b.g) < 1e-9 && std::fabs(a.b - b.b) < 1e-9 &&
           std::fabs(a.a - b.a) < 1e-9;
}

class ButtonTest : public WidgetFixture {
protected:
    // Puts the button's centre at (100, 100), the point the tests touch, and counts its two
    // actions separately. The weak pointer leaves the toolkit as the owner; tests that need the
    // button for longer lock it.
    std::weak_ptr<Button> makeButton() {
        ButtonOptions options;
        options.name = "mbtnConnect";
        options.label = "Connect to device";
        options.x = 100;
        options.y = 100;
        options.shadow = Shadow::Drop;
        options.onPress = [this] { ++presses; };
        options.onRelease = [this] { ++releases; };
        return toolkit.newButton(scene, options);
    }
    int presses = 0;
    int releases = 0;
};

// One event of a scripted gesture; a case lists them in the order the finger makes them.
struct TouchStep {
    TouchPhase phase;
    Point at;
};

TEST_F(ButtonTest, ReleaseRunsOnlyWhenTheFingerLiftsInside) {
    const Point in{100, 100};
    // 75 units right of the centre and 18 below it, still within the area that counts as inside.
    const Point edge{175, 118};
    const Point out{300, 250};
    struct Case {
        const char* name;
        std::vector<TouchStep> steps;
        int presses;
        int releases;
    };
    // The press action runs when the finger comes down on the button, so it counts 1 in each case
    // except the last. Sliding out and back does not run it again. A cancelled touch never
    // releases, even inside, and a finger that came down elsewhere cannot press the button by
    // sliding onto it.
    const Case cases[] = {
        {"lift inside", {{TouchPhase::Began, in}, {TouchPhase::Ended, in}}, 1, 1},
        {"lift inside near the edge",
         {{TouchPhase::Began, in}, {TouchPhase::Moved, edge}, {TouchPhase::Ended, edge}},
         1,
         1},
        {"lift outside", {{TouchPhase::Began, in}, {TouchPhase::Moved, out}, {TouchPhase::Ended, out}}, 1, 0},
        {"out and back in",
         {{TouchPhase::Began, in},
          {TouchPhase::Moved, out},
          {TouchPhase::Moved, in},
          {TouchPhase::Ended, in}},
         1,
         1},
        {"cancelled", {{TouchPhase::Began, in}, {TouchPhase::Cancelled, in}}, 1, 0},
        {"began outside", {{TouchPhase::Began, out}, {TouchPhase::Moved, in}, {TouchPhase::Ended, in}}, 0, 0},
    };
    // One button serves all the cases, so a pressed state left behind by one gesture would carry
    // over into the next. The check at the end of the loop catches that.
    auto button = makeButton();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        presses = releases = 0;
        for (const auto& step : c.steps) stage.touch(step.phase, step.at.x, step.at.y);
        EXPECT_EQ(presses, c.presses);
        EXPECT_EQ(releases, c.releases);
        EXPECT_FALSE(button.lock()->isPressed());
    }
}

TEST_F(ButtonTest, PressedLookFollowsTheFinger) {
    auto button = makeButton().lock();
    // The button was made without naming a theme, so its colours are expected to be those of
    // theme_1.
    Theme look = toolkit.theme("theme_1");
    stage.touch(TouchPhase::Began, 100, 100);
    EXPECT_TRUE(button->isPressed());
    EXPECT_TRUE(sameColor(button->body()->fill, look.buttonPressed));
    stage.touch(TouchPhase::Moved, 300, 250);
    // The finger is still down here: the pressed look ends when it leaves the button and returns
    // when it comes back, before any release.
    EXPECT_FALSE(button->isPressed());
    EXPECT_TRUE(sameColor(button->body()->fill, look.buttonFill));
    stage.touch(TouchPhase::Moved, 100, 100);
    EXPECT_TRUE(button->isPressed());
    stage.touch(TouchPhase::Ended, 100, 100);
    EXPECT_TRUE(sameColor(button->body()->fill, look.buttonFill));
}

TEST_F(ButtonTest, ADisabledButtonSwallowsTouchesAndRunsNothing) {
    addFloor();
    auto button = makeButton().lock();
    // Disabled does not mean absent: the button still takes the touch, so nothing reaches the
    // floor beneath it.
    button->disable();
    tap(100, 100);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(releases, 0);
    EXPECT_EQ(floorTouches, 0);
    EXPECT_EQ(floorTaps, 0);
    button->enable();
    tap(100, 100);
    EXPECT_EQ(releases, 1);
}

TEST_F(ButtonTest, LabelAndThemeChangeLikeTheConnectButton) {
    auto button = makeButton().lock();
    button->setTheme("theme_8");
    button->setLabel("Treadmill");
    EXPECT_EQ(button->label(), "Treadmill");
    EXPECT_NE(stage.findByText("Treadmill"), nullptr);
    EXPECT_TRUE(sameColor(button->body()->fill, toolkit.theme("theme_8").buttonFill));
    button->setTheme("theme_3");
    // Shows that the two themes differ in fill and leaves the button on theme_3. Without this, the
    // last check could pass although the release action had changed nothing.
    EXPECT_FALSE(sameColor(button->body()->fill, toolkit.theme("theme_8").buttonFill));
    // A release action that changes the look keeps its change after the pressed look ends.
    button->onRelease = [&] { button->setTheme("theme_8"); };
    tapNamed("mbtnConnect");
    EXPECT_TRUE(sameColor(button->body()->fill, toolkit.theme("theme_8").buttonFill));
}

class SliderTest : public WidgetFixture {
protected:
    // Builds a slider whose two actions write to separate lists. It returns an owning pointer, so
    // the caller can go on reading the slider without locking it each time. The starting value
    // goes in with the options, not through setValue.
    std::shared_ptr<Slider> makeSlider(double min, double max, double step, double value = 0) {
        SliderOptions options;
        options.name = "SLIDER_SPEED";
        options.x = 284;
        options.y = 200;
        options.width = 300;
        options.min = min;
        options.max = max;
        options.step = step;
        options.tickStep = 2;
        options.value = value;
        options.onChange = [this](double v) { changes.push_back(v); };
        options.onRelease = [this](double v) { releases.push_back(v); };
        return toolkit.newSlider(scene, options).lock();
    }
    std::vector<double> changes;
    std::vector<double> releases;
};

TEST_F(SliderTest, ValueSetFromCodeSnapsClampsAndRunsTheChangeAction) {
    struct Case {
        const char* name;
        double min, max, step;
        double set;
        double expected;
        const char* text;
    };
    // Steps are counted from the minimum, not from zero. With a minimum of 0.8 and a step of 0.1,
    // 8.04 lies 72.4 steps up and goes to step 72, which is 8.0, while 8.06 lies 72.6 steps up and
    // goes to 73, which is 8.1. With a minimum of 1 and a step of 2, 4.2 is 1.6 steps up, so it
    // becomes 5. Values beyond the range end at its limit.
    const Case cases[] = {
        {"whole speed", 0.8, 18, 0.1, 8, 8.0, "8.0"},
        {"half speed", 0.8, 18, 0.1, 8.5, 8.5, "8.5"},
        {"rounds down to the step", 0.8, 18, 0.1, 8.04, 8.0, "8.0"},
        {"rounds up to the step", 0.8, 18, 0.1, 8.06, 8.1, "8.1"},
        {"above the range", 0.8, 18, 0.1, 25, 18, "18.0"},
        {"below the range", 0.8, 18, 0.1, -3, 0.8, "0.8"},
        {"grid starts at the minimum", 1, 10, 2, 4.2, 5, "5"},
        {"same value again still reports", 0, 15, 1, 0, 0, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        changes.clear();
        auto slider = makeSlider(c.min, c.max, c.step);
        slider->setValue(c.set, Notify::Yes);
        // Exactly one report per call, even in the last case, where the value set is the one
        // already there.
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_DOUBLE_EQ(changes[0], c.expected);
        EXPECT_DOUBLE_EQ(slider->value(), c.expected);
        // The decimals follow the step: one for 0.1, none for a step of 1 or 2.
        EXPECT_EQ(slider->valueText(), c.text);
        // The release action belongs to the end of a drag or a scripted slide; setting a value
        // does not run it.
        EXPECT_TRUE(releases.empty());
    }
}

TEST_F(SliderTest, BuildingRunsNoActionAndNotANumberIsIgnored) {
    auto slider = makeSlider(0, 15, 1, 3);
    // The starting value of 3 is applied silently, so a screen can build its sliders without
    // setting off their actions.
    EXPECT_TRUE(changes.empty());
    EXPECT_DOUBLE_EQ(slider->value(), 3);
    // Comparisons with NaN are false, so a plain range check would let it through. It has to be
    // turned away on its own: the value stays, no action runs, and the log gets a line naming the
    // slider.
    slider->setValue(std::numeric_limits<double>::quiet_NaN(), Notify::Yes);
    EXPECT_TRUE(changes.empty());
    EXPECT_DOUBLE_EQ(slider->value(), 3);
    EXPECT_TRUE(log.contains("SLIDER_SPEED"));
}

TEST_F(SliderTest, ValueTextComesFromTheCallerWhenGiven) {
    SliderOptions options;
    options.name = "SLIDER_INCLINE";
    options.min = 0;
    options.max = 15;
    options.step = 0.5;
    // Rounds up to a whole number, so 2.5 reads "3". A step of 0.5 would otherwise give a decimal,
    // so that text can only come from this function.
    options.valueText = [](double v) { return std::to_string(static_cast<int>(std::ceil(v))); };
    auto slider = toolkit.newSlider(scene, options).lock();
    // The text follows the value even when the change action is not asked for.
    slider->setValue(2.5, Notify::No);
    EXPECT_EQ(slider->valueText(), "3");
    EXPECT_NE(stage.findByName("SLIDER_INCLINE_VALUE"), nullptr);
}

TEST_F(SliderTest, DraggingTheKnobChangesTheValueAndReleasingReportsIt) {
    auto slider = makeSlider(0, 10, 1);
    Point from = centreOf("SLIDER_SPEED_KNOB");
    // Asking the slider where the knob stands for 7 keeps the test free of the track's geometry.
    Point to = slider->knobPosition(7);
    drag(from, to, 7);
    ASSERT_FALSE(changes.empty());
    EXPECT_DOUBLE_EQ(changes.back(), 7);
    // The finger only moves right, so the reported values may repeat but must never go back.
    for (std::size_t i = 1; i < changes.size(); ++i) EXPECT_GE(changes[i], changes[i - 1]);
    // One release for the whole drag, with the value it ended on, however many changes came
    // before.
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_DOUBLE_EQ(releases[0], 7);
    EXPECT_FALSE(slider->isDragging());
    EXPECT_DOUBLE_EQ(slider->value(), 7);
}

TEST_F(SliderTest, AKnobGrabbedOffCentreDoesNotJump) {
    auto slider = makeSlider(0, 10, 1, 5);
    Point knob = centreOf("SLIDER_SPEED_KNOB");
    stage.touch(TouchPhase::Began, knob.x + 10, knob.y);
    // The finger has moved only 2 units since it came down, far less than the half step of 15
    // units, so the value holds at 5.
    stage.touch(TouchPhase::Moved, knob.x + 12, knob.y);
    EXPECT_DOUBLE_EQ(slider->value(), 5);
    // One step is 30 units on a 300-unit track from 0 to 10; the finger may leave the track.
    stage.touch(TouchPhase::Moved, knob.x + 40, knob.y + 80);
    // From 10 to 40 units right of the knob's old centre is 30 units of travel, one step, so 5
    // becomes 6. The 80 units downwards do not count.
    EXPECT_DOUBLE_EQ(slider->value(), 6);
    stage.touch(TouchPhase::Ended, knob.x + 40, knob.y + 80);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_DOUBLE_EQ(releases[0], 6);
}

TEST_F(SliderTest, ATouchOnTheTrackMovesTheKnobThere) {
    auto slider = makeSlider(0, 10, 1);
    Point at = slider->knobPosition(4);
    tap(at.x, at.y);
    EXPECT_DOUBLE_EQ(slider->value(), 4);
    // The knob goes to 4 in a single change, without reporting the values in between, and lifting
    // the finger gives the one release.
    ASSERT_EQ(changes.size(), 1u);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_DOUBLE_EQ(releases[0], 4);
}

TEST_F(SliderTest, ScriptedSlideRunsChangeThenRelease) {
    // A single list for both actions, because two separate ones could not show which ran first.
    std::vector<std::string> order;
    auto slider = makeSlider(0.8, 18, 0.1);
    // Actions can be replaced on a live slider; these take the place of the ones the helper set.
    slider->onChange = [&](double v) { order.push_back("change " + std::to_string(v)); };
    slider->onRelease = [&](double v) { order.push_back("release " + std::to_string(v)); };
    EXPECT_TRUE(toolkit.slideTo("SLIDER_SPEED", 8.5));
    EXPECT_EQ(order,
              (std::vector<std::string>{"change " + std::to_string(8.5), "release " + std::to_string(8.5)}));
    // A name that is not registered gives false instead of an error.
    EXPECT_FALSE(toolkit.slideTo("SLIDER_NONE", 3));
}

class DragButtonTest : public WidgetFixture {
protected:
    // A button at 30 in a range of 13 to 80. The sensitivity of 0.5 is in steps per unit of
    // travel, so 10 units of drag make 5 steps.
    std::shared_ptr<DragButton> makeAge() {
        DragButtonOptions options;
        options.name = "btnAge";
        options.x = 200;
        options.y = 150;
        options.min = 13;
        options.max = 80;
        options.step = 1;
        options.value = 30;
        options.sensitivity = 0.5;
        options.onChange = [this](double v) { changes.push_back(v); };
        options.onRelease = [this](double v) { releases.push_back(v); };
        return toolkit.newDragButton(scene, options).lock();
    }
    std::vector<double> changes;
    std::vector<double> releases;
};

TEST_F(DragButtonTest, VerticalDragStepsTheValueBySensitivity) {
    struct Case {
        const char* name;
        double dy;  // negative is up
        double expected;
        std::size_t changes;
    };
    // Only whole steps count: 1.5 units make 0.75 of a step, and the value stays at 30. At the
    // limits the surplus is dropped: 400 units up would be 200 steps, but the value stops at 80
    // after 50 changes, and downwards it stops at 13 after 17.
    const Case cases[] = {
        {"up ten units is five steps", -10, 35, 5},     {"down ten units is five steps", 10, 25, 5},
        {"a small wobble does not step", -1.5, 30, 0},  {"far up stops at the maximum", -400, 80, 50},
        {"far down stops at the minimum", 400, 13, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        changes.clear();
        releases.clear();
        // Making the button again puts it back at 30, so the cases do not build on each other.
        auto button = makeAge();
        Point at = centreOf("btnAge");
        // One unit per move, as a slow finger gives.
        int moves = static_cast<int>(std::fabs(c.dy) * 2);
        drag(at, {at.x, at.y + c.dy}, std::max(moves, 1));
        EXPECT_DOUBLE_EQ(button->value(), c.expected);
        // Each step reports once, and pulling on against a limit reports nothing more.
        EXPECT_EQ(changes.size(), c.changes);
        // The release comes even after the small wobble that changed nothing.
        ASSERT_EQ(releases.size(), 1u);
        EXPECT_DOUBLE_EQ(releases[0], c.expected);
    }
}

TEST_F(DragButtonTest, ValueFromCodeRunsNothing) {
    auto button = makeAge();
    button->setValue(200, Notify::No);
    // Code is held to the same range as the finger, so 200 becomes 80.
    EXPECT_DOUBLE_EQ(button->value(), 80);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(releases.empty());
    // A scripted slide works on drag buttons as well as sliders, and runs both actions once, as a
    // finger would.
    EXPECT_TRUE(toolkit.slideTo("btnAge", 41));
    EXPECT_EQ(changes, std::vector<double>{41});
    EXPECT_EQ(releases, std::vector<double>{41});
}

TEST_F(WidgetFixture, SegmentSwitchReportsThePressedSegment) {
    std::vector<int> changes;
    SegmentSwitchOptions options;
    options.name = "btnunitChanger";
    options.labels = {"Metric", "Imperial"};
    options.x = 200;
    options.y = 100;
    options.onChange = [&](int k) { changes.push_back(k); };
    auto units = toolkit.newSegmentSwitch(scene, options).lock();
    // Segments are numbered from 1, and the first is selected when the options name none.
    EXPECT_EQ(units->selected(), 1);
    tapNamed("btnunitChanger_SEG2");
    EXPECT_EQ(units->selected(), 2);
    tap(centreOf("btnunitChanger_SEG2").x, centreOf("btnunitChanger_SEG2").y);
    // Tapping the segment that is already selected reports it again, so a change action must cope
    // with the same number twice.
    EXPECT_EQ(changes, (std::vector<int>{2, 2}));
    units->select(1, Notify::No);
    // There are only two segments, so 3 is ignored: the selection stays at 1 and nothing is
    // reported, although notification was asked for.
    units->select(3, Notify::Yes);
    EXPECT_EQ(units->selected(), 1);
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(WidgetFixture, TickBoxFlipsOnBoxAndLabel) {
    std::vector<bool> changes;
    TickBoxOptions options;
    options.name = "BLE_CHK";
    options.label = "   4.0 - BLE";
    options.x = 100;
    options.y = 100;
    options.onChange = [&](bool checked) { changes.push_back(checked); };
    auto box = toolkit.newTickBox(scene, options).lock();
    tapNamed("BLE_CHK");
    EXPECT_TRUE(box->isChecked());
    EXPECT_NE(stage.findByName("BLE_CHK_MARK"), nullptr);
    // The label works as part of the box, so a touch on it flips the state back.
    tapNamed("BLE_CHK_LABEL");
    EXPECT_FALSE(box->isChecked());
    // The mark is on the stage only while the box is ticked, so its presence by name tells the
    // state.
    EXPECT_EQ(stage.findByName("BLE_CHK_MARK"), nullptr);
    box->setChecked(true, Notify::No);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// Each widget's value set from code, with and without its change action: the action runs
// once, with the new value, only when asked for, and the widget shows the value either way.
TEST_F(WidgetFixture, AValueFromCodeRunsTheChangeActionOnlyWhenAskedTo) {
    std::vector<double> changes;
    // Numbers, booleans and segment numbers all end up as doubles in one list, which lets a single
    // comparison serve each kind of widget.
    auto record = [&changes](double v) { changes.push_back(v); };
    struct Case {
        const char* widget;
        // Each function makes its widget anew before setting the value, so the silent and the
        // notifying pass both begin from the same state.
        std::function<double(Notify)> setAndRead;  // sets the value from code, gives the shown value
        double expected;
    };
    const Case cases[] = {
        {"slider",
         [&](Notify notify) {
             SliderOptions options;
             options.name = "SLIDER_INCLINE";
             options.max = 15;
             options.onChange = record;
             auto slider = toolkit.newSlider(scene, options).lock();
             slider->setValue(7, notify);
             return slider->value();
         },
         7},
        {"drag button",
         [&](Notify notify) {
             DragButtonOptions options;
             options.name = "btnmweight";
             options.min = 20;
             options.max = 200;
             options.value = 60;
             options.onChange = record;
             auto button = toolkit.newDragButton(scene, options).lock();
             // Differs from the starting 60, so reading back 70 shows that the call took effect.
             button->setValue(70, notify);
             return button->value();
         },
         70},
        {"tick box",
         [&](Notify notify) {
             TickBoxOptions options;
             options.name = "DEL_CHK_ALL";
             options.onChange = [&](bool checked) { changes.push_back(checked ? 1 : 0); };
             auto box = toolkit.newTickBox(scene, options).lock();
             box->setChecked(true, notify);
             return box->isChecked() ? 1.0 : 0.0;
         },
         1},
        {"segment switch",
         [&](Notify notify) {
             SegmentSwitchOptions options;
             options.name = "btnsexChanger";
             options.labels = {"Male", "Female"};
             options.onChange = [&](int k) { changes.push_back(k); };
             auto sexes = toolkit.newSegmentSwitch(scene, options).lock();
             sexes->select(2, notify);
             return static_cast<double>(sexes->selected());
         },
         2},
    };
    for (const auto& c : cases) {
        for (Notify notify : {Notify::No, Notify::Yes}) {
            SCOPED_TRACE(std::string(c.widget) + (notify == Notify::Yes ? ", notifying" : ", silent"));
            // Cleared before the widget is built, so an action run by the building itself would
            // also be caught.
            changes.clear();
            EXPECT_DOUBLE_EQ(c.setAndRead(notify), c.expected);
            // Silent must leave the list empty, and notifying must leave exactly one entry; a
            // second report of the same value would fail here too.
            EXPECT_EQ(changes, notify == Notify::Yes ? std::vector<double>{c.expected} : std::vector<double>{});
        }
    }
}

}  // namespace
}  // namespace pacelink::widgets::testing
