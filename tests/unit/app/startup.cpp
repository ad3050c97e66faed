// Start-up: the order of its steps, what each platform registers with the bridge, the
// system events and the keys.

#include <gtest/gtest.h>

#include "app/main.h"
#include "app/plugins/UIBase.h"
#include "engine/headless/HeadlessPorts.h"

namespace {

using namespace pacelink;

virtualports::HeadlessSetup setupFor(virtualports::DeviceFacts facts) {
    virtualports::HeadlessSetup setup;
    setup.directories = {PACELINK_SOURCE_DIR "/resources", virtualports::makeTemporaryDirectory("pl-docs"),
                         virtualports::makeTemporaryDirectory("pl-tmp")};
    setup.device = std::move(facts);
    return setup;
}

struct World : virtualports::HeadlessPorts {
    explicit World(virtualports::DeviceFacts facts)
        : HeadlessPorts(setupFor(std::move(facts))), app(ports, app::Deployment{"http://wex.example/"}) {
        app.start();
    }

    app::App app;
};

virtualports::DeviceFacts facts(const std::string& model, const std::string& environment = "device",
                                int apiLevel = 0) {
    virtualports::DeviceFacts f;
    f.model = model;
    f.environment = environment;
    f.androidApiLevel = apiLevel;
    return f;
}

}  // namespace

TEST(Startup, RegistersTheFiveHandlersInOrderExceptOnApplesPhones) {
    struct Case {
        const char* model;
        const char* mobileType;
        std::vector<std::string> registrations;
    };
    const std::vector<std::string> all = {"setReadStringRef", "setIsConnectingRef", "setIsDisConnectingRef",
                                          "setReadMapDataRef", "setReadHeartFromWearRef"};
    for (const Case& c :
         {Case{"Desktop", "android", all}, Case{"Pixel 7", "android", all}, Case{"iPhone", "ios", {}},
          Case{"iPad", "ios", {}}, Case{"iPod", "ios", {}}, Case{"iPhone15,2", "android", all}}) {
        SCOPED_TRACE(c.model);
        World world(facts(c.model));
        EXPECT_EQ(world.bridge.registrations, c.registrations);
        EXPECT_EQ(world.app.state.mobileType, std::optional<std::string>(c.mobileType));
        EXPECT_NE(world.app.bluetooth(), nullptr);
    }
}

TEST(Startup, TheSimulatorLoadsNoLinkAndNothingReachesTheBridge) {
    World world(facts("Desktop", "simulator"));
    EXPECT_TRUE(world.app.state.isSim);
    EXPECT_FALSE(world.app.state.mobileType.has_value());
    EXPECT_EQ(world.app.bluetooth(), nullptr);
    EXPECT_TRUE(world.bridge.registrations.empty());
    world.scheduler.advance(5000);
    world.app.ui().showDevicesButton();
    world.alerts.press(1);
    world.app.ui().hideDevices();
    EXPECT_TRUE(world.bridge.calls.empty());
    EXPECT_TRUE(world.bridge.sent.empty());
}

TEST(Startup, SetsUpThePhoneAroundTheApp) {
    struct Case {
        int apiLevel;
        const char* uiVisibility;
    };
    for (const Case& c : {Case{18, "lowProfile"}, Case{19, "immersiveSticky"}, Case{33, "immersiveSticky"}}) {
        SCOPED_TRACE(c.apiLevel);
        World world(facts("Pixel", "device", c.apiLevel));
        EXPECT_EQ(world.system.statusBar, ports::StatusBar::Hidden);
        EXPECT_EQ(world.system.idleTimer, ports::IdleTimer::Disabled);
        EXPECT_EQ(world.system.permissions,
                  (std::vector<std::string>{"android.permission.ACCESS_COARSE_LOCATION",
                                            "android.permission.ACCESS_FINE_LOCATION"}));
        ASSERT_FALSE(world.system.uiVisibility.empty());
        EXPECT_EQ(world.system.uiVisibility.front(), c.uiVisibility);
    }
}

