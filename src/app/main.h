#pragma once
// The app: it owns the application state and every module, and holds the ports it was
// given. It is passed by reference to every screen; there are no globals, so two apps can
// live side by side in one test. Everything runs on the event thread of its scheduler.
//
// Construction builds the engine objects (stage, tweens, scenes); `start()` runs
// the start-up steps in their fixed order and ends by showing the loading screen.

#include <memory>
#include <set>
#include <string>

#include "app/config.h"
#include "engine/display/Stage.h"
#include "engine/display/Tween.h"
#include "engine/ports/Ports.h"
#include "engine/scenes/SceneManager.h"
#include "engine/widgets/Toolkit.h"

namespace pacelink::plugins {
class Database;
class HistorySaver;
class WorkoutJournal;
class I18n;
class Bluetooth;
class UIBase;
class PlayDelegate;
class Wex;
}  // namespace pacelink::plugins

namespace pacelink::app {

struct Deployment {
    std::string site;  // the cloud service's base address, ending in "/"
    MapServices maps = {};
};

class App {
public:
    App(ports::Ports& ports, Deployment deployment);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    void start();
    // Registers the five handlers with the bridge, in their fixed order, each calling the
    // state's slot of its name. Start-up does this outside iOS; an iOS bridge, with which
    // nothing is registered, reaches the same handlers by its own means.
    void registerBridgeHandlers(ports::Bridge& bridge);

    ports::Ports& ports;
    AppState state;
    display::Stage stage;
    display::Tweens tweens;
    scenegraph::SceneManager scenes;

    widgets::Toolkit& toolkit() { return *toolkit_; }
    plugins::Database& database() { return *database_; }
    // Writes workout records, keeping those that meet a store in use until it is free.
    plugins::HistorySaver& historySaver() { return *historySaver_; }
    // What saving each workout under way would write, kept so that a crash loses none of it.
    plugins::WorkoutJournal& journal() { return *journal_; }
    // Offers, once a run, to keep each workout that a previous run left unsaved: "Keep"
    // writes its record, "Discard" drops it. The menu calls this when it is shown.
    void offerLeftOverWorkouts();
    plugins::I18n& i18n() { return *i18n_; }
    plugins::UIBase& ui() { return *ui_; }
    // The shared workout screen that every workout mode builds.
    plugins::PlayDelegate& play() { return *play_; }
    // Nothing in the simulator, where the link module is not loaded.
    plugins::Bluetooth* bluetooth() { return bluetooth_.get(); }
    // The cloud account service at the deployment's `site`.
    plugins::Wex& wex() { return *wex_; }

    // The text of a key in the active string table.
    std::string str(const std::string& key) const;
    bool hasScene(const std::string& name) const;

private:
    void registerScenes();
    void installSystemHandlers();

    Deployment deployment_;
    std::set<std::string> registered_;
    std::unique_ptr<widgets::Toolkit> toolkit_;
    std::unique_ptr<plugins::Database> database_;
    std::unique_ptr<plugins::HistorySaver> historySaver_;
    std::unique_ptr<plugins::WorkoutJournal> journal_;
    bool leftOversOffered_ = false;
    std::unique_ptr<plugins::I18n> i18n_;
    std::unique_ptr<plugins::UIBase> ui_;
    std::unique_ptr<plugins::Bluetooth> bluetooth_;
    std::unique_ptr<plugins::PlayDelegate> play_;
    std::unique_ptr<plugins::Wex> wex_;
};

}  // namespace pacelink::app
