#pragma once
// The quick start: a free workout on the shared workout screen, with no program, no time
// limit and no route. The clock counts up, and the link polls from the moment the screen
// is shown, so that the console's own start key can start the workout as well as the
// start action. The workout ends only when the user leaves it.
//
// The hooks it installs and its timers belong to this screen's build; once the screen has
// been destroyed they do nothing.

#include <cstdint>

#include "app/config.h"
#include "app/plugins/PlayDelegate.h"
#include "app/plugins/UIBase.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/Scheduler.h"
#include "engine/scenes/SceneManager.h"

namespace pacelink::scene {

class Quick : public scenegraph::Scene {
public:
    static constexpr std::int64_t kSettleMs = 500;
    static constexpr std::int64_t kFirstFrameMs = 500;
    static constexpr std::int64_t kPollAfterStartMs = 3000;

    Quick(app::AppState& state, ports::Scheduler& scheduler, scenegraph::SceneManager& scenes,
          plugins::UIBase& ui, plugins::PlayDelegate& play)
        : state_(state), scenes_(scenes), ui_(ui), play_(play), lifetime_(scheduler) {}

    void create(display::Group& view) override;
    void show(scenegraph::Phase phase) override;
    void hide(scenegraph::Phase phase) override;
    void destroy() override;

private:
    app::AppState& state_;
    scenegraph::SceneManager& scenes_;
    plugins::UIBase& ui_;
    plugins::PlayDelegate& play_;
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::scene
