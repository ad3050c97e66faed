/*
 * Drives a QtSystem directly and checks what reaches its listeners: suspend and resume from sleep
 * announcements, a single start from the event loop, and keys, whose result is the listener's
 * verdict. It also checks what the system reports about the desktop and that an exit request calls
 * the handler given at construction. Sleep changes and keys are raised by calling the system
 * itself, so no real sleep or key press is needed.
 */
#include "desktop/adapters/QtSystem.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/headless/RecordingLog.h"
#include "support/EventLoop.h"

namespace pacelink::desktop {
namespace {

using ports::SystemEvent;

TEST(QtSystem, OnlyASleepOfTheMachineSuspendsTheApp) {
    struct Case {
        const char* name;
        std::vector<Sleep> sleeps;
        std::vector<SystemEvent> events;
    };
    // Events follow changes of state, not announcements: a second Starting or a second Ended adds
    // nothing.
    const std::vector<Case> cases{
        {"a sleep and the wake", {Sleep::Starting, Sleep::Ended}, {SystemEvent::Suspend, SystemEvent::Resume}},
        {"a repeated announcement is one sleep",
         {Sleep::Starting, Sleep::Starting, Sleep::Ended, Sleep::Ended},
         {SystemEvent::Suspend, SystemEvent::Resume}},
        {"a wake without a sleep is no resume", {Sleep::Ended}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        virtualports::RecordingLog log;
        ports::ErrorGuard guard{log};
        QtSystem system(guard);
        std::vector<SystemEvent> events;
        system.setEventListener([&](SystemEvent event) {
            // Start belongs to setting a listener and says nothing about sleep, so it is kept out
            // of the comparison.
            if (event != SystemEvent::Start) events.push_back(event);
        });
        // The loop is not run before the comparison, so the events must be delivered inside
        // sleepChanged().
        for (const Sleep sleep : c.sleeps) system.sleepChanged(sleep);
        EXPECT_EQ(events, c.events);
    }
}

TEST(QtSystem, StartComesOnceFromTheLoop) {
    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    QtSystem system(guard);
    std::vector<SystemEvent> events;
    system.setEventListener([&](SystemEvent event) { events.push_back(event); });
    // Both listeners append to the same list, so a Start for each of them would show up as two.
    system.setEventListener([&](SystemEvent event) { events.push_back(event); });
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(testing::spinUntil([&] { return !events.empty(); }));
    testing::drainEvents();
    EXPECT_EQ(events, std::vector<SystemEvent>{SystemEvent::Start});
}

TEST(QtSystem, DescribesTheDesktop) {
    virtualports::RecordingLog log;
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
    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    QtSystem system(guard);
    // With no listener set, a key counts as not handled.
    EXPECT_FALSE(system.raiseKey({ports::KeyPhase::Down, "back"}));
    system.setKeyListener([](const ports::KeyEvent& key) { return key.keyName == "back"; });
    EXPECT_TRUE(system.raiseKey({ports::KeyPhase::Down, "back"}));
    EXPECT_FALSE(system.raiseKey({ports::KeyPhase::Down, "menu"}));
    system.setKeyListener([](const ports::KeyEvent&) -> bool { throw std::runtime_error("key broke"); });
    // The earlier listener accepted "back" in either phase, so false shows that the new one ran
    // and that its exception became "not handled" instead of reaching the caller.
    EXPECT_FALSE(system.raiseKey({ports::KeyPhase::Up, "back"}));
    EXPECT_TRUE(log.contains("Handling the unhandled error key broke"));
}

}  // namespace
}  // namespace pacelink::desktop
