#pragma once
// A blank screen that rebuilds the screen before it: shown, it waits 500 ms, removes every
// other screen and slides the previous one up again, built from nothing.

#include "app/main.h"

namespace pacelink::scene {

class Reload : public scenes::Scene {
public:
    static constexpr std::int64_t kWaitMs = 500;

    explicit Reload(app::App& app) : app_(app) {}
    void create(display::Group& view) override;
    void show(scenes::Phase phase) override;

private:
    app::App& app_;
};

}  // namespace pacelink::scene
