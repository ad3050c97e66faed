#pragma once
// The first screen: a picture for 2.5 s, or until the first touch, then the main menu.

#include <cstdint>

#include "engine/display/Stage.h"
#include "engine/ports/Clock.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/Scheduler.h"
#include "engine/scenes/SceneManager.h"

namespace pacelink::scene {

class Loading : public scenegraph::Scene {
public:
    static constexpr std::int64_t kShowMs = 2500;

    Loading(ports::Scheduler& scheduler, const ports::Clock& clock, const display::Stage& stage,
            scenegraph::SceneManager& scenes)
        : clock_(clock), stage_(stage), scenes_(scenes), lifetime_(scheduler) {}
    void create(display::Group& view) override;
    void show(scenegraph::Phase phase) override;

private:
    void toMenu();

    const ports::Clock& clock_;
    const display::Stage& stage_;
    scenegraph::SceneManager& scenes_;
    bool leaving_ = false;
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::scene
