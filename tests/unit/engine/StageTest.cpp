// Hit testing, touch and tap dispatch, focus, and the inspection the scripted driver uses.

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/display/Shapes.h"
#include "engine/display/Stage.h"
#include "engine/headless/RecordingLog.h"

namespace pacelink::display {
namespace {

class StageTest : public ::testing::Test {
protected:
    // A rectangle whose top left corner is at (x, y) of `parent`.
    std::shared_ptr<Rect> box(Group& parent, const std::string& name, double x, double y, double w,
                              double h) {
        // Both anchors go to 0 because a shape is otherwise placed by its centre. Later boxes in
        // the same parent lie above earlier ones, so the order of the calls in a test decides what
        // is on top.
        auto rect = parent.make<Rect>(w, h);
        rect->name = name;
        rect->anchorX = 0;
        rect->anchorY = 0;
        rect->x = x;
        rect->y = y;
        return rect;
    }

    std::shared_ptr<Group> group(Group& parent, const std::string& name) {
        auto g = parent.make<Group>();
        g->name = name;
        return g;
    }

    // Records every touch an object hears as "name:phase", and stops it when asked.
    void listen(Object& object, bool stops = false) {
        // The name is copied when the listener is added, so it must be set before this call. The
        // copy also means that the listener doesn't need the object to be alive to report it. The
        // phase is used as an index, which ties the order of kPhases to the order of TouchPhase.
        object.addTouchListener([this, name = object.name, stops](const TouchEvent& e) {
            static const char* const kPhases[] = {"began", "moved", "ended", "cancelled"};
            heard.push_back(name + ":" + kPhases[static_cast<int>(e.phase)]);
            return stops;
        });
    }

    void listenTap(Object& object, bool stops = false) {
        object.addTapListener([this, name = object.name, stops](const TapEvent&) {
            heard.push_back(name + ":tap");
            return stops;
        });
    }

    std::vector<std::string> hitNames(double x, double y) {
        std::vector<std::string> out;
        for (Object* o : stage.hitTest(x, y)) {
            // The layers and the root carry no name and drop out here, as do unnamed groups. A
            // test that needs them has to call hitTest() itself.
            if (!o->name.empty()) out.push_back(o->name);
        }
        return out;
    }

    void tapAt(double x, double y) {
        stage.touch(TouchPhase::Began, x, y);
        stage.touch(TouchPhase::Ended, x, y);
    }

