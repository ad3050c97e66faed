#pragma once
// The host of the bridge's own device list on phones whose bridge needs a screen for it.

#include "app/config.h"
#include "app/plugins/UIBase.h"
#include "app/plugins/i18n.h"
#include "engine/ports/Bridge.h"
#include "engine/ports/Scheduler.h"
#include "engine/scenes/SceneManager.h"

namespace pacelink::scene {

class Devicelist : public scenegraph::Scene {
public:
    Devicelist(app::AppState& state, ports::Scheduler& scheduler, ports::Bridge& bridge,
               scenegraph::SceneManager& scenes, plugins::UIBase& ui, const plugins::I18n& i18n)
        : state_(state), scheduler_(scheduler), bridge_(bridge), scenes_(scenes), ui_(ui), i18n_(i18n) {}
    void create(display::Group& view) override;
    void show(scenegraph::Phase phase) override;
    void hide(scenegraph::Phase phase) override;
    void destroy() override;

private:
    app::AppState& state_;
    ports::Scheduler& scheduler_;
    ports::Bridge& bridge_;
    scenegraph::SceneManager& scenes_;
    plugins::UIBase& ui_;
    const plugins::I18n& i18n_;
};

}  // namespace pacelink::scene
