#pragma once
// A whole app on the headless adapters, parked on a screen of the test's own that builds
// the workout screen with the program key, background and machine the test chooses. The
// console link is the real one, so the readings and frames go the way they go in the app;
// frames reach it through the recording bridge.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/main.h"
#include "app/plugins/PlayDelegate.h"
#include "app/plugins/bluetooth.h"
#include "app/plugins/database.h"
#include "engine/headless/HeadlessPorts.h"
#include "engine/ports/CivilTime.h"

namespace pacelink::testing {

// A screen that builds whatever the test asks for.
class WorkoutTestScene : public scenegraph::Scene {
public:
    explicit WorkoutTestScene(std::function<void(display::Group&)> build) : build_(std::move(build)) {}
    void create(display::Group& view) override { build_(view); }
    void destroy() override { onDestroy(); }

    std::function<void()> onDestroy = [] {};

private:
    std::function<void(display::Group&)> build_;
};

// A data frame body with its checksum: flag byte A, the main value and the distance and
// calories as decimal digits, the heart rate, flag byte B and the last byte.
inline std::string dataFrame(int flagA, int main, int distance, int cal, int heart, int flagB, int last) {
    char body[32];
    std::snprintf(body, sizeof body, "20%02X%04d%04d%04d%02X%02X%02X", flagA, main, distance, cal, heart,
                  flagB, last);
    return body + plugins::Bluetooth::getSumLowByte(body);
}

inline std::string withChecksum(const std::string& body) {
    return body + plugins::Bluetooth::getSumLowByte(body);
}

struct Machine {
    std::string device = "DEV_Treadmill";
    int isGetMetric = 1;
    int isMetric = 1;
    double minSpeed = 0.8;
    double maxSpeed = 16;
    int minIncline = 0;
    int maxIncline = 15;
    int minResistance = 1;
    int maxResistance = 16;
    bool connected = true;
};

class WorkoutTest : public ::testing::Test {
protected:
    static constexpr std::int64_t kToMenuMs = 3400;
    // The phone's clock runs eight hours ahead of UTC, so local and UTC texts differ.
    static constexpr int kZoneOffset = 8 * 3600;
    static constexpr int kSafetyKeyIn = 0x40;
    static constexpr int kRunning = 0x01;
    static constexpr int kPaused = 0x02;
    static constexpr int kModeKey = 0x80;

    static virtualports::HeadlessSetup setup(const std::string& root) {
        virtualports::HeadlessSetup made;
        made.directories = {std::string(PACELINK_SOURCE_DIR) + "/resources", root + "/documents",
                            root + "/tmp"};
        made.startEpochSeconds = ports::epochFromCivil({2024, 3, 7, 18, 5, 0, 4}, kZoneOffset);
        made.zone = ports::TimeZone::fixedOffset(kZoneOffset);
        return made;
    }

    WorkoutTest()
        : root_(virtualports::makeTemporaryDirectory("pacelink-workout")),
          io_(setup(root_)),
          app_(std::make_unique<app::App>(io_.ports, app::Deployment{"http://127.0.0.1/"})) {
        app_->start();
        io_.scheduler.advance(kToMenuMs);
    }

    ~WorkoutTest() override {
        app_.reset();
        std::filesystem::remove_all(root_);
    }

    app::App& app() { return *app_; }
    app::AppState& state() { return app_->state; }
    plugins::PlayDelegate& play() { return app_->play(); }

    // Builds the workout screen of `programKey` for `machine`, on a screen of its own.
    void build(const std::string& programKey = "quick", const Machine& machine = {}) {
        auto& s = state();
        s.device = machine.device;
        s.isGetMetric = machine.isGetMetric;
        s.setting.isMetric = machine.isMetric;
        s.minSpeed = machine.minSpeed;
        s.maxSpeed = machine.maxSpeed;
        s.minIncline = machine.minIncline;
        s.maxIncline = machine.maxIncline;
        s.minResistance = machine.minResistance;
        s.maxResistance = machine.maxResistance;
        s.isConnected = machine.connected;
        s.isEndDeviceStatusQuery = machine.connected;
        // The screen before goes first, as the app's own screen changes always let it go
        // before a workout screen is built again.
        app().scenes.registerScene("blank", [] { return std::make_unique<scenegraph::Scene>(); });
        app().scenes.gotoScene("blank", scenegraph::Transition::None);
        app().scenes.removeHidden(scenegraph::RemoveMode::Entirely);
        const std::string name = "workoutTest" + std::to_string(++builds_);
        app().scenes.registerScene(name, [this, programKey] {
            auto scene = std::make_unique<WorkoutTestScene>(
                [this, programKey](display::Group& view) { play().createPlayUI(programKey, view, "green"); });
            scene->onDestroy = [this] { play().playViewDestroy(); };
            return scene;
        });
        app().scenes.gotoScene(name, scenegraph::Transition::None);
        app().scenes.removeHidden(scenegraph::RemoveMode::Entirely);
        io_.scheduler.advance(0);
    }

    // What the quick start does once shown: ready, paused, polling.
    void makeReady() {
        state().isStart = true;
        state().isPause = true;
    }

    // The hooks of the quick start: the countdown with a poll 3 s later, and the clock
    // counting up.
    void useQuickStartHooks() {
        state().sendStartCommand = [this] {
            io_.scheduler.after(3000, [this] { app::callHook(state().loopSpeak); });
            state().isStart = true;
            play().countForStart();
        };
        state().readTime = [this](int time) { play().showTime(plugins::clockText(time)); };
    }

    void advance(std::int64_t ms) { io_.scheduler.advance(ms); }
    std::size_t pendingTimers() const { return io_.scheduler.pendingCount(); }
    virtualports::VirtualScheduler& scheduler() { return io_.scheduler; }
    void frame(const std::string& hex) { io_.bridge.raiseFrame(hex); }

    // A tap in the middle of the topmost shown object of that name; false when none shows.
    bool tap(const std::string& name) {
        display::Object* object = app().stage.findByName(name);
        if (!object) return false;
        const display::Bounds box = object->contentBounds();
        const double x = (box.xMin + box.xMax) / 2;
        const double y = (box.yMin + box.yMax) / 2;
        app().stage.touch(display::TouchPhase::Began, x, y);
        app().stage.touch(display::TouchPhase::Ended, x, y);
        return true;
    }

    std::string text(const display::Handle<display::Text>& handle) {
        const auto shown = handle.lock();
        return shown ? shown->text : "<gone>";
    }

    static bool shown(const display::Handle<display::Group>& handle) {
        const auto group = handle.lock();
        return group && group->isShown();
    }

    static bool shown(const display::Handle<display::Text>& handle) {
        const auto text = handle.lock();
        return text && text->isShown();
    }

    // The quick start's way in: the screen built, the gate open, the start action tapped.
    void startWorkout(const std::string& programKey = "quick", const Machine& machine = {}) {
        useQuickStartHooks();
        build(programKey, machine);
        makeReady();
        advance(1000);
        startedAtMs_ = io_.scheduler.nowMs();
        ASSERT_TRUE(tap("startBtn"));
    }

    nlohmann::ordered_json historyRows() { return app().database().dumpTable("history"); }

    std::vector<std::string> takeSent() {
        std::vector<std::string> sent = std::move(io_.bridge.sent);
        io_.bridge.sent.clear();
        return sent;
    }

    std::string root_;
    virtualports::HeadlessPorts io_;
    std::unique_ptr<app::App> app_;
    int builds_ = 0;
    std::int64_t startedAtMs_ = 0;
};

}  // namespace pacelink::testing