    // The order of these members matters: the guard is built on the log and the stage on the
    // guard, so each must be constructed before its user and destroyed after it.
    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    Stage stage{guard, 480, 320};
    std::vector<std::string> heard;
};

// Children are searched from the last drawn to the first, and a group is listed after its children
// and only if one of them is hit. At (120, 115) the label lies over the face, and both precede
// their button. At (250, 115) no child of the button is hit, so the button is missing although it
// is in the scene.
TEST_F(StageTest, HitTestingGoesTopmostFirstWithGroupsAfterTheirHitChildren) {
    auto scene = group(stage.sceneLayer(), "scene");
    box(*scene, "background", 0, 0, 480, 320);
    auto button = group(*scene, "button");
    box(*button, "face", 100, 100, 80, 40);
    box(*button, "label", 110, 110, 40, 20);
    box(*scene, "elsewhere", 300, 0, 10, 10);
    auto modal = group(stage.overlayLayer(), "modal");
    box(*modal, "shade", 0, 0, 200, 320);

    EXPECT_EQ(hitNames(120, 115),
              (std::vector<std::string>{"shade", "modal", "label", "face", "button", "background", "scene"}));
    EXPECT_EQ(hitNames(250, 115), (std::vector<std::string>{"background", "scene"}));
    EXPECT_EQ(hitNames(305, 5), (std::vector<std::string>{"elsewhere", "background", "scene"}));
    EXPECT_TRUE(hitNames(500, 5).empty());
    // The layers and the root are there too, each after what it holds.
    const auto top = stage.hitTest(120, 115);
    // The ten are shade, modal and the overlay layer, then label, face, button, background, scene
    // and the scene layer, and finally the root.
    ASSERT_EQ(top.size(), 10u);
    EXPECT_EQ(top[2], &stage.overlayLayer());
    EXPECT_EQ(top[8], &stage.sceneLayer());
    EXPECT_EQ(top[9], &stage.root());
}

// An object takes part if it is visible with an alpha above 0, or if it is hit-testable. The same
// condition is asked of each group above it, so a flag on the child can't make up for a hidden
// group, while a flag on the hidden group lets its shown children be hit.
TEST_F(StageTest, OnlyShownOrHitTestableObjectsAreHit) {
    struct Case {
        const char* name;
        bool groupVisible;
        double groupAlpha;
        bool groupHitTestable;
        bool visible;
        double alpha;
        bool hitTestable;
        bool hit;
    };
    const std::vector<Case> cases = {
        {"shown", true, 1, false, true, 1, false, true},
        {"invisible", true, 1, false, false, 1, false, false},
        {"transparent", true, 1, false, true, 0, false, false},
        {"faint", true, 1, false, true, 0.01, false, true},
        {"invisible but hit-testable", true, 1, false, false, 1, true, true},
        {"transparent but hit-testable", true, 1, false, true, 0, true, true},
        {"inside an invisible group", false, 1, false, true, 1, false, false},
        {"inside a transparent group", true, 0, false, true, 1, false, false},
        {"hit-testable inside an invisible group", false, 1, false, true, 1, true, false},
        {"inside an invisible hit-testable group", false, 1, true, true, 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The box of the previous case lies at the same place and would otherwise be hit too.
        stage.sceneLayer().removeAll();
        auto g = group(stage.sceneLayer(), "g");
        g->isVisible = c.groupVisible;
        g->alpha = c.groupAlpha;
        g->isHitTestable = c.groupHitTestable;
        auto r = box(*g, "r", 0, 0, 50, 50);
        r->isVisible = c.visible;
        r->alpha = c.alpha;
        r->isHitTestable = c.hitTestable;
        EXPECT_EQ(hitNames(25, 25),
                  c.hit ? (std::vector<std::string>{"r", "g"}) : std::vector<std::string>{});
    }
}

TEST_F(StageTest, HitTestingHonoursScaleAndAnchors) {
    auto g = group(stage.sceneLayer(), "g");
    g->x = 100;
    g->xScale = g->yScale = 2;
    auto icon = g->make<Image>("menu/program.png", 20, 20);  // centred on (100, 0), 40 wide
    icon->name = "icon";
    // The icon covers x from 80 to 120 and y from -20 to 20 once scaled, so (119, 19) is just
    // inside its corner and x = 121 just outside.
    EXPECT_EQ(hitNames(119, 19), (std::vector<std::string>{"icon", "g"}));
    EXPECT_TRUE(hitNames(121, 0).empty());
    auto label = g->make<Text>("Programs", "", 10);
    label->name = "label";
    label->y = 30;  // 44 by 12, centred on (100, 60), scaled to 88 by 24
    // The scaled label spans x from 56 to 144 and y from 48 to 72, so the two points lie one unit
    // either side of its right edge.
    EXPECT_EQ(hitNames(143, 71), (std::vector<std::string>{"label", "g"}));
    EXPECT_TRUE(hitNames(145, 71).empty());
}

TEST_F(StageTest, ATouchGoesDownTheHitListUntilAListenerStopsIt) {
    auto scene = group(stage.sceneLayer(), "scene");
    auto background = box(*scene, "background", 0, 0, 480, 320);
    auto button = group(*scene, "button");
    auto face = box(*button, "face", 100, 100, 80, 40);
    listen(*background);
    listen(*button);
    listen(*face);
    stage.touch(TouchPhase::Began, 120, 110);
    EXPECT_EQ(heard, (std::vector<std::string>{"face:began", "button:began", "background:began"}));

    heard.clear();
    // Listeners add up, so the recording one must go before the stopping one is added, or the face
    // would be heard twice.
    face->clearListeners();
    listen(*face, true);
    // A listener that returns true ends the delivery for everything further down the hit list, the
    // face's own parent group included.
    stage.touch(TouchPhase::Moved, 121, 110);
    EXPECT_EQ(heard, (std::vector<std::string>{"face:moved"}));

    heard.clear();
    stage.touch(TouchPhase::Moved, 300, 300);  // no focus: whatever is under the finger
    EXPECT_EQ(heard, (std::vector<std::string>{"background:moved"}));
}

TEST_F(StageTest, TheFocusedObjectGetsTheRestOfTheTouchUntilItEnds) {
    for (const TouchPhase last : {TouchPhase::Ended, TouchPhase::Cancelled}) {
        SCOPED_TRACE(last == TouchPhase::Ended ? "ended" : "cancelled");
        stage.sceneLayer().removeAll();
        heard.clear();
        auto background = box(stage.sceneLayer(), "background", 0, 0, 480, 320);
        auto slider = box(stage.sceneLayer(), "slider", 100, 100, 200, 20);
        listen(*background);
        // The listener is stored in the slider, so capturing a shared pointer to it would make the
        // slider own itself and never be freed. The handle does not keep it alive.
        Handle<Object> held = slider;
        // This listener returns false and comes before the recording one, so the same began touch
        // still reaches the recorder and then the background. Setting the focus doesn't cut short
        // the event in progress.
        slider->addTouchListener([this, held](const TouchEvent& e) {
            if (e.phase == TouchPhase::Began) stage.setFocus(held.lock());
            return false;
        });
        listen(*slider);
        stage.touch(TouchPhase::Began, 150, 110);
        // (400, 300) is far outside the slider, which ends at (300, 120). Only the focus brings
        // this touch to it, and the background under the finger hears nothing.
        stage.touch(TouchPhase::Moved, 400, 300);
        stage.touch(last, 450, 310);
        // The began touch went on down; the rest went only to the focused slider.
        const std::string end = last == TouchPhase::Ended ? "slider:ended" : "slider:cancelled";
        EXPECT_EQ(heard, (std::vector<std::string>{"slider:began", "background:began", "slider:moved", end}));

        // The focus is gone after the touch: the next one starts from the hit list again.
        heard.clear();
        stage.touch(TouchPhase::Moved, 400, 300);
        EXPECT_EQ(heard, (std::vector<std::string>{"background:moved"}));
    }
}

TEST_F(StageTest, AFocusOnADeadObjectFallsBackToTheHitList) {
    auto background = box(stage.sceneLayer(), "background", 0, 0, 480, 320);
    listen(*background);
    // This rectangle is never put on the stage and the test holds the only reference. The stage
    // must not keep its focus alive: if it did, the move below would go to the rectangle and the
    // background would not hear it.
    auto gone = std::make_shared<Rect>(10, 10);
    stage.touch(TouchPhase::Began, 5, 5);
    stage.setFocus(gone);
    gone.reset();
    stage.touch(TouchPhase::Moved, 6, 6);
    EXPECT_EQ(heard, (std::vector<std::string>{"background:began", "background:moved"}));
}

// The slop is tried just at and just past its limit. (6, 8) lies 10 units from the start and still
// taps, while (8, 7) lies about 10.6 away and does not, though neither moves more than 8 along an
// axis.
TEST_F(StageTest, ATouchThatEndsNearItsStartIsAlsoATap) {
    struct Case {
        const char* name;
        double dx, dy;
        TouchPhase last;
        bool tap;
    };
    const std::vector<Case> cases = {
        {"still", 0, 0, TouchPhase::Ended, true},          {"within the slop", 6, 8, TouchPhase::Ended, true},
        {"just past it", 8, 7, TouchPhase::Ended, false},  {"a drag", 50, 0, TouchPhase::Ended, false},
        {"cancelled", 0, 0, TouchPhase::Cancelled, false},
    };
    // The button is large enough to hold the end of every case, even the drag to (100, 50), so a
    // missing tap is due to the distance or the phase and not to leaving the button.
    auto button = box(stage.sceneLayer(), "button", 0, 0, 200, 200);
    listenTap(*button);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        stage.touch(TouchPhase::Began, 50, 50);
        stage.touch(c.last, 50 + c.dx, 50 + c.dy);
        EXPECT_EQ(heard, c.tap ? std::vector<std::string>{"button:tap"} : std::vector<std::string>{});
    }
    heard.clear();
    // The last case was cancelled after starting at this very point. A start kept beyond its touch
    // would turn this end into a tap.
    stage.touch(TouchPhase::Ended, 50, 50);  // an end without a beginning is no tap
    EXPECT_TRUE(heard.empty());
}

// The ended touch is delivered in full before the tap begins its own way down the hit list.
// Stopping works for each event by itself: a tap listener that returns true keeps the tap from the
// background.
TEST_F(StageTest, TapsPropagateLikeTouchesAndFollowTheEndedTouch) {
    auto background = box(stage.sceneLayer(), "background", 0, 0, 480, 320);
    auto button = box(stage.sceneLayer(), "button", 0, 0, 100, 100);
    listenTap(*background);
    listenTap(*button);
    listen(*button);
    tapAt(10, 10);
    EXPECT_EQ(heard,
              (std::vector<std::string>{"button:began", "button:ended", "button:tap", "background:tap"}));
    heard.clear();
    // This drops touch and tap listeners alike, which is why the second tap leaves no
    // "button:began" or "button:ended" behind.
    button->clearListeners();
    listenTap(*button, true);
    tapAt(10, 10);
    EXPECT_EQ(heard, (std::vector<std::string>{"button:tap"}));
}

TEST_F(StageTest, AnEndedListenerThatChangesTheScreenDoesNotTapTheNewOne) {
    auto oldScene = group(stage.sceneLayer(), "old");
    auto button = box(*oldScene, "button", 0, 0, 100, 100);
    std::shared_ptr<Rect> fresh;
    button->addTouchListener([&](const TouchEvent& e) {
        if (e.phase != TouchPhase::Ended) return true;
        // The test still holds the old scene and the button, so both stay alive after this. The
        // button misses its tap because it is no longer on the stage, not because it is gone.
        oldScene->removeSelf();
        // The new box takes the same place under the finger. Looking up the tap's targets only
        // after this listener had run would hit it.
        fresh = box(stage.sceneLayer(), "fresh", 0, 0, 100, 100);
        listenTap(*fresh);
        return true;
    });
    listenTap(*button);
    tapAt(10, 10);
    // The old button left the stage and the new one was not under the finger at the end.
    EXPECT_TRUE(heard.empty());
    ASSERT_TRUE(fresh);
    // This time the box is there from the began touch on, so it gets an ordinary tap.
    tapAt(10, 10);
    EXPECT_EQ(heard, (std::vector<std::string>{"fresh:tap"}));
}

TEST_F(StageTest, ListenersMayRemoveObjectsWhileATouchIsDelivered) {
    auto scene = group(stage.sceneLayer(), "scene");
    auto bottom = box(*scene, "bottom", 0, 0, 100, 100);
    auto middle = box(*scene, "middle", 0, 0, 100, 100);
    auto top = box(*scene, "top", 0, 0, 100, 100);
    Handle<Object> topHandle = top, middleHandle = middle, sceneHandle = scene;
    listen(*bottom);
    // Returning false lets the event go on after the removals. The middle box was under the finger
    // when the touch began its way down, but it is dead by its turn and has to be skipped, while
    // the bottom one still hears the touch.
    top->addTouchListener([&](const TouchEvent&) {
        heard.push_back("top removes itself and the middle");
        topHandle.lock()->removeSelf();
        middleHandle.lock()->removeSelf();
        return false;
    });
    listen(*middle);
    // With these references dropped the scene alone owns the boxes, so removeSelf() destroys them
    // at once, the top one while its own listener is running.
    top.reset();
    middle.reset();
    bottom.reset();
    stage.touch(TouchPhase::Began, 10, 10);
    EXPECT_EQ(heard, (std::vector<std::string>{"top removes itself and the middle", "bottom:began"}));
    EXPECT_TRUE(topHandle.expired());
    EXPECT_TRUE(middleHandle.expired());

    // A listener that drops the whole scene, its own group included.
    heard.clear();
    auto last = box(*scene, "last", 0, 0, 100, 100);
    last->addTouchListener([&](const TouchEvent&) {
        stage.sceneLayer().removeAll();
        return false;
    });
    // Again only the tree holds these objects. Emptying the layer then destroys the rest of the
    // hit list, including the bottom box, which is still listening but must not be heard.
    last.reset();
    scene.reset();
    stage.touch(TouchPhase::Moved, 10, 10);
    EXPECT_TRUE(sceneHandle.expired());
    EXPECT_TRUE(heard.empty());
}

// An exception is caught for each event, so one tap on the faulty box logs three lines: began,
// ended and the tap itself. It also counts as a stop, since the background below hears none of
// them, yet a failed ended touch doesn't prevent the tap.
TEST_F(StageTest, AListenerThatThrowsIsLoggedAndEndsTheEvent) {
    auto background = box(stage.sceneLayer(), "background", 0, 0, 480, 320);
    auto faulty = box(stage.sceneLayer(), "faulty", 0, 0, 100, 100);
    listen(*background);
    faulty->addTouchListener([](const TouchEvent&) -> bool { throw std::runtime_error("nil value"); });
    faulty->addTapListener([](const TapEvent&) -> bool { throw std::runtime_error("tap failed"); });
    tapAt(10, 10);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Handling the unhandled error nil value",
                                                   "Handling the unhandled error nil value",
                                                   "Handling the unhandled error tap failed"}));
    EXPECT_TRUE(heard.empty());
    // A point outside the faulty box shows that the stage still delivers events after the
    // failures.
    tapAt(300, 300);
    EXPECT_EQ(heard, (std::vector<std::string>{"background:began", "background:ended"}));
}