TEST(Startup, StartValuesBeforeAnyConsole) {
    World world(facts("Desktop"));
    const auto& s = world.app.state;
    EXPECT_EQ(s.device, "DEV_Treadmill");
    EXPECT_EQ(s.isGetMetric, 1);
    EXPECT_EQ(s.minSpeed, 0.5);
    EXPECT_EQ(s.maxSpeed, 16);
    EXPECT_EQ(s.minIncline, -3);
    EXPECT_EQ(s.maxIncline, 16);
    EXPECT_EQ(s.minResistance, 1);
    EXPECT_EQ(s.maxResistance, 16);
    EXPECT_EQ(s.cmdSpeed, 0.5);
    EXPECT_EQ(s.cmdIncline, 0);
    EXPECT_EQ(s.cmdResistance, 1);
    EXPECT_EQ(s.time, 0);
    EXPECT_EQ(s.user.nickname, "User");
    EXPECT_EQ(s.setting.currentUserId, s.user.id);
    EXPECT_EQ(s.shows, app::showsFor("DEV_Treadmill"));
    EXPECT_EQ(s.site, "http://wex.example/");
}

TEST(Startup, SystemEventsAndKeys) {
    World world(facts("Desktop"));
    world.system.raise(ports::SystemEvent::Start);
    EXPECT_TRUE(world.log.contains("start"));
    world.system.raise(ports::SystemEvent::Suspend);
    world.scheduler.advance(95'000);
    world.system.raise(ports::SystemEvent::Resume);
    EXPECT_EQ(world.app.state.sleepTime, 95);
    world.system.raise(ports::SystemEvent::Suspend);
    world.scheduler.advance(3'000);
    world.system.raise(ports::SystemEvent::Resume);
    EXPECT_EQ(world.app.state.sleepTime, 3);

    const std::string before = world.app.scenes.currentName();
    EXPECT_TRUE(world.system.raiseKey({ports::KeyPhase::Down, "back"}));
    EXPECT_TRUE(world.log.contains("key down back"));
    world.scheduler.advance(1000);
    EXPECT_EQ(world.app.scenes.currentName(), before);

    world.system.raise(ports::SystemEvent::Exit);
    EXPECT_TRUE(world.log.contains("exit"));
}

TEST(Startup, TheErrorGuardKeepsTheAppRunning) {
    World world(facts("Desktop"));
    world.app.state.refreshBtnConnect = [] { throw std::runtime_error("boom"); };
    world.bridge.raiseConnecting();
    EXPECT_TRUE(world.log.contains("Handling the unhandled error boom"));
    world.scheduler.advance(3000);
    EXPECT_EQ(world.bridge.sent.size(), 0u) << "the connecting step that threw stopped before the user frame";
}

TEST(Navigation, CmdSpeedStringShowsOneDecimalForWholeNumbers) {
    struct Case {
        double speed;
        const char* text;
    };
    for (const Case& c : {Case{8, "8.0"}, Case{12, "12.0"}, Case{8.5, "8.5"}, Case{0.5, "0.5"},
                          Case{0, "0.0"}, Case{16.1, "16.1"}}) {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(plugins::UIBase::cmdSpeedString(c.speed), c.text);
    }
}

TEST(Navigation, TheBackArrowDoesNothingWhileTheGateIsClosed) {
    World world(facts("iPhone"));
    world.scheduler.advance(5000);
    world.app.ui().gotoScene("devicelist");
    world.scheduler.advance(1000);
    ASSERT_EQ(world.app.scenes.currentName(), "devicelist");
    world.app.state.canTouch = false;
    const auto* back = world.app.stage.findByName("back");
    ASSERT_NE(back, nullptr);
    const auto box = back->contentBounds();
    world.app.stage.touch(display::TouchPhase::Began, (box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2);
    world.app.stage.touch(display::TouchPhase::Ended, (box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2);
    world.scheduler.advance(1000);
    EXPECT_EQ(world.app.scenes.currentName(), "devicelist");
    world.app.state.canTouch = true;
    world.app.stage.touch(display::TouchPhase::Began, (box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2);
    world.app.stage.touch(display::TouchPhase::Ended, (box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2);
    world.scheduler.advance(1000);
    EXPECT_EQ(world.app.scenes.currentName(), "menu");
    EXPECT_TRUE(world.app.state.sceneTree.empty());
}
