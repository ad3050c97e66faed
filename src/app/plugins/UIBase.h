#pragma once
// What every screen shares: the stack of screens for going back, the three kinds of screen
// change, the release of screens no longer shown, the touch gate, the title bar, the
// full-screen background and the opening of the device list. Runs on the event thread;
// display objects it hands out belong to the group they were put in.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/display/Group.h"
#include "engine/display/Shapes.h"

namespace pacelink::app {
class App;
}

namespace pacelink::plugins {

class UIBase {
public:
    static constexpr std::int64_t kSlideMs = 800;

    explicit UIBase(app::App& app) : app_(app) {}

    // Forward navigation (`goto` in the system's own words, a keyword in C++): the current
    // screen goes on the stack and the named one slides in from the right.
    void gotoScene(const std::string& name);
    void backPrevScene();
    void backToMenuScene();
    // Removes every screen but the current one entirely, so it is built afresh next time.
    void hideOtherScene();
    void enableTouch();
    // Opens the touch gate after `ms`; the timer is harmless if the screen is gone by then.
    void enableTouchAfter(std::int64_t ms);

    // Where the title bar's title and icons stand, and how large its icons are.
    static constexpr double kTitleBarY = 16;
    static constexpr double kTitleBarIcon = 24;

    // The title bar of a screen: a centred title and the back arrow with its 50 by 50 touch
    // area, which goes back to the previous screen while the touch gate is open. The theme
    // name is accepted from every caller and not used.
    void navbar(display::Group& group, const std::string& title, const std::string& themeName);
    // The same bar with the back arrow running `onBack` instead, for screens that must
    // finish something before they are left.
    void titleBar(display::Group& group, const std::string& title, std::function<void()> onBack);
    // The background image "images/bg/<name>.png" over the whole visible area.
    std::shared_ptr<display::Image> createBackground(display::Group& group, const std::string& name);
    std::weak_ptr<display::Image> background() const { return background_; }

    void showDevicesButton();
    void hideDevices();

    // The connect button "<name>" of the menu and the settings screen, at the top right,
    // captioned "Connect to device".
    void newConnectButton(display::Group& group, const std::string& name, std::function<void()> onRelease);
    // The heart icon of a wearable sensor beside that button, with the live heart-rate text
    // that becomes the state's `wearHeartValue`. A tap while no console is connected opens
    // the device list for the sensor.
    std::shared_ptr<display::Group> wearHeartIcon(display::Group& group);
    // A release of the connect button while
    // connected disconnects and gives the button its first caption again; otherwise it
    // opens the device list for the console.
    void connectButtonReleased(const std::string& name);
    // Shows the link's state on that button (the machine's name, "Connecting..." or the
    // first caption), removes the wait window "WIN_LOCK" and opens the touch gate.
    void refreshConnectButton(const std::string& name);

    // The display form of a target speed: a whole number gets ".0" (8 gives "8.0").
    static std::string cmdSpeedString(double speed);

    // True when a screen of that name can be shown; entries whose screens do not exist yet
    // are logged instead of opened.
    bool hasScene(const std::string& name) const;

private:
    void releaseHiddenDisplays();
    void openDeviceList();

    app::App& app_;
    std::weak_ptr<display::Image> background_;
};

}  // namespace pacelink::plugins
