#pragma once
// The platform around a headless app: device and locale facts set by the owner, and the
// system events and keys raised by the owner through the error guard. Every switch the
// app flips (status bar, idle timer, permissions, exit) is recorded.

#include <string>
#include <vector>

#include "engine/ports/ErrorGuard.h"
#include "engine/ports/System.h"

namespace pacelink::virtualports {

struct DeviceFacts {
    std::string model = "Desktop";
    std::string environment = "device";
    int androidApiLevel = 0;
    ports::PixelSize pixels{1140, 640};
    std::string localeIdentifier = "en_US";
    std::string language = "en";
    std::string country = "US";
};

class HeadlessSystem : public ports::System {
public:
    HeadlessSystem(ports::ErrorGuard& guard, DeviceFacts facts) : guard_(guard), facts_(std::move(facts)) {}

    void setEventListener(EventListener listener) override { eventListener_ = std::move(listener); }
    void setKeyListener(KeyListener listener) override { keyListener_ = std::move(listener); }
    void setStatusBar(ports::StatusBar state) override { statusBar = state; }
    void setIdleTimer(ports::IdleTimer state) override { idleTimer = state; }
    void setSystemUiVisibility(const std::string& mode) override { uiVisibility.push_back(mode); }
    void requestPermission(const std::string& permission) override { permissions.push_back(permission); }
    void requestExit() override { ++exitRequests; }

    std::string model() const override { return facts_.model; }
    std::string environment() const override { return facts_.environment; }
    int androidApiLevel() const override { return facts_.androidApiLevel; }
    ports::PixelSize pixelSize() const override { return facts_.pixels; }
    std::string localeIdentifier() const override { return facts_.localeIdentifier; }
    std::string language() const override { return facts_.language; }
    std::string country() const override { return facts_.country; }

    void raise(ports::SystemEvent event) {
        if (eventListener_) guard_.run([&] { eventListener_(event); });
    }
    // Returns whether the app reported the key as handled.
    bool raiseKey(const ports::KeyEvent& key) {
        bool handled = false;
        if (keyListener_) guard_.run([&] { handled = keyListener_(key); });
        return handled;
    }

    ports::StatusBar statusBar = ports::StatusBar::Shown;
    ports::IdleTimer idleTimer = ports::IdleTimer::Enabled;
    std::vector<std::string> uiVisibility;
    std::vector<std::string> permissions;
    int exitRequests = 0;

private:
    ports::ErrorGuard& guard_;
    DeviceFacts facts_;
    EventListener eventListener_;
    KeyListener keyListener_;
};

}  // namespace pacelink::virtualports
