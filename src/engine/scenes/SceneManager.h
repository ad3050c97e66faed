#pragma once
// Scenes by name, and the changes between them. A scene's phases come in this order:
// create (its view is built), show will, show did (after the transition), then later
// hide will, hide did, and destroy when its view is released. Transitions take their time
// on the scheduler; "did" comes when the transition has ended. Everything runs on the
// event thread.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/display/Group.h"
#include "engine/display/Stage.h"
#include "engine/display/Tween.h"
#include "engine/ports/Scheduler.h"

namespace pacelink::scenes {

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

    void registerScene(const std::string& name, SceneFactory factory);
    // Changes to the named scene. Going to the scene that is already current does nothing;
    // an unknown name is logged by the caller's choice and changes nothing here.
    bool gotoScene(const std::string& name, Transition transition, std::int64_t timeMs = kTransitionMs);

    const std::string& currentName() const;
    const std::string& previousName() const;
    Scene* current() const;
    // The view of a live scene, or nothing.
    std::shared_ptr<display::Group> view(const std::string& name) const;
    bool isTransitioning() const;

    // Releases every scene that is not current.
    void removeHidden(RemoveMode mode);

    // Called after each "show did" with the scene's name (the scripted driver's events).
    std::function<void(const std::string&)> onShown;
};

}  // namespace pacelink::scenes
