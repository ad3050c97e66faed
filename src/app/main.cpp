#include "app/main.h"

#include <algorithm>

#include "app/plugins/HistorySaver.h"
#include "app/plugins/PlayDelegate.h"
#include "app/plugins/UIBase.h"
#include "app/plugins/WorkoutJournal.h"
#include "app/plugins/bluetooth.h"
#include "app/plugins/database.h"
#include "app/plugins/i18n.h"
#include "app/plugins/tools.h"
#include "app/plugins/wex.h"
#include "app/scene/calendar.h"
#include "app/scene/customProgram.h"
#include "app/scene/devicelist.h"
#include "app/scene/history.h"
#include "app/scene/hrcProgram.h"
#include "app/scene/loading.h"
#include "app/scene/maps.h"
#include "app/scene/menu.h"
#include "app/scene/normalProgram.h"
#include "app/scene/program.h"
#include "app/scene/quick.h"
#include "app/scene/reload.h"
#include "app/scene/setting.h"

namespace pacelink::app {

namespace {

ContentArea contentFor(const ports::System& system) {
    const ports::PixelSize pixels = system.pixelSize();
    return contentArea(system.model(), pixels.width, pixels.height);
}

const char* keyPhaseName(ports::KeyPhase phase) { return phase == ports::KeyPhase::Down ? "down" : "up"; }

}  // namespace

App::App(ports::Ports& ports, Deployment deployment)
    : ports(ports),
      stage(ports.guard, contentFor(ports.system).screenW, contentFor(ports.system).screenH),
      tweens(ports.scheduler),
      scenes(stage, ports.scheduler, tweens),
      deployment_(std::move(deployment)) {}

App::~App() {
    // Screens hold references into the app; release them before the modules go.
    scenes.removeHidden(scenegraph::RemoveMode::Entirely);
}

std::string App::str(const std::string& key) const { return i18n_ ? i18n_->str(key) : key; }

bool App::hasScene(const std::string& name) const { return registered_.count(name) > 0; }

void App::offerLeftOverWorkouts() {
    if (leftOversOffered_) return;
    leftOversOffered_ = true;
    for (const plugins::WorkoutJournal::Entry& entry : journal_->leftOver()) {
        const std::int64_t workout = entry.workout;
        const plugins::HistoryRow row = entry.row;
        // The trace's first line begins with the local date and time of the workout's start.
        const std::string started = row.detail.substr(0, row.detail.find(',', row.detail.find(',') + 1));
        std::string when = started;
        std::replace(when.begin(), when.end(), ',', ' ');
        ports.log.write("A workout of " + when + " was not saved when the app ended; asking whether to keep it");
        ports.alert.show("Unsaved workout",
                         "The app ended during a workout of " + when + " (" + row.time +
                             " s) before it was saved. Keep it in the history?",
                         // "Keep" last: the desktop's default and Escape button, so a
                         // hasty key press never drops a workout.
                         {"Discard", "Keep"}, [this, workout, row](int button) {
                             if (button == 2) {
                                 historySaver_->save(row, [this, workout] { journal_->forget(workout); });
                                 ports.log.write("The unsaved workout is kept");
                             } else {
                                 journal_->forget(workout);
                                 ports.log.write("The unsaved workout is discarded");
                             }
                         });
    }
}

void App::registerScenes() {
    auto add = [this](const std::string& name, auto make) {
        registered_.insert(name);
        scenes.registerScene(name, make);
    };
    // Each screen is given what it uses; the menu uses most of the app and takes all of it.
    add("loading", [this] { return std::make_unique<scene::Loading>(ports.scheduler, ports.clock, stage, scenes); });
    add("reload", [this] { return std::make_unique<scene::Reload>(ports.scheduler, stage, scenes, ui()); });
    add("menu", [this] { return std::make_unique<scene::Menu>(*this); });
    add("devicelist", [this] {
        return std::make_unique<scene::Devicelist>(state, ports.scheduler, ports.bridge, scenes, ui(), i18n());
    });
    add("quick", [this] { return std::make_unique<scene::Quick>(state, ports.scheduler, scenes, ui(), play()); });
    add("history", [this] {
        return std::make_unique<scene::History>(state, ports.clock, ports.scheduler, scenes, ui(), toolkit(),
                                                database(), i18n());
    });
    add("program", [this] {
        return std::make_unique<scene::Program>(state, ports.scheduler, toolkit(), ui(), i18n(), ports.alert, ports.log);
    });
    add("normalProgram", [this] {
        return std::make_unique<scene::NormalProgram>(state, ports.scheduler, scenes, toolkit(), ui(), play(), i18n(),
                                                      ports.alert);
    });
    add("maps", [this] { return std::make_unique<scene::Maps>(*this); });
    add("customProgram", [this] {
        return std::make_unique<scene::CustomProgram>(state, ports.scheduler, ports.log, ports.alert, scenes,
                                                      toolkit(), ui(), play(), database(), i18n());
    });
    // The settings screen reaches the store, the link's state, the toolkit, the native
    // fields and the cloud service, so it takes the app as the menu does.
    add("setting", [this] { return std::make_unique<scene::Setting>(*this); });
    add("calendar", [this] {
        return std::make_unique<scene::Calendar>(state, ports.scheduler, ports.clock, ports.alert, ports.log, database(),
                                                 wex(), ui(), toolkit(), i18n());
    });
    add("hrcProgram", [this] {
        return std::make_unique<scene::HrcProgram>(state, ports.scheduler, ports.alert, stage, toolkit(), scenes,
                                                   ui(), play(), i18n());
    });
}

void App::start() {
    auto& system = ports.system;
    // 1. The phone's status bar stays out of the way for the whole run.
    system.setStatusBar(ports::StatusBar::Hidden);

    // 2. The shared modules, in their fixed order: the store, localisation, navigation.
    database_ = std::make_unique<plugins::Database>(ports.files, ports.log, ports.alert, ports.scheduler);
    // A store that another program held at start is read again once it is free.
    database_->onAvailable = [this] {
        state.user = database_->getCurrentUser().value_or(state.user);
        state.setting = database_->getSetting().value_or(state.setting);
    };
    database_->open();
    historySaver_ = std::make_unique<plugins::HistorySaver>(*database_, ports.scheduler, ports.alert, ports.log,
                                                            [this] { return str("sorry"); });
    journal_ = std::make_unique<plugins::WorkoutJournal>(
        ports.files.path(plugins::WorkoutJournal::kFileName, ports::BaseDir::Documents).value_or(""), ports.files,
        ports.log);
    i18n_ = std::make_unique<plugins::I18n>(system.localeIdentifier(), system.language(), ports.log);
    ui_ = std::make_unique<plugins::UIBase>(*this);
    play_ = std::make_unique<plugins::PlayDelegate>(*this);
    state.canTouch = true;
    const auto themes = ports.files.path("themes", ports::BaseDir::Resource);
    toolkit_ = std::make_unique<widgets::Toolkit>(stage, ports.scheduler, ports.log,
                                                  widgets::loadThemes(ports.files, themes.value_or(""), ports.log));
    toolkit_->setTouchFeedback(widgets::TouchFeedback::On);
    state.theme = widgets::kDefaultThemeName;
    toolkit_->setDefaultTheme(state.theme);
    state.sceneTree.clear();
    registerScenes();

    // 3. Start values; the targets begin where the readings do.
    const ContentArea area = contentFor(system);
    state.site = deployment_.site;
    state.mapServices = deployment_.maps;
    // The log-in sends the account's password to this address, so say when it would go
    // unencrypted across the network.
    if (plugins::Wex::sendsInClear(state.site)) {
        ports.log.warning("The setting site is " + plugins::maskSecrets(state.site) +
                          ", not an https address: the cloud account's password would travel in clear");
    }
    wex_ = std::make_unique<plugins::Wex>(ports.http, ports.log, state.site);
    state.screenW = area.screenW;
    state.screenH = area.screenH;
    state.speed = state.minSpeed;
    state.resistance = state.minResistance;
    state.cmdSpeed = state.speed;
    state.cmdIncline = state.incline;
    state.cmdResistance = state.resistance;

    // 4. The current user and the settings row.
    state.user = database_->getCurrentUser().value_or(plugins::UserRow{});
    state.setting = database_->getSetting().value_or(plugins::SettingRow{});

    // 5. The capability table of the kind known so far.
    getShowTable(state);

    // 6. Route data reaches the route screen through `setMapData`, empty until it exists.
    state.readMapData = [this] { callHook(state.setMapData, ports.bridge.readMapData()); };

    // 7. The link, outside the simulator only.
    state.isSim = system.environment() == "simulator";
    if (state.isSim) {
        state.speak = [](const std::string&) {};
        state.createCmd = [] { return std::string(); };
    } else {
        bluetooth_ = std::make_unique<plugins::Bluetooth>(state, ports.scheduler, ports.bridge, ports.log, *database_);
        bluetooth_->install();
        bluetooth_->showConnectionBreakBox = [this](const plugins::ConnectionBreakBox& box) {
            widgets::ConfirmBoxOptions options;
            options.name = box.name;
            options.title = box.title;
            options.caption = box.caption;
            options.buttons = {box.button};
            options.width = box.width;
            options.theme = box.theme;
            options.onButton = [onRelease = box.onRelease](int) {
                if (onRelease) onRelease();
            };
            toolkit_->newConfirmBox(options);
        };
        const std::string model = system.model();
        if (model == "iPad" || model == "iPhone" || model == "iPod") {
            state.mobileType = "ios";
        } else {
            state.mobileType = "android";
            registerBridgeHandlers(ports.bridge);
        }
    }

    // 8. Sounds mix with other apps' music instead of stopping it.
    plugins::keepPlayingAudio(ports.audio, ports.log);

    // 9. No workout runs yet.
    state.time = 0;

    // 10. The loading screen.
    scenes.gotoScene("loading", scenegraph::Transition::Fade);

    // 11. Location, for the route screens (effective on Android only).
    system.requestPermission("android.permission.ACCESS_COARSE_LOCATION");
    system.requestPermission("android.permission.ACCESS_FINE_LOCATION");

    // 12. Keys and system events.
    installSystemHandlers();

    // 13. The screen must not dim or lock during a workout.
    system.setIdleTimer(ports::IdleTimer::Disabled);

    // 14. The unhandled-error guard is the engine's: every callback it dispatches already
    // runs inside it, so an error is logged and the app goes on in whatever state it was.

    // 15. Android's system bars stay hidden.
    if (state.mobileType == "android") {
        system.setSystemUiVisibility(system.androidApiLevel() < 19 ? "lowProfile" : "immersiveSticky");
    }
}

void App::registerBridgeHandlers(ports::Bridge& bridge) {
    bridge.setReadStringRef([this](const std::string& hex) { callHook(state.readMessage, hex); });
    bridge.setIsConnectingRef([this] { callHook(state.connecting); });
    bridge.setIsDisConnectingRef([this] { callHook(state.disconnecting); });
    bridge.setReadMapDataRef([this] { callHook(state.readMapData); });
    bridge.setReadHeartFromWearRef([this](const std::string& bpm) { callHook(state.readHeartFromWear, bpm); });
}

void App::installSystemHandlers() {
    ports.system.setKeyListener([this](const ports::KeyEvent& key) {
        ports.log.debug(std::string("key ") + keyPhaseName(key.phase) + " " + key.keyName);
        return true;
    });
    ports.system.setEventListener([this](ports::SystemEvent event) {
        switch (event) {
            case ports::SystemEvent::Start:
                ports.log.write("start");
                break;
            case ports::SystemEvent::Exit:
                ports.log.write("exit");
                // The workout under way is saved while the store is still open.
                play_->saveOnQuit();
                historySaver_->saveBeforeExit();
                database_->close();
                break;
            case ports::SystemEvent::Suspend:
                ports.log.write("suspend");
                state.startSleepTime = ports.clock.wallSeconds();
                break;
            case ports::SystemEvent::Resume:
                ports.log.write("resume");
                if (state.startSleepTime) state.sleepTime = ports.clock.wallSeconds() - *state.startSleepTime;
                break;
        }
    });
}

}  // namespace pacelink::app