// The search runs from the topmost object down and passes over those that aren't shown, so a
// hidden twin gives way to the one beneath it.
TEST_F(StageTest, FindingGivesTheTopmostObjectTheUserSees) {
    auto scene = group(stage.sceneLayer(), "scene");
    auto under = box(*scene, "BTN_OK", 0, 0, 10, 10);
    auto over = box(*scene, "BTN_OK", 0, 0, 10, 10);
    auto caption = scene->make<Text>("OK", "", 12);
    EXPECT_EQ(stage.findByName("BTN_OK"), over.get());
    EXPECT_EQ(stage.findByText("OK"), caption.get());
    EXPECT_EQ(stage.findByName("scene"), scene.get());

    over->alpha = 0;
    EXPECT_EQ(stage.findByName("BTN_OK"), under.get());
    under->isVisible = false;
    EXPECT_EQ(stage.findByName("BTN_OK"), nullptr);
    under->isVisible = true;
    // Being hit-testable does not help when the scene above is hidden: nothing inside it is found,
    // by name or by text.
    under->isHitTestable = true;
    scene->isVisible = false;
    EXPECT_EQ(stage.findByName("BTN_OK"), nullptr);
    EXPECT_EQ(stage.findByText("OK"), nullptr);
    EXPECT_EQ(stage.findByName("nothing"), nullptr);

    // A modal box in the overlay is above every scene.
    scene->isVisible = true;
    // Both captions are shown now, and the overlay wins because it is drawn after the scene layer.
    auto boxText = stage.overlayLayer().make<Text>("OK", "", 12);
    EXPECT_EQ(stage.findByText("OK"), boxText.get());
}

