#pragma once
// A blank screen that rebuilds the screen before it: shown, it waits 500 ms, removes every
// other screen and slides the previous one up again, built from nothing.

#include <cstdint>

#include "app/plugins/UIBase.h"
#include "engine/display/Stage.h"
#include "engine/ports/Scheduler.h"
#include "engine/scenes/SceneManager.h"

namespace pacelink::scene {

class Reload : public scenegraph::Scene {
public:
    static constexpr std::int64_t kWaitMs = 500;

    Reload(ports::Scheduler& scheduler, const display::Stage& stage, scenegraph::SceneManager& scenes,
           plugins::UIBase& ui)
        : scheduler_(scheduler), stage_(stage), scenes_(scenes), ui_(ui) {}
    void create(display::Group& view) override;
    void show(scenegraph::Phase phase) override;

private:
    ports::Scheduler& scheduler_;
    const display::Stage& stage_;
    scenegraph::SceneManager& scenes_;
    plugins::UIBase& ui_;
};

}  // namespace pacelink::scene
