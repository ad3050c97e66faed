#pragma once
// Scenes by name, and the changes between them. A scene's phases come in this order:
// create (its view is built), show will, show did (after the transition), then later
// hide will, hide did, and destroy when its view is released. Transitions take their time
// on the scheduler; "did" comes when the transition has ended. Everything runs on the
// event thread.
//
// A change to a new scene runs, at once: create of the new scene when it has no view (the
// view is a group on top of the stage's scene layer), hide will of the old scene, show
// will of the new one; then the transition; then hide did of the old scene (its view is
// hidden), show did of the new one, and `onShown`. The current name is the new scene's
// from the start of the change. Fade fades the old view out over the first half and the
// new one in over the second; SlideLeft brings the new view in from the right while the
// old leaves to the left, SlideRight the other way, SlideUp from the bottom upwards. None,
// or a time of 0, ends the change at once.
//
// Phases run through the stage's error guard. A phase (or `onShown`) may itself go to a
// scene or remove hidden scenes: such requests wait until the running step is over and
// then run in the order made, so no scene is released while one of its phases runs. A
// change asked for while a transition runs first completes that transition at once.
// Released scene objects are deleted on a later scheduler turn, so a scene's own code that
// triggers its release returns safely. Timers left by a released scene hold weak handles
// to its display objects, which are gone; the manager's own timers outlive it harmlessly.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/Group.h"
#include "engine/display/Stage.h"
#include "engine/display/Tween.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/Scheduler.h"

// This folder's namespace is scenegraph, so that it reads apart from the app's `scene` screens.
namespace pacelink::scenegraph {

enum class Transition { None, Fade, SlideLeft, SlideRight, SlideUp };
enum class Phase { Will, Did };

class Scene {
public:
    virtual ~Scene() = default;
    virtual void create(display::Group& view) { (void)view; }
    virtual void show(Phase phase) { (void)phase; }
    virtual void hide(Phase phase) { (void)phase; }
    virtual void destroy() {}
};

using SceneFactory = std::function<std::unique_ptr<Scene>()>;

enum class RemoveMode {
    KeepModules,  // release the views; the scene objects stay and are created again when shown
    Entirely,     // release the views and the scene objects; the factory makes new ones
};

class SceneManager {
public:
    static constexpr std::int64_t kTransitionMs = 800;

    SceneManager(display::Stage& stage, ports::Scheduler& scheduler, display::Tweens& tweens);

    // Registering a name again replaces its factory; a live scene object stays.
    void registerScene(const std::string& name, SceneFactory factory);
    // Changes to the named scene. Going to the scene that is already current does nothing;
    // an unknown name is logged by the caller's choice and changes nothing here. Returns
    // whether the change was started, or queued when asked from inside a phase.
    bool gotoScene(const std::string& name, Transition transition, std::int64_t timeMs = kTransitionMs);

    const std::string& currentName() const;
    const std::string& previousName() const;
    Scene* current() const;
    // The view of a live scene, or nothing.
    std::shared_ptr<display::Group> view(const std::string& name) const;
    bool isTransitioning() const;

    // Releases every scene that is not current, except one that a running transition is
    // still moving out: destroy is called and its view leaves the stage.
    void removeHidden(RemoveMode mode);

    // Called after each "show did" with the scene's name (the scripted driver's events).
    std::function<void(const std::string&)> onShown;

private:
    struct Entry {
        SceneFactory factory;
        std::unique_ptr<Scene> scene;
        std::shared_ptr<display::Group> view;
    };
    struct Request {
        enum class Kind { Goto, Remove, Finish } kind;
        std::string name = {};
        Transition transition = Transition::None;
        std::int64_t timeMs = 0;
        RemoveMode mode = RemoveMode::KeepModules;
        std::uint64_t change = 0;  // for Finish: the change whose timer fired
    };
    struct Change {
        std::uint64_t number = 0;
        std::string from, to;
        ports::Scheduler::TimerId timer = 0;
        std::vector<display::Tweens::TweenId> tweens;
    };

    void submit(Request request);
    void run(const Request& request);
    void startChange(const Request& request);
    void animate(Change& change, Transition transition, std::int64_t timeMs);
    void finishChange();
    void release(RemoveMode mode);
    void callPhase(const std::function<void()>& phase);
    Entry* find(const std::string& name);

    display::Stage& stage_;
    ports::Scheduler& scheduler_;
    display::Tweens& tweens_;
    std::map<std::string, Entry> entries_;
    std::string current_;
    std::string previous_;
    std::optional<Change> change_;
    std::uint64_t changes_ = 0;
    std::deque<Request> pending_;
    bool busy_ = false;
    std::vector<std::unique_ptr<Scene>> released_;
    // Last, so that the manager's timers end before anything they would touch.
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::scenegraph