// Positions are carried through each group's offset and scale. The speed text stands at x = 10 +
// 100 + 2 * 5 = 120 and y = 20 + 2 * 7 = 34, the title at (10 + 240, 20 + 15).
TEST_F(StageTest, DescribedTextsComeInDrawingOrderAtTheirContentAnchors) {
    auto scene = group(stage.sceneLayer(), "scene");
    scene->x = 10;
    scene->y = 20;
    auto title = scene->make<Text>("Programs", "", 16);
    title->name = "title";
    title->x = 240;
    title->y = 15;
    auto panel = scene->make<Group>();
    panel->x = 100;
    panel->xScale = panel->yScale = 2;
    auto speed = panel->make<Text>("8.0", "BEBAS.ttf", 16);
    speed->name = "speed";
    speed->x = 5;
    speed->y = 7;
    speed->anchorX = 1;  // the anchor, not the box, is what is described
    auto hidden = panel->make<Text>("secret", "", 16);
    hidden->isVisible = false;
    auto faded = panel->make<Text>("faded", "", 16);
    faded->alpha = 0;
    scene->make<Rect>(5, 5);
    auto alert = stage.overlayLayer().make<Text>("Bluetooth", "", 20);

    const auto texts = stage.describeTexts();
    // The invisible and the transparent text are left out and the rectangle has none to give. The
    // overlay's text comes last, as it is drawn last.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].name, "title");
    EXPECT_EQ(texts[0].text, "Programs");
    EXPECT_DOUBLE_EQ(texts[0].x, 250);
    EXPECT_DOUBLE_EQ(texts[0].y, 35);
    EXPECT_EQ(texts[1].name, "speed");
    EXPECT_DOUBLE_EQ(texts[1].x, 120);
    EXPECT_DOUBLE_EQ(texts[1].y, 34);
    EXPECT_EQ(texts[2].text, "Bluetooth");
    EXPECT_DOUBLE_EQ(texts[2].x, 0);
}

