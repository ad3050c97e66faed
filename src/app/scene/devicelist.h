#pragma once
// The host of the bridge's own device list on phones whose bridge needs a screen for it.

#include "app/main.h"

namespace pacelink::scene {

class Devicelist : public scenes::Scene {
public:
    explicit Devicelist(app::App& app) : app_(app) {}
    void create(display::Group& view) override;
    void show(scenes::Phase phase) override;
    void hide(scenes::Phase phase) override;
    void destroy() override;

private:
    app::App& app_;
};

}  // namespace pacelink::scene
