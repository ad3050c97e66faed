#include "desktop/adapters/QtSystem.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/headless/RecordingLog.h"
#include "support/EventLoop.h"

namespace pacelink::desktop {
namespace {

using ports::SystemEvent;

TEST(QtSystem, OnlyHidingOrSuspendingTheAppSuspendsIt) {
    struct Case {
        const char* name;
        std::vector<Qt::ApplicationState> states;
        std::vector<SystemEvent> events;
    };
    const std::vector<Case> cases{
        {"losing the focus is no suspension", {Qt::ApplicationInactive, Qt::ApplicationActive}, {}},
        {"hidden, then back",
         {Qt::ApplicationHidden, Qt::ApplicationActive},
         {SystemEvent::Suspend, SystemEvent::Resume}},
        {"suspended through inactive",
         {Qt::ApplicationInactive, Qt::ApplicationSuspended, Qt::ApplicationInactive, Qt::ApplicationActive},
         {SystemEvent::Suspend, SystemEvent::Resume}},
        {"hidden then suspended is one suspension",
         {Qt::ApplicationHidden, Qt::ApplicationSuspended, Qt::ApplicationActive},
         {SystemEvent::Suspend, SystemEvent::Resume}},
        {"active at start is no resume", {Qt::ApplicationActive}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::RecordingLog log;
        ports::ErrorGuard guard{log};
        QtSystem system(guard);
        std::vector<SystemEvent> events;
        system.setEventListener([&](SystemEvent event) {
            if (event != SystemEvent::Start) events.push_back(event);
        });
        for (Qt::ApplicationState state : c.states) system.applicationStateChanged(state);
        EXPECT_EQ(events, c.events);
    }
}

TEST(QtSystem, StartComesOnceFromTheLoop) {
    headless::RecordingLog log;
    ports::ErrorGuard guard{log};
    QtSystem system(guard);
    std::vector<SystemEvent> events;
    system.setEventListener([&](SystemEvent event) { events.push_back(event); });
    system.setEventListener([&](SystemEvent event) { events.push_back(event); });
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(testing::spinUntil([&] { return !events.empty(); }));
    testing::drainEvents();
    EXPECT_EQ(events, std::vector<SystemEvent>{SystemEvent::Start});
}

TEST(QtSystem, DescribesTheDesktop) {
    headless::RecordingLog log;
    ports::ErrorGuard guard{log};
    int exits = 0;
    QtSystem system(guard, [&] { ++exits; });
    EXPECT_EQ(system.model(), "Desktop");
    EXPECT_EQ(system.environment(), "device");
    EXPECT_EQ(system.androidApiLevel(), 0);
    EXPECT_GT(system.pixelSize().width, 0);
    EXPECT_GT(system.pixelSize().height, 0);
    // The locale's parts agree with each other, whatever the machine's locale is.
    EXPECT_EQ(system.localeIdentifier(), system.language() + "_" + system.country());
    system.requestExit();
    EXPECT_EQ(exits, 1);
    system.setStatusBar(ports::StatusBar::Hidden);
    EXPECT_EQ(system.statusBar(), ports::StatusBar::Hidden);
}

TEST(QtSystem, KeysReachTheListenerThroughTheGuard) {
    headless::RecordingLog log;
    ports::ErrorGuard guard{log};
    QtSystem system(guard);
    EXPECT_FALSE(system.raiseKey({ports::KeyPhase::Down, "back"}));
    system.setKeyListener([](const ports::KeyEvent& key) { return key.keyName == "back"; });
    EXPECT_TRUE(system.raiseKey({ports::KeyPhase::Down, "back"}));
    EXPECT_FALSE(system.raiseKey({ports::KeyPhase::Down, "menu"}));
    system.setKeyListener([](const ports::KeyEvent&) -> bool { throw std::runtime_error("key broke"); });
    EXPECT_FALSE(system.raiseKey({ports::KeyPhase::Up, "back"}));
    EXPECT_TRUE(log.contains("Handling the unhandled error key broke"));
}

}  // namespace
}  // namespace pacelink::desktop