TEST_F(StageTest, AClippingGroupCutsHitsBoxesAndTheDescriptionToItsClip) {
    // A list viewport from (0, 0) to (100, 50) in a group moved to (10, 10), holding a row
    // that straddles its lower edge and a row wholly below it.
    auto list = group(stage.sceneLayer(), "list");
    list->x = 10;
    list->y = 10;
    // The clip is in the group's own coordinates, so on the stage it reaches from (10, 10) to
    // (110, 60).
    list->clip = Bounds{0, 0, 100, 50};
    auto straddling = box(*list, "straddling", 0, 30, 100, 40);
    listenTap(*straddling);
    auto below = box(*list, "below", 0, 60, 100, 40);
    auto label = list->make<Text>("Row", "", 10);
    label->name = "label";
    label->x = 50;
    label->y = 80;  // in the row below, out of sight

    struct Case {
        const char* what;
        double x, y;
        std::vector<std::string> hits;
    };
    // The second point lies inside the row's unclipped box, which runs down to y = 80 on the
    // stage, but below the clip's edge at 60. The list isn't hit there either, since none of its
    // children is.
    const std::vector<Case> cases = {
        {"the shown part of a row", 50, 50, {"straddling", "list"}},
        {"the cut-off part of a row", 50, 70, {}},
        {"a row wholly outside", 50, 90, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hitNames(c.x, c.y), c.hits);
    }

    // Without the clip the row would run from 10 + 30 = 40 to 80. The clip cuts it at 60, and the
    // row below, which starts at 70, has nothing left.
    const Bounds shown = straddling->contentBounds();
    EXPECT_DOUBLE_EQ(shown.yMin, 40);
    EXPECT_DOUBLE_EQ(shown.yMax, 60);
    EXPECT_TRUE(below->contentBounds().isEmpty());
    EXPECT_DOUBLE_EQ(list->contentBounds().yMax, 60);

    const ScreenDescription screen = stage.describe();
    EXPECT_TRUE(screen.texts.empty());
    // Only the straddling row has a listener, and its reported box is the part in view, so a
    // driver that aims inside the box meets the row.
    ASSERT_EQ(screen.controls.size(), 1u);
    EXPECT_EQ(screen.controls[0].name, "straddling");
    EXPECT_DOUBLE_EQ(screen.controls[0].bounds.yMax, 60);
    EXPECT_EQ(screen.controls[0].layer, "list");
}

