#pragma once
// The platform around the desktop app. Device facts: model "Desktop", environment
// "device", the pixel size of the primary screen (1140 by 640 without one) unless the
// owner names the size of its window instead (the window is the desktop's screen), and
// the locale of the system (en_US for the POSIX "C" locale, which states no preference). The phone's
// chrome (status bar, idle timer, system UI) does not exist here: the switches are kept
// and can be read, and change nothing.
//
// System events reach the listener through the error guard on the event thread: Start
// once, from the event loop after the first listener is set; Suspend when the machine goes
// to sleep and Resume when it wakes, since only then do the app's timers stop as a phone's
// suspended app's do (a window hidden or merely losing the focus goes on running, and is
// no suspension); Exit once, from `quitAfterExit` or else when the
// application is about to quit. Keys come from
// the window that has them, through `raiseKey`. `requestExit` calls the owner's function,
// by default quitting the application's event loop.

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/adapters/SleepWatcher.h"
#include "engine/ports/ErrorGuard.h"
#include "engine/ports/System.h"

namespace pacelink::desktop {

class QtSystem : public ports::System {
public:
    using ExitFunction = std::function<void()>;

    explicit QtSystem(ports::ErrorGuard& guard, ExitFunction exit = nullptr);
    QtSystem(const QtSystem&) = delete;
    QtSystem& operator=(const QtSystem&) = delete;

    void setEventListener(EventListener listener) override;
    void setKeyListener(KeyListener listener) override { keyListener_ = std::move(listener); }
    void setStatusBar(ports::StatusBar state) override { statusBar_ = state; }
    void setIdleTimer(ports::IdleTimer state) override { idleTimer_ = state; }
    void setSystemUiVisibility(const std::string& mode) override { uiVisibility_ = mode; }
    void requestPermission(const std::string& permission) override { permissions_.push_back(permission); }
    void requestExit() override;

    std::string model() const override { return "Desktop"; }
    std::string environment() const override { return "device"; }
    int androidApiLevel() const override { return 0; }
    ports::PixelSize pixelSize() const override;
    // From now on `pixelSize` answers this size, in device pixels.
    void setPixelSize(ports::PixelSize size) { pixelSize_ = size; }
    std::string localeIdentifier() const override { return localeIdentifier_; }
    std::string language() const override { return language_; }
    std::string country() const override { return country_; }

    // Returns whether the app reported the key as handled.
    bool raiseKey(const ports::KeyEvent& key);
    // Applies the start or the end of a sleep of the machine; connected to the watcher.
    void sleepChanged(Sleep sleep);
    // Quits as the system does: the exit event now, then the event loop `graceMs` later,
    // so that what the app sets on its way out (the console's stop frames) still happens.
    void quitAfterExit(int graceMs);

    ports::StatusBar statusBar() const { return statusBar_; }
    ports::IdleTimer idleTimer() const { return idleTimer_; }
    const std::string& systemUiVisibility() const { return uiVisibility_; }
    const std::vector<std::string>& requestedPermissions() const { return permissions_; }

private:
    void raise(ports::SystemEvent event);
    void raiseExitOnce();

    ports::ErrorGuard& guard_;
    ExitFunction exit_;
    QObject context_;
    SleepWatcher sleepWatcher_;
    EventListener eventListener_;
    KeyListener keyListener_;
    bool startQueued_ = false;
    bool suspended_ = false;
    bool exitRaised_ = false;
    ports::StatusBar statusBar_ = ports::StatusBar::Shown;
    ports::IdleTimer idleTimer_ = ports::IdleTimer::Enabled;
    std::string uiVisibility_;
    std::vector<std::string> permissions_;
    std::optional<ports::PixelSize> pixelSize_;
    std::string localeIdentifier_;
    std::string language_;
    std::string country_;
};

}  // namespace pacelink::desktop
