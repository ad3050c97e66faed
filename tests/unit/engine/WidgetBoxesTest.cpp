// Confirm boxes, windows, the registry of names, late timers and the touch feedback.

#include <string>
#include <vector>

#include "WidgetFixture.h"

namespace pacelink::widgets::testing {
namespace {

using display::TouchPhase;

// Opens boxes, windows and other widgets through the toolkit, sends touches to the stage, and
// checks which actions ran and what is left. The toolkit keeps widgets under their names and hands
// out weak pointers, so an expired pointer shows that a widget is really gone. A floor laid
// beneath counts the touches and taps that get through, which tells a swallowed touch from one
// passed on. Anything that takes time, such as a scroll bar hiding or a ripple fading, moves only
// when a test advances the scheduler.
class ConfirmBoxTest : public WidgetFixture {
protected:
    // Gives back the weak pointer as it is, so that a test does not keep the box alive by holding
    // it. Button numbers start at 1 and follow the order of the labels, so {"Yes", "No"} records 1
    // for Yes and 2 for No.
    std::weak_ptr<ConfirmBox> openBox(std::vector<std::string> buttons,
                                      ButtonClose close = ButtonClose::Close) {
        ConfirmBoxOptions options;
        options.name = "DEL_ALERT";
        options.title = "Are you sure you want to cancel?";
        options.caption = "Are you sure you want to delete your data?";
        options.buttons = std::move(buttons);
        options.width = kWidth / 2;
        options.close = close;
        options.onButton = [this](int number) { pressed.push_back(number); };
        return toolkit.newConfirmBox(options);
    }
    std::vector<int> pressed;
};

TEST_F(ConfirmBoxTest, TouchesOutsideTheBoxGoNowhere) {
    addFloor();
    auto box = openBox({"Yes", "No"});
    // Corners of the screen, beside the panel, and in the letterbox band beyond the content.
    const display::Point outside[] = {{5, 5}, {kWidth - 5, kHeight - 5}, {30, kHeight / 2}, {-20, -20}};
    for (const auto& at : outside) {
        SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
        // Each point gets a tap and then a drag, because the floor counts touches and taps
        // separately and either kind could leak through.
        tap(at.x, at.y);
        stage.touch(TouchPhase::Began, at.x, at.y);
        stage.touch(TouchPhase::Moved, at.x + 40, at.y + 40);
        stage.touch(TouchPhase::Ended, at.x + 40, at.y + 40);
    }
    // A touch on the panel, off its buttons, is swallowed too.
    tapNamed("DEL_ALERT_CAPTION");
    EXPECT_EQ(floorTouches, 0);
    EXPECT_EQ(floorTaps, 0);
    EXPECT_TRUE(pressed.empty());
    // A touch outside must not dismiss the box either.
    EXPECT_FALSE(box.expired());
}

TEST_F(ConfirmBoxTest, IsCentredOnTheStageWithFindableTexts) {
    openBox({"Yes", "No"});
    display::Point centre = centreOf("DEL_ALERT");
    EXPECT_NEAR(centre.x, kWidth / 2, 1e-6);
    EXPECT_NEAR(centre.y, kHeight / 2, 1e-6);
    EXPECT_NE(stage.findByText("Are you sure you want to delete your data?"), nullptr);
    EXPECT_NE(stage.findByText("Yes"), nullptr);
    EXPECT_NE(stage.findByName("DEL_ALERT_BTN2_LABEL"), nullptr);
}

TEST_F(ConfirmBoxTest, ReleasingAButtonRunsItsActionAndCloses) {
    struct Case {
        const char* name;
        const char* target;
        int number;
    };
    const Case cases[] = {{"first button", "DEL_ALERT_BTN1", 1}, {"second button", "DEL_ALERT_BTN2", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pressed.clear();
        // Reusing the name works from case to case because the button closed the box before.
        auto box = openBox({"Yes", "No"});
        tapNamed(c.target);
        EXPECT_EQ(pressed, std::vector<int>{c.number});
        // Closing has to clear three places: the box object, its name in the toolkit and its view
        // on the stage.
        EXPECT_TRUE(box.expired());
        EXPECT_TRUE(toolkit.find("DEL_ALERT").expired());
        EXPECT_EQ(stage.findByName("DEL_ALERT"), nullptr);
    }
}

TEST_F(ConfirmBoxTest, ButtonLiftedOutsideDoesNothing) {
    auto box = openBox({"Okay"});
    display::Point at = centreOf("DEL_ALERT_BTN1");
    stage.touch(TouchPhase::Began, at.x, at.y);
    // The touch began on the button but ends in a corner of the screen, so it counts as no press
    // and the box stays open.
    stage.touch(TouchPhase::Moved, 5, 5);
    stage.touch(TouchPhase::Ended, 5, 5);
    EXPECT_TRUE(pressed.empty());
    EXPECT_FALSE(box.expired());
}

TEST_F(ConfirmBoxTest, KeepOpenLeavesClosingToTheCaller) {
    auto box = openBox({"Okay"}, ButtonClose::KeepOpen);
    tapNamed("DEL_ALERT_BTN1");
    EXPECT_EQ(pressed, std::vector<int>{1});
    EXPECT_FALSE(box.expired());
    // With KeepOpen the button only runs its action; the box lasts until it is closed by name, and
    // that call reports true because there was one to close.
    EXPECT_TRUE(toolkit.close("DEL_ALERT"));
    EXPECT_TRUE(box.expired());
}

TEST_F(ConfirmBoxTest, AnActionThatOpensABoxOfTheSameNameKeepsTheNewOne) {
    auto first = openBox({"Yes"});
    // The new box takes over the name while the first one is still handling its button. The
    // closing that follows the action must therefore apply to the box that was pressed; closing by
    // name at that point would remove the new one.
    first.lock()->onButton = [this](int) {
        ConfirmBoxOptions next;
        next.name = "DEL_ALERT";
        next.title = "Success";
        next.buttons = {"Okay"};
        toolkit.newConfirmBox(next);
    };
    tapNamed("DEL_ALERT_BTN1");
    EXPECT_TRUE(first.expired());
    auto second = toolkit.find<ConfirmBox>("DEL_ALERT").lock();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->title(), "Success");
    EXPECT_NE(stage.findByText("Success"), nullptr);
}

TEST_F(WidgetFixture, WindowHoldsObjectsAndClosesByName) {
    addFloor();
    WindowOptions options;
    options.name = "WIN_LOCK";
    options.width = kWidth;
    options.height = kHeight;
    auto window = toolkit.newWindow(options);
    window.lock()->addText("Please Wait...");
    display::Point text = centreOf("WIN_LOCK");
    // No position was given in the options, so the window defaults to the middle of the stage.
    EXPECT_NEAR(text.x, kWidth / 2, 1e-6);
    EXPECT_NE(stage.findByText("Please Wait..."), nullptr);
    // The window covers the whole content area, so this point lies on it and the touch must stop
    // there.
    tap(40, 40);
    EXPECT_EQ(floorTouches + floorTaps, 0);

    EXPECT_TRUE(toolkit.close("WIN_LOCK"));
    EXPECT_TRUE(window.expired());
    EXPECT_EQ(stage.findByText("Please Wait..."), nullptr);
    // A second close finds nothing under the name and says so.
    EXPECT_FALSE(toolkit.close("WIN_LOCK"));
    tap(40, 40);
    // The same tap now arrives, which proves that the floor was there all along and that the
    // window had blocked it.
    EXPECT_EQ(floorTouches, 1);
    EXPECT_EQ(floorTaps, 1);
}

TEST_F(WidgetFixture, FindCloseAndDestroyByName) {
    SliderOptions slider;
    slider.name = "SLIDER_SPEED";
    auto speed = toolkit.newSlider(scene, slider);
    ButtonOptions button;
    button.name = "btnConnect";
    toolkit.newButton(scene, button);

    EXPECT_EQ(toolkit.find<Slider>("SLIDER_SPEED").lock(), speed.lock());
    // The name exists but belongs to a slider, so asking for a button gives an empty pointer
    // rather than a wrongly typed one.
    EXPECT_EQ(toolkit.find<Button>("SLIDER_SPEED").lock(), nullptr);
    EXPECT_TRUE(toolkit.find("NOBT_ALERT").expired());
    // Close is for boxes and windows; a slider stays.
    EXPECT_FALSE(toolkit.close("SLIDER_SPEED"));
    EXPECT_FALSE(speed.expired());

    EXPECT_TRUE(toolkit.destroy("SLIDER_SPEED"));
    EXPECT_TRUE(speed.expired());
    // Destroying a widget takes its parts off the stage with it, here the knob.
    EXPECT_EQ(stage.findByName("SLIDER_SPEED_KNOB"), nullptr);
    EXPECT_FALSE(toolkit.destroy("SLIDER_SPEED"));
    EXPECT_EQ(toolkit.names(), std::vector<std::string>{"btnConnect"});
}

TEST_F(WidgetFixture, AWidgetMadeAgainUnderItsNameReplacesTheOldOne) {
    ButtonOptions options;
    options.name = "mbtnConnect";
    options.label = "old";
    auto old = toolkit.newButton(scene, options);
    options.label = "new";
    // The second call under a used name destroys the first widget at once, so its pointer expires
    // and its label leaves the stage.
    auto made = toolkit.newButton(scene, options);
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(stage.findByText("old"), nullptr);
    EXPECT_EQ(toolkit.find<Button>("mbtnConnect").lock()->label(), "new");
}

TEST_F(WidgetFixture, LateTimersOnDestroyedWidgetsAreHarmless) {
    // The widgets get a group of their own, so that their whole view can be removed before they
    // are.
    auto screen = scene.make<display::Group>();
    SliderOptions options;
    options.name = "SLIDER_INCLINE";
    int changes = 0;
    options.onChange = [&](double) { ++changes; };
    std::weak_ptr<Slider> slider = toolkit.newSlider(*screen, options);
    ScrollListOptions list;
    list.name = "LST_HISTORY";
    list.scrollBar = ScrollBar::WhileScrolling;
    list.height = 100;
    list.x = kWidth / 2;
    list.y = kHeight / 2;
    auto history = toolkit.newScrollList(*screen, list);
    for (int i = 0; i < 10; ++i) history.lock()->addRow();
    // A scroll leaves the scroll bar's hiding timer pending.
    drag({kWidth / 2, kHeight / 2 + 30}, {kWidth / 2, kHeight / 2 - 30});
    // Guards the setup: with no timer pending, the rest of the test would prove nothing.
    ASSERT_GT(scheduler.pendingCount(), 0u);

    // The screen's view goes first, as when a scene is released, then the widgets by name.
    screen->removeSelf();
    screen.reset();
    // The callback holds only a weak pointer. The slider is destroyed before the 500 ms are up, so
    // the lock fails and no change is reported.
    scheduler.after(500, [slider] {
        if (auto live = slider.lock()) live->setValue(3, Notify::Yes);
    });
    EXPECT_TRUE(toolkit.destroy("SLIDER_INCLINE"));
    EXPECT_TRUE(toolkit.destroy("LST_HISTORY"));
    // Far enough for both the callback above and the scroll bar's timer to come due.
    scheduler.advance(5000);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(WidgetFixture, TouchFeedbackShowsBrieflyAndLetsTouchesThrough) {
    addFloor();
    toolkit.setTouchFeedback(TouchFeedback::On);
    tap(100, 120);
    // The ring is drawn where the finger is, yet the floor still gets the touch and the tap.
    EXPECT_EQ(floorTouches, 1);
    EXPECT_EQ(floorTaps, 1);
    display::Object* ring = stage.findByName(Ripples::kRippleName);
    ASSERT_NE(ring, nullptr);
    EXPECT_NEAR(ring->x, 100, 1e-9);
    EXPECT_NEAR(ring->y, 120, 1e-9);
    // The extra 50 ms leaves room for the last step and the removal.
    scheduler.advance(Ripples::kRippleMs + 50);
    EXPECT_EQ(stage.findByName(Ripples::kRippleName), nullptr);
    EXPECT_EQ(stage.overlayLayer().numChildren(), 1u);  // only the feedback layer stays

    // Above a confirm box too, which still swallows the touch.
    ConfirmBoxOptions box;
    box.name = "NOBT_ALERT";
    box.buttons = {"Okay"};
    toolkit.newConfirmBox(box);
    tap(10, 10);
    EXPECT_NE(stage.findByName(Ripples::kRippleName), nullptr);
    // Still 1 from the first tap: the ring appears above the box, but the touch ends at the box.
    EXPECT_EQ(floorTouches, 1);
    EXPECT_EQ(floorTaps, 1);

    toolkit.setTouchFeedback(TouchFeedback::Off);
    // Lets the ring of the previous tap run out; otherwise the search below could find that one
    // instead of a new one.
    scheduler.advance(Ripples::kRippleMs + 50);
    toolkit.close("NOBT_ALERT");
    tap(100, 120);
    EXPECT_EQ(stage.findByName(Ripples::kRippleName), nullptr);
    EXPECT_EQ(floorTouches, 2);
    EXPECT_EQ(floorTaps, 2);
}

TEST_F(WidgetFixture, OrientationsAreLandscapeUnlessSet) {
    EXPECT_EQ(toolkit.allowedOrientations(),
              (std::vector<Orientation>{Orientation::LandscapeRight, Orientation::LandscapeLeft}));
    // Setting replaces the whole list rather than adding to it.
    toolkit.setAllowedOrientations({Orientation::LandscapeLeft});
    EXPECT_EQ(toolkit.allowedOrientations(), std::vector<Orientation>{Orientation::LandscapeLeft});
}

}  // namespace
}  // namespace pacelink::widgets::testing
