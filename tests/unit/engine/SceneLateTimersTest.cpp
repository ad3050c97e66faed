// Timers are not cancelled when a screen is left, so every kind of chain that a screen
// starts must find its objects gone and do nothing. Run under AddressSanitizer, these
// tests also prove that nothing touches freed memory.

#include <gtest/gtest.h>

#include "SceneTestWorld.h"
#include "engine/display/Sprite.h"

namespace pacelink::scenegraph {
namespace {

using testing::SceneTestWorld;

// A workout-like screen: a clock text ticking every second, a running figure, a slow fade
// and a one-shot timer, all holding weak handles as the rest of the app does.
class BusyScene : public Scene {
public:
    BusyScene(ports::Scheduler& scheduler, display::Tweens& tweens, int& ticks)
        : scheduler_(scheduler), tweens_(tweens), ticks_(ticks) {}

    void create(display::Group& view) override {
        auto clock = view.make<display::Text>("00:00", "BEBAS.ttf", 16);
        clock->name = "clock";
        clockText = clock;
        auto runner = std::make_shared<display::Sprite>(
            scheduler_, display::SpriteSheet{"manrun.png", 200, 200, 24, 222, 1986},
            std::vector<display::SpriteSequence>{{"right", 1, 12, 900}});
        view.insert(runner);
        runner->play();
        figure = runner;
        auto shade = view.make<display::Rect>(480, 320);
        tweens_.to(shade, {.alpha = 0.0}, 60000, 0, [this] { fadeDone = true; });
        std::weak_ptr<display::Group> viewHandle =
            std::static_pointer_cast<display::Group>(view.shared_from_this());
        scheduler_.after(5000, [viewHandle] {
            if (auto v = viewHandle.lock()) v->make<display::Text>("late", "", 10);
        });
    }
    void show(Phase phase) override {
        if (phase == Phase::Did) tick(clockText, scheduler_, ticks_);
    }

    // The chain stops at its first run after its text is gone.
    static void tick(display::Handle<display::Text> text, ports::Scheduler& scheduler, int& ticks) {
        scheduler.after(1000, [text, &scheduler, &ticks] {
            const auto alive = text.lock();
            if (!alive) return;
            alive->text = std::to_string(++ticks);
            tick(text, scheduler, ticks);
        });
    }

    display::Handle<display::Text> clockText;
    display::Handle<display::Sprite> figure;
    bool fadeDone = false;

private:
    ports::Scheduler& scheduler_;
    display::Tweens& tweens_;
    int& ticks_;
};

TEST(SceneLateTimersTest, ChainsOfAReleasedSceneFindNothingAndStop) {
    for (const RemoveMode mode : {RemoveMode::KeepModules, RemoveMode::Entirely}) {
        SCOPED_TRACE(mode == RemoveMode::Entirely ? "entirely" : "keep modules");
        SceneTestWorld world;
        int ticks = 0;
        world.manager.registerScene(
            "busy", [&] { return std::make_unique<BusyScene>(world.scheduler, world.tweens, ticks); });
        world.manager.gotoScene("busy", Transition::Fade);
        auto* busy = static_cast<BusyScene*>(world.manager.current());
        const auto clockText = busy->clockText;
        const auto figure = busy->figure;
        world.scheduler.advance(3000);
        EXPECT_EQ(ticks, 2);
        EXPECT_EQ(clockText.lock()->text, "2");

        world.manager.gotoScene("a", Transition::SlideLeft);
        world.scheduler.advance(800);
        world.manager.removeHidden(mode);
        EXPECT_TRUE(clockText.expired());
        EXPECT_TRUE(figure.expired());

        world.scheduler.advance(120000);
        EXPECT_EQ(ticks, 3);  // the tick due inside the slide still ran; none after the release
        EXPECT_EQ(world.scheduler.pendingCount(), 0u);
        EXPECT_TRUE(world.log.lines.empty());
        if (mode == RemoveMode::KeepModules) {
            EXPECT_FALSE(busy->fadeDone);
        }
    }
}

TEST(SceneLateTimersTest, TheManagerMayDieBeforeItsTransitionTimer) {
    SceneTestWorld world;
    auto manager = std::make_unique<SceneManager>(world.stage, world.scheduler, world.tweens);
    manager->registerScene("x", [] { return std::make_unique<Scene>(); });
    manager->registerScene("y", [] { return std::make_unique<Scene>(); });
    manager->gotoScene("x", Transition::None);
    manager->gotoScene("y", Transition::SlideUp);
    manager->removeHidden(RemoveMode::Entirely);
    manager.reset();
    world.scheduler.advance(2000);
    EXPECT_EQ(world.scheduler.pendingCount(), 0u);
}

TEST(SceneLateTimersTest, ATouchListenerOfAReleasedSceneIsNeverCalled) {
    SceneTestWorld world;
    world.manager.gotoScene("a", Transition::None);
    int calls = 0;
    auto button = world.manager.view("a")->make<display::Rect>(100, 100);
    button->addTouchListener([&](const display::TouchEvent&) {
        ++calls;
        return true;
    });
    display::Handle<display::Object> handle = button;
    button.reset();
    world.stage.touch(display::TouchPhase::Began, 0, 0);
    world.manager.gotoScene("b", Transition::None);
    world.manager.removeHidden(RemoveMode::Entirely);
    world.stage.touch(display::TouchPhase::Moved, 0, 0);
    world.stage.touch(display::TouchPhase::Ended, 0, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(handle.expired());
}

}  // namespace
}  // namespace pacelink::scenegraph
