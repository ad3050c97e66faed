#pragma once
// The first screen: a picture for 2.5 s, or until the first touch, then the main menu.

#include "app/main.h"

namespace pacelink::scene {

class Loading : public scenes::Scene {
public:
    static constexpr std::int64_t kShowMs = 2500;

    explicit Loading(app::App& app) : app_(app) {}
    void create(display::Group& view) override;
    void show(scenes::Phase phase) override;

private:
    void toMenu();

    app::App& app_;
    ports::Scheduler::TimerId timer_ = 0;
    bool leaving_ = false;
};

}  // namespace pacelink::scene