TEST_F(StageTest, TheDescriptionTellsControlsLayersAndWhatABackdropCovers) {
    auto screen = stage.sceneLayer().make<Group>();  // a scene's view has no name
    auto background = box(*screen, "background", 0, 0, 480, 320);
    listen(*background);  // the whole screen's touch area is no control
    auto readings = group(*screen, "readings");
    auto inner = group(*readings, "inner");
    // The text sits two groups deep, in "inner" within "readings", to tell the outermost named
    // group from the nearest one.
    auto speed = inner->make<Text>("8.0", "", 20);
    speed->name = "speed";
    speed->x = 50;
    speed->y = 50;
    auto edge = readings->make<Text>("edge", "", 20);
    edge->name = "edge";
    edge->x = 200;
    edge->y = 100;
    auto area = box(*readings, "area", 40, 200, 20, 20);
    // Out of sight but hit-testable and with a tap listener, it must still be listed as a control.
    area->isVisible = false;
    area->isHitTestable = true;
    listenTap(*area);
    auto overlay = group(*screen, "overlay");
    auto shade = box(*overlay, "shade", 0, 0, 200, 300);
    shade->fill = {0, 0, 0, 1};
    // An opaque fill at half alpha is enough to count as a backdrop, while 0.4 below is not. The
    // shade reaches to (200, 300): the speed text and the area lie wholly within it, but the edge
    // text is centred on x = 200 and sticks out by half.
    shade->alpha = 0.5;
    // This box holds the whole edge text, so that text would be reported as covered if 0.4 were
    // enough.
    auto faint = box(*overlay, "faint", 0, 0, 400, 300);
    faint->fill = {0, 0, 0, 1};
    faint->alpha = 0.4;  // too faint to hide anything
    auto go = box(*overlay, "go", 100, 100, 40, 40);
    listenTap(*go);

    const ScreenDescription described = stage.describe();
    ASSERT_EQ(described.texts.size(), 2u);
    EXPECT_EQ(described.texts[0].name, "speed");
    EXPECT_EQ(described.texts[0].layer, "readings");  // the outermost named group
    EXPECT_TRUE(described.texts[0].isCovered);
    EXPECT_EQ(described.texts[1].name, "edge");
    EXPECT_FALSE(described.texts[1].isCovered);  // the shade holds only part of it
    // Covering depends on drawing order as well as place: the area and the go button both lie
    // inside the shade, but only the area is drawn before it.
    ASSERT_EQ(described.controls.size(), 2u);
    EXPECT_EQ(described.controls[0].name, "area");  // invisible, but a finger finds it
    EXPECT_TRUE(described.controls[0].isCovered);
    EXPECT_EQ(described.controls[1].name, "go");
    EXPECT_EQ(described.controls[1].layer, "overlay");
    EXPECT_FALSE(described.controls[1].isCovered);  // drawn after the shade
}

}  // namespace
}  // namespace pacelink::display
