// The scene manager: the order and timing of phases for every transition, the previous
// scene, the release of hidden scenes, and phases that change scenes themselves.

#include <gtest/gtest.h>

#include <stdexcept>

#include "SceneTestWorld.h"

namespace pacelink::scenegraph {
namespace {

using testing::Events;
using testing::SceneTestWorld;

// The three view properties these tests compare, in the order the case tables list them. A view at
// rest is {0, 0, 1}.
struct Placement {
    double x, y, alpha;
};

// The tolerance of 1e-9 leaves room for rounding only, so call this at a time when the tweens have
// just stepped; between steps a view lags behind the exact position. The trace line tells a
// failure of the old view from one of the new view.
void expectPlacement(const display::Group& view, Placement expected, const char* which) {
    SCOPED_TRACE(which);
    EXPECT_NEAR(view.x, expected.x, 1e-9);
    EXPECT_NEAR(view.y, expected.y, 1e-9);
    EXPECT_NEAR(view.alpha, expected.alpha, 1e-9);
}

// Each case runs on one timeline: scene a is shown at 0, the change to b starts at 1000, and with
// the default duration of 800 ms it ends at 1800. A fresh world per case keeps journals and clocks
// apart.
TEST(SceneManagerTest, EveryTransitionRunsWillAtOnceAndDidWhenItEnds) {
    constexpr double W = SceneTestWorld::kWidth, H = SceneTestWorld::kHeight;
    struct Case {
        const char* name;
        Transition transition;
        Placement oldAtHalf, newAtHalf;  // 400 ms in, a multiple of the tween step
    };
    // With a width of 480, a slide to the left has the old view at -240 and the new one at 240
    // after 400 ms, so they stay one screen apart. A fade works in two halves instead: at 400 ms
    // the old view has gone to alpha 0 and the new one has not begun to appear, hence zero for
    // both.
    const std::vector<Case> cases = {
        {"fade", Transition::Fade, {0, 0, 0}, {0, 0, 0}},
        {"slide left", Transition::SlideLeft, {-W / 2, 0, 1}, {W / 2, 0, 1}},
        {"slide right", Transition::SlideRight, {W / 2, 0, 1}, {-W / 2, 0, 1}},
        {"slide up", Transition::SlideUp, {0, -H / 2, 1}, {0, H / 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneTestWorld world;
        ASSERT_TRUE(world.manager.gotoScene("a", Transition::None));
        // The first scene has nothing to replace, so no hide phase is recorded, and without a
        // transition both show phases carry the same stamp.
        EXPECT_EQ(world.take(), (Events{"0 a create", "0 a show will", "0 a show did", "0 shown a"}));
        world.scheduler.advance(1000);

        ASSERT_TRUE(world.manager.gotoScene("b", c.transition));
        // These three events are already in the journal when gotoScene returns, before time moves.
        // The new scene is created before the old one is told that it will hide.
        EXPECT_EQ(world.take(), (Events{"1000 b create", "1000 a hide will", "1000 b show will"}));
        // The names switch when the change starts, not when it ends, so code that asks during the
        // transition already gets b as the current scene.
        EXPECT_EQ(world.manager.currentName(), "b");
        EXPECT_EQ(world.manager.previousName(), "a");
        EXPECT_TRUE(world.manager.isTransitioning());
        const auto oldView = world.manager.view("a");
        const auto newView = world.manager.view("b");
        ASSERT_TRUE(oldView && newView);
        EXPECT_EQ(world.stage.sceneLayer().children().back(), newView);

        world.scheduler.advance(400);
        expectPlacement(*oldView, c.oldAtHalf, "old view half way");
        expectPlacement(*newView, c.newAtHalf, "new view half way");
        EXPECT_TRUE(oldView->isVisible);
        if (c.transition == Transition::Fade) {
            // This brings the fade to 608 ms, which is 208 ms into the second half. A linear fade
            // would stand at 208 / 400 = 0.52, so the check allows 0.05 around one half.
            world.scheduler.advance(208);  // the fade-in is half done 200 ms into its 400
            EXPECT_NEAR(newView->alpha, 0.5, 0.05);
        }

        // The fade case has advanced further than the slides, so the step is worked out from the
        // clock: 191 ms from 1608, or 399 ms from 1400. Either way the clock stops one millisecond
        // before the end, where no did phase may have run yet.
        world.scheduler.advance(1799 - world.scheduler.nowMs());
        EXPECT_TRUE(world.take().empty());
        world.scheduler.advance(1);
        EXPECT_EQ(world.take(), (Events{"1800 a hide did", "1800 b show did", "1800 shown b"}));
        EXPECT_FALSE(world.manager.isTransitioning());
        EXPECT_FALSE(oldView->isVisible);
        EXPECT_TRUE(newView->isVisible);
        // The hidden view is put back to its rest placement too. Without that, a scene that left
        // by a slide or a fade would still be off screen or transparent when it is next shown
        // without a transition.
        expectPlacement(*oldView, {0, 0, 1}, "old view at rest");
        expectPlacement(*newView, {0, 0, 1}, "new view at rest");

        world.scheduler.advance(5000);
        EXPECT_TRUE(world.take().empty());
        // An empty queue shows that neither the transition timer nor the tweens keep re-arming
        // themselves once the change is over.
        EXPECT_EQ(world.scheduler.pendingCount(), 0u);
    }
}

// A duration of zero or below takes the same immediate path as Transition::None, and None ignores
// the 800 ms it is given.
TEST(SceneManagerTest, NoTransitionOrNoTimeChangesAtOnce) {
    for (const auto& [transition, timeMs] : std::vector<std::pair<Transition, std::int64_t>>{
             {Transition::None, 800}, {Transition::Fade, 0}, {Transition::SlideUp, -5}}) {
        SceneTestWorld world;
        world.manager.gotoScene("a", Transition::None);
        world.take();
        world.manager.gotoScene("b", transition, timeMs);
        // The whole sequence runs inside the one gotoScene call, as the clock is not advanced
        // here. The order is that of a timed change: both will phases, then both did phases, then
        // the shown event.
        EXPECT_EQ(world.take(), (Events{"0 b create", "0 a hide will", "0 b show will", "0 a hide did",
                                        "0 b show did", "0 shown b"}));
        EXPECT_FALSE(world.manager.isTransitioning());
    }
}

// A refused change returns false and leaves no trace: no phase, no new previous name, no restart
// of a transition that is under way.
TEST(SceneManagerTest, TheCurrentSceneAndUnknownNamesChangeNothing) {
    SceneTestWorld world;
    EXPECT_EQ(world.manager.current(), nullptr);
    EXPECT_FALSE(world.manager.gotoScene("nowhere", Transition::Fade));
    world.manager.gotoScene("a", Transition::SlideLeft);
    world.take();
    EXPECT_FALSE(world.manager.gotoScene("a", Transition::Fade));  // even while it comes in
    world.scheduler.advance(800);
    EXPECT_FALSE(world.manager.gotoScene("a", Transition::Fade));
    EXPECT_FALSE(world.manager.gotoScene("nowhere", Transition::None));
    // These come from the first slide alone and at its original end time, so the refused request
    // made while the scene was coming in did not cut it short or prolong it.
    EXPECT_EQ(world.take(), (Events{"800 a show did", "800 shown a"}));
    EXPECT_EQ(world.manager.currentName(), "a");
    EXPECT_EQ(world.manager.previousName(), "");
    EXPECT_NE(world.manager.current(), nullptr);
    EXPECT_EQ(world.manager.view("nowhere"), nullptr);
}

// The last step returns to a from c and expects c, so the previous name is the scene just left and
// not an entry popped from a history. It is read both during the slide and after it, because
// completing a change must not alter it.
TEST(SceneManagerTest, PreviousNameIsTheSceneCurrentBeforeTheLastChange) {
    SceneTestWorld world;
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"a", ""}, {"b", "a"}, {"c", "b"}, {"a", "c"}};
    for (const auto& [to, previous] : steps) {
        world.manager.gotoScene(to, Transition::SlideRight);
        EXPECT_EQ(world.manager.previousName(), previous) << "going to " << to;
        world.scheduler.advance(800);
        EXPECT_EQ(world.manager.previousName(), previous) << "after going to " << to;
    }
}

// A second change does not run beside the first: at 300 ms the move from a to b is finished early,
// its did phases stamped 300 instead of 800, and only then is c created and b told to hide.
TEST(SceneManagerTest, AChangeDuringATransitionCompletesItFirst) {
    SceneTestWorld world;
    world.manager.gotoScene("a", Transition::None);
    world.manager.gotoScene("b", Transition::SlideLeft);
    world.take();
    world.scheduler.advance(300);
    world.manager.gotoScene("c", Transition::Fade);
    EXPECT_EQ(world.take(), (Events{"300 a hide did", "300 b show did", "300 shown b", "300 c create",
                                    "300 b hide will", "300 c show will"}));
    EXPECT_EQ(world.manager.previousName(), "b");
    EXPECT_FALSE(world.manager.view("a")->isVisible);
    // This step runs from 300 to 1099 and so passes 800, where the first change would have ended.
    // Had its timer survived, did phases would be recorded twice or too early.
    world.scheduler.advance(799);
    EXPECT_TRUE(world.take().empty());  // the first change's timer at 800 is gone
    // The new change gets its full duration from its own start: 300 + 800 = 1100.
    world.scheduler.advance(1);
    EXPECT_EQ(world.take(), (Events{"1100 b hide did", "1100 c show did", "1100 shown c"}));
}

// The interrupted change hides a for a moment, but hiding does not destroy a view, so a comes back
// without a create phase and with the same view object.
TEST(SceneManagerTest, GoingBackToTheSceneThatIsLeavingReusesItsView) {
    SceneTestWorld world;
    world.manager.gotoScene("a", Transition::None);
    const auto viewA = world.manager.view("a");
    world.manager.gotoScene("b", Transition::SlideLeft);
    world.take();
    world.scheduler.advance(200);
    world.manager.gotoScene("a", Transition::SlideRight);
    EXPECT_EQ(world.take(), (Events{"200 a hide did", "200 b show did", "200 shown b", "200 b hide will",
                                    "200 a show will"}));
    EXPECT_EQ(world.manager.view("a"), viewA);
    EXPECT_TRUE(viewA->isVisible);
    // The returning view starts a full width to the left, where a slide to the right begins, and
    // does not carry on from the spot the interrupted slide had moved it to.
    EXPECT_DOUBLE_EQ(viewA->x, -SceneTestWorld::kWidth);
    world.scheduler.advance(800);
    EXPECT_EQ(world.take(), (Events{"1000 b hide did", "1000 a show did", "1000 shown a"}));
    EXPECT_EQ(world.made["a"], 1);
    // Both lookups must give one and the same title, which a second create on the kept view would
    // have duplicated.
    EXPECT_EQ(world.stage.findByName("a_title"), world.stage.findByText("a"));
    // The view of b still exists, since nothing released it, but it is hidden, and the lookup by
    // name passes over hidden objects.
    EXPECT_EQ(world.stage.findByName("b_title"), nullptr);
}

// Both modes destroy the hidden views. They differ in the scene object: KeepModules holds on to
// it, so the factory has run once for a in the end, while Entirely drops it and the factory runs a
// second time.
TEST(SceneManagerTest, RemovingHiddenScenesKeepsOrDropsTheirModules) {
    struct Case {
        const char* name;
        RemoveMode mode;
        int madeAfterReturn;
    };
    for (const auto& c : std::vector<Case>{{"keep modules", RemoveMode::KeepModules, 1},
                                           {"entirely", RemoveMode::Entirely, 2}}) {
        SCOPED_TRACE(c.name);
        SceneTestWorld world;
        world.manager.gotoScene("a", Transition::None);
        world.manager.gotoScene("b", Transition::None);
        world.manager.gotoScene("c", Transition::None);
        // Returning to b leaves a hidden scene on either side of it in name order, so the release
        // has to step over the current one.
        world.manager.gotoScene("b", Transition::None);
        // A weak handle, so that the test does not itself keep the view alive; its expiry then
        // proves that the view was freed and not just detached.
        display::Handle<display::Object> oldView = world.manager.view("a");
        world.take();

        world.manager.removeHidden(c.mode);
        // Scenes are released in name order; the current one stays.
        EXPECT_EQ(world.take(), (Events{"0 a destroy", "0 c destroy"}));
        EXPECT_TRUE(oldView.expired());
        EXPECT_EQ(world.manager.view("a"), nullptr);
        EXPECT_EQ(world.stage.sceneLayer().numChildren(), 1u);
        EXPECT_NE(world.manager.view("b"), nullptr);
        // Scene objects are deleted on a later scheduler turn, not inside removeHidden, so the due
        // timers have to run before the deletions are counted.
        world.scheduler.runUntilIdle();
        EXPECT_EQ(world.deleted["a"], c.mode == RemoveMode::Entirely ? 1 : 0);

        world.manager.removeHidden(c.mode);  // nothing is left to release
        EXPECT_TRUE(world.take().empty());

        world.manager.gotoScene("a", Transition::Fade);
        // Create runs again in either mode because the view is gone. With KeepModules it is the
        // same scene object that gets its second create, so create must cope with being called
        // more than once.
        EXPECT_EQ(world.take(), (Events{"0 a create", "0 b hide will", "0 a show will"}));
        EXPECT_EQ(world.made["a"], c.madeAfterReturn);
        EXPECT_EQ(world.made["b"], 1);
    }
}

// A scene whose view was released earlier still has its object in the manager. The later, stricter
// release must find it although it has no view, and delete it without a second destroy phase.
TEST(SceneManagerTest, ReleasingEntirelyAfterKeepingModulesDropsTheSceneObjects) {
    SceneTestWorld world;
    world.manager.gotoScene("a", Transition::None);
    world.manager.gotoScene("b", Transition::None);
    world.manager.removeHidden(RemoveMode::KeepModules);
    world.take();
    world.manager.removeHidden(RemoveMode::Entirely);
    EXPECT_TRUE(world.take().empty());  // its view was already destroyed once
    world.scheduler.runUntilIdle();
    EXPECT_EQ(world.deleted["a"], 1);
}

// During the slide from b to c, b is no longer current but its view is still moving, and its hide
// did is still to come. Releasing it now would take the view away in mid-slide, so removeHidden
// takes just a and leaves b for a later call.
TEST(SceneManagerTest, TheSceneStillLeavingIsNotReleased) {
    SceneTestWorld world;
    world.manager.gotoScene("a", Transition::None);
    world.manager.gotoScene("b", Transition::None);
    world.manager.gotoScene("c", Transition::SlideRight);
    world.take();
    world.manager.removeHidden(RemoveMode::Entirely);
    EXPECT_EQ(world.take(), (Events{"0 a destroy"}));
    ASSERT_NE(world.manager.view("b"), nullptr);
    world.scheduler.advance(800);
    EXPECT_EQ(world.take(), (Events{"800 b hide did", "800 c show did", "800 shown c"}));
    // Nothing remembers the earlier request: b is released because removeHidden is called again
    // once the change is over.
    world.manager.removeHidden(RemoveMode::Entirely);
    EXPECT_EQ(world.take(), (Events{"800 b destroy"}));
}

TEST(SceneManagerTest, AShownSceneMayReleaseTheOthersFromItsDidPhase) {
    SceneTestWorld world;
    world.manager.gotoScene("a", Transition::None);
    // The hook runs inside the phase, so the manager is still in the middle of completing the
    // change when the release is asked for.
    world.hook = [&](const std::string& event) {
        if (event == "b show did") world.manager.removeHidden(RemoveMode::Entirely);
    };
    world.take();
    world.manager.gotoScene("b", Transition::Fade);
    world.scheduler.advance(800);
    // The release asked for in "b show did" waits until the change has finished, which is why the
    // destroy of a comes after the shown event and not between the two.
    EXPECT_EQ(world.take(), (Events{"0 b create", "0 a hide will", "0 b show will", "800 a hide did",
                                    "800 b show did", "800 shown b", "800 a destroy"}));
    // No runUntilIdle is needed here, as the advance also ran the deletion that fell due at 800,
    // within the same step.
    EXPECT_EQ(world.deleted["a"], 1);
    world.hook = nullptr;
    world.manager.gotoScene("a", Transition::None);
    EXPECT_EQ(world.made["a"], 2);
}

// A request made from inside a phase is held back until the running change has gone through all
// its phases, so the events of two changes never interleave in the journal.
TEST(SceneManagerTest, PhasesThatChangeScenesWaitForTheRunningStep) {
    struct Case {
        const char* name;
        std::string trigger;  // the event whose hook acts
        std::function<void(SceneManager&)> act;
        std::string finalScene;
        Events expected;  // after going from a to b with no transition
    };
    // In the redirect case b is shown in full before c is even created. The release asked for in
    // the hide will of a does take a, because a is hidden by the time the request is carried out.
    // Going to b from its own create adds nothing, since b is then the current scene.
    const std::vector<Case> cases = {
        {"a redirect while about to show",
         "b show will",
         [](SceneManager& m) { m.gotoScene("c", Transition::None); },
         "c",
         {"b create", "a hide will", "b show will", "a hide did", "b show did", "shown b", "c create",
          "b hide will", "c show will", "b hide did", "c show did", "shown c"}},
        {"release from the leaving scene's hide will",
         "a hide will",
         [](SceneManager& m) { m.removeHidden(RemoveMode::Entirely); },
         "b",
         {"b create", "a hide will", "b show will", "a hide did", "b show did", "shown b", "a destroy"}},
        {"going to itself while being created",
         "b create",
         [](SceneManager& m) { m.gotoScene("b", Transition::Fade); },
         "b",
         {"b create", "a hide will", "b show will", "a hide did", "b show did", "shown b"}},
        {"the shown event goes on to another scene",
         "shown b",
         [](SceneManager& m) { m.gotoScene("a", Transition::None); },
         "a",
         {"b create", "a hide will", "b show will", "a hide did", "b show did", "shown b", "b hide will",
          "a show will", "b hide did", "a show did", "shown a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneTestWorld world;
        world.manager.gotoScene("a", Transition::None);
        world.take();
        // Limits each case to one action, even if a follow-up change were to record the trigger
        // event again.
        bool acted = false;
        world.hook = [&](const std::string& event) {
            if (event != c.trigger || acted) return;
            acted = true;
            c.act(world.manager);
        };
        world.manager.gotoScene("b", Transition::None);
        world.scheduler.runUntilIdle();
        Events events;
        // Cutting two characters is right only while the clock stands at 0, which holds because no
        // case advances it; a stamp such as 800 would need a longer cut.
        for (const auto& line : world.take()) events.push_back(line.substr(2));  // drop the "0 " stamp
        EXPECT_EQ(events, c.expected);
        EXPECT_EQ(world.manager.currentName(), c.finalScene);
        EXPECT_FALSE(world.manager.isTransitioning());
    }
}

// The hook asks for a new change and a nested release while the outer release is still going
// through the scenes. The change to c begins after the destroy of a, and the nested release then
// finds b still sliding out, so b keeps its view and a is not destroyed twice.
TEST(SceneManagerTest, ADestroyPhaseThatChangesScenesIsSafe) {
    SceneTestWorld world;
    world.manager.gotoScene("a", Transition::None);
    world.manager.gotoScene("b", Transition::None);
    world.hook = [&](const std::string& event) {
        if (event == "a destroy") {
            world.manager.gotoScene("c", Transition::SlideUp);
            world.manager.removeHidden(RemoveMode::Entirely);
        }
    };
    world.take();
    world.manager.removeHidden(RemoveMode::Entirely);
    world.scheduler.advance(800);
    EXPECT_EQ(world.manager.currentName(), "c");
    EXPECT_EQ(world.take(), (Events{"0 a destroy", "0 c create", "0 b hide will", "0 c show will",
                                    "800 b hide did", "800 c show did", "800 shown c"}));
}

// A scene whose own code (a timer that captured it) leaves and releases it must not be
// deleted under its feet.
class SelfReleasingScene : public Scene {
public:
    // The counter belongs to the test and is held by reference, so it can still be read after the
    // scene is gone.
    SelfReleasingScene(SceneManager& manager, int& deleted) : manager_(manager), deleted_(deleted) {}
    ~SelfReleasingScene() override { ++deleted_; }
    // Called from outside any phase, so gotoScene completes at once and removeHidden then drops
    // this very object while its method is still on the stack.
    void leave() {
        manager_.gotoScene("other", Transition::None);
        manager_.removeHidden(RemoveMode::Entirely);
        leftWith = manager_.currentName();  // still alive to write this
    }
    std::string leftWith;

private:
    SceneManager& manager_;
    int& deleted_;
};

TEST(SceneManagerTest, ASceneReleasedByItsOwnCodeIsDeletedOnALaterTurn) {
    // Only "other" comes from the journal scenes; "self" is registered below with its own type,
    // which is what makes the static_cast of the current scene valid.
    SceneTestWorld world({"other"});
    int deleted = 0;
    world.manager.registerScene("self",
                                [&] { return std::make_unique<SelfReleasingScene>(world.manager, deleted); });
    world.manager.gotoScene("self", Transition::None);
    auto* scene = static_cast<SelfReleasingScene*>(world.manager.current());
    scene->leave();
    // The raw pointer is good only until the scheduler runs its due timers, so this read has to
    // stay ahead of runUntilIdle.
    EXPECT_EQ(scene->leftWith, "other");
    EXPECT_EQ(deleted, 0);
    world.scheduler.runUntilIdle();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(world.manager.currentName(), "other");
}

// An exception from a phase goes to the error log and the phase counts as done: after a failed
// create the scene is still shown, and after a failed show did the shown event still follows.
TEST(SceneManagerTest, AFailingPhaseIsLoggedAndTheChangeGoesOn) {
    SceneTestWorld world;
    world.hook = [&](const std::string& event) {
        // The hook runs after the event was written to the journal, so the phases that throw are
        // still listed in the expected events.
        if (event == "b create" || event == "b show did") throw std::runtime_error("phase broke on " + event);
    };
    world.manager.gotoScene("b", Transition::Fade);
    world.scheduler.advance(800);
    EXPECT_EQ(world.take(), (Events{"0 b create", "0 b show will", "800 b show did", "800 shown b"}));
    EXPECT_EQ(world.log.lines,
              (std::vector<std::string>{"Handling the unhandled error phase broke on b create",
                                        "Handling the unhandled error phase broke on b show did"}));
    EXPECT_EQ(world.manager.currentName(), "b");
}

// The null scene is noticed before a is touched, so a gets no hide will and stays current,
// although the name itself is registered.
TEST(SceneManagerTest, AFactoryThatMakesNothingChangesNothing) {
    SceneTestWorld world;
    world.manager.registerScene("broken", [] { return std::unique_ptr<Scene>(); });
    world.manager.gotoScene("a", Transition::None);
    world.take();
    world.manager.gotoScene("broken", Transition::Fade);
    EXPECT_EQ(world.manager.currentName(), "a");
    EXPECT_FALSE(world.manager.isTransitioning());
    EXPECT_TRUE(world.take().empty());
}

}  // namespace
}  // namespace pacelink::scenegraph
