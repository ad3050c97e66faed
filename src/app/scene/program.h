#pragma once
// The program picker: a grid of the programs the connected machine can run, in three tabs
// (presets, heart-rate control, user programs), over a background in the colour of the
// workout screen the tab leads to. Only the current tab's entries exist; each is a group
// named by its program key. Choosing one stores it in `programData` and opens its workout
// screen; a screen not in this build is logged instead, as the menu does.
//
// A machine that cannot run programs (the manual kinds) is turned away as soon as the
// screen is shown: a native alert says so and the app returns to the menu at once.
//
// Its timers belong to this screen's build; once the screen has been destroyed they do
// nothing.

#include <memory>
#include <string>

#include "app/config.h"
#include "app/plugins/ProgramCatalogue.h"
#include "app/plugins/UIBase.h"
#include "app/plugins/i18n.h"
#include "engine/display/Stage.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/Log.h"
#include "engine/ports/NativeAlert.h"
#include "engine/ports/Scheduler.h"
#include "engine/scenes/SceneManager.h"
#include "engine/widgets/Toolkit.h"

namespace pacelink::scene {

class Program : public scenegraph::Scene {
public:
    static constexpr std::int64_t kSettleMs = 500;
    static constexpr double kRowPitch = 110;
    static constexpr const char* kGridName = "programGrid";

    Program(app::AppState& state, ports::Scheduler& scheduler, widgets::Toolkit& toolkit, plugins::UIBase& ui,
            const plugins::I18n& i18n, ports::NativeAlert& alert, ports::Log& log)
        : state_(state),
          toolkit_(toolkit),
          ui_(ui),
          i18n_(i18n),
          alert_(alert),
          log_(log),
          lifetime_(scheduler) {}

    void create(display::Group& view) override;
    void show(scenegraph::Phase phase) override;
    void destroy() override;

    // Clears the grid and fills it with the entries of `tab`, scrolled to the top.
    void createButtons(plugins::ProgramTab tab);
    void createButton(const std::string& key, int id, std::size_t position);

private:
    void createTabs(display::Group& view);
    void selectTab(plugins::ProgramTab tab);
    void choose(const std::string& key, int id);

    app::AppState& state_;
    widgets::Toolkit& toolkit_;
    plugins::UIBase& ui_;
    const plugins::I18n& i18n_;
    ports::NativeAlert& alert_;
    ports::Log& log_;
    display::Handle<display::Group> backgroundGroup_;
    std::weak_ptr<widgets::ScrollList> grid_;
    struct TabImages {
        display::Handle<display::Image> normal;
        display::Handle<display::Image> selected;
    };
    TabImages tabs_[3];
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::scene
