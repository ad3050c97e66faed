/*
 * Moves the app between screens and builds the parts that screens share: title bar, background,
 * connect button and heart icon. Going forward pushes the current screen's name on the state's
 * `sceneTree`; going back pops it, and an empty stack leads to the menu. Both ways back also open
 * the touch gate, `canTouch`, which the title bar's arrow reads at each tap. The connect button
 * and the heart icon both reach the device list through `showDevicesButton`, after setting
 * `isConnectHeartWear` to tell whether a sensor or the console is wanted.
 */
#include "app/plugins/UIBase.h"

#include <algorithm>
#include <cmath>

#include "app/main.h"
#include "app/plugins/database.h"
#include "app/plugins/tools.h"

namespace pacelink::plugins {

namespace {

constexpr double kTitleSize = 16;
constexpr double kBackArea = 50;
constexpr double kBackX = 20;
constexpr double kConnectButtonY = 26;

}  // namespace

void UIBase::releaseHiddenDisplays() {
    app_.scenes.removeHidden(scenegraph::RemoveMode::KeepModules);
}

// Leaves the touch gate as it finds it, unlike the two ways back.
void UIBase::gotoScene(const std::string& name) {
    // The name is read before the change, while the screen being left is still the current one.
    app_.state.sceneTree.push_back(app_.scenes.currentName());
    app_.scenes.gotoScene(name, scenegraph::Transition::SlideRight, kSlideMs);
    releaseHiddenDisplays();
}

// With the stack [menu, settings], this shows settings and leaves [menu]. Nothing is pushed, so
// going back twice does not bounce between two screens.
void UIBase::backPrevScene() {
    auto& tree = app_.state.sceneTree;
    if (tree.empty()) {
        // Nothing to go back to: the menu is the root of every path through the app.
        backToMenuScene();
        return;
    }
    // A copy, because `pop_back` destroys the string that `back()` refers to.
    const std::string previous = tree.back();
    tree.pop_back();
    app_.scenes.gotoScene(previous, scenegraph::Transition::SlideLeft, kSlideMs);
    releaseHiddenDisplays();
    enableTouch();
}

void UIBase::backToMenuScene() {
    // Dropping the whole stack makes the menu the root again: the next `gotoScene` pushes "menu"
    // as its first entry.
    app_.state.sceneTree.clear();
    app_.scenes.gotoScene("menu", scenegraph::Transition::SlideLeft, kSlideMs);
    releaseHiddenDisplays();
    enableTouch();
}

void UIBase::hideOtherScene() {
    app_.scenes.removeHidden(scenegraph::RemoveMode::Entirely);
}

void UIBase::enableTouch() { app_.state.canTouch = true; }

void UIBase::enableTouchAfter(std::int64_t ms) {
    // The timer holds the app's state and not `this`, so it does not depend on this object still
    // being there.
    app_.ports.scheduler.after(ms, [&state = app_.state] { state.canTouch = true; });
}

void UIBase::navbar(display::Group& group, const std::string& title, const std::string& /*themeName*/) {
    // The gate is read when the arrow is tapped, not when the bar is built, so a bar made while
    // the gate is closed works once it opens.
    titleBar(group, title, [this] {
        if (app_.state.canTouch) backPrevScene();
    });
}

void UIBase::titleBar(display::Group& group, const std::string& title, std::function<void()> onBack) {
    auto text = group.make<display::Text>(title, "", kTitleSize);
    text->name = "title";
    text->x = app_.stage.contentWidth() / 2;
    text->y = kTitleBarY;

    auto arrow = group.make<display::Image>("icon/back.png", kTitleBarIcon, kTitleBarIcon);
    arrow->name = "backIcon";
    arrow->x = kBackX;
    arrow->y = kTitleBarY;

    // An invisible area larger than the arrow, so that a thumb finds it.
    auto area = group.make<display::Rect>(kBackArea, kBackArea);
    area->name = "back";
    area->x = kBackX;
    area->y = kTitleBarY;
    area->isVisible = false;
    // Keeps the area open to taps although it is not drawn.
    area->isHitTestable = true;
    area->addTapListener([onBack = std::move(onBack)](const display::TapEvent&) {
        onBack();
        return true;
    });
}

std::shared_ptr<display::Image> UIBase::createBackground(display::Group& group, const std::string& name) {
    const double width = app_.stage.contentWidth();
    const double height = app_.stage.contentHeight();
    // The image reaches into the letterbox bands, so it covers the whole visible window.
    const ports::PixelSize pixels = app_.ports.system.pixelSize();
    // The longer side is matched with the content width, so the sizes come out for landscape
    // whichever way round the system reports them.
    const double longSide = std::max(pixels.width, pixels.height);
    const double shortSide = std::min(pixels.width, pixels.height);
    double visibleWidth = width;
    double visibleHeight = height;
    // A window size of zero would give a scale of zero and a division by it; the content size is
    // used then.
    if (longSide > 0 && shortSide > 0) {
        // The smaller ratio is the scale at which the content fits. Content of 480 by 320 in a
        // window of 2000 by 1000 gives min(4.17, 3.125) = 3.125, so the image becomes 640 by 320
        // and fills the bands at both sides.
        const double scale = std::min(longSide / width, shortSide / height);
        visibleWidth = longSide / scale;
        visibleHeight = shortSide / scale;
    }
    auto image = std::make_shared<display::Image>("images/bg/" + name + ".png", visibleWidth, visibleHeight);
    // Index 0 puts the image behind whatever the group already holds.
    group.insert(0, image);
    image->name = "background";
    image->x = width / 2;
    image->y = height / 2;
    image->addTapListener([this](const display::TapEvent&) {
        app_.ports.textFields.clearFocus();
        return false;
    });
    background_ = image;
    return image;
}

// Asks for the heart sensor first when the setting `isBLE` is 1, the console is wanted and no
// wearable heart rate has been shown. The alert's answer is not examined: closing it leads on to
// the list for the console.
void UIBase::showDevicesButton() {
    const SettingRow setting = app_.database().getSetting().value_or(SettingRow{});
    const bool forConsole = !app_.state.isConnectHeartWear.value_or(false);
    auto wearValue = app_.state.wearHeartValue.lock();
    const bool noWearValueShown = !wearValue || wearValue->text.empty();
    if (setting.isBLE == 1 && forConsole && noWearValueShown) {
        app_.ports.alert.show("Bluetooth", app_.str("connectHeartFirst"), {"OK"}, [this](int) { openDeviceList(); });
        return;
    }
    openDeviceList();
}

void UIBase::openDeviceList() {
    if (app_.state.isSim) return;
    auto& bridge = app_.ports.bridge;
    // The bridge is told what kind of device is wanted and whether BLE is set before either list
    // opens.
    bridge.setISConnectHeartWear(app_.state.isConnectHeartWear.value_or(false) ? "1" : "0");
    bridge.setIsBLE(std::to_string(app_.database().getSetting().value_or(SettingRow{}).isBLE));
    if (app_.state.mobileType == "ios") {
        gotoScene("devicelist");
    } else {
        bridge.showDeviceList();
    }
}

void UIBase::newConnectButton(display::Group& group, const std::string& name, std::function<void()> onRelease) {
    widgets::ButtonOptions options;
    options.name = name;
    options.label = app_.str("connecttodevice");
    options.theme = "theme_3";
    options.width = 150;
    options.height = 34;
    // `x` is the button's centre. On a content width of 480 it is 480 - 75 - 4 = 401, which leaves
    // a margin of 4 at the right edge.
    options.x = app_.stage.contentWidth() - options.width / 2 - 4;
    options.y = kConnectButtonY;
    options.shadow = widgets::Shadow::Drop;
    options.onRelease = std::move(onRelease);
    app_.toolkit().newButton(group, options);
}

std::shared_ptr<display::Group> UIBase::wearHeartIcon(display::Group& group) {
    auto heart = group.make<display::Group>();
    heart->name = "heart";
    heart->x = app_.stage.contentWidth() - 190;
    heart->y = kConnectButtonY;
    auto image = heart->make<display::Image>("images/heart/heart.png", 24, 22);
    image->name = "heartIcon";
    image->xScale = image->yScale = 1.5;
    auto value = heart->make<display::Text>("", "", 20);
    value->name = "wearHeartValue";
    // `Bluetooth::readHeartFromWear` writes into this text, and `showDevicesButton` takes an empty
    // one as no reading yet. A newly built icon replaces the earlier text here.
    app_.state.wearHeartValue = value;
    heart->addTapListener([this](const display::TapEvent&) {
        if (!app_.state.isConnected) {
            // Must be set before the call, which reads it to skip the alert and to tell the bridge
            // that a sensor is wanted.
            app_.state.isConnectHeartWear = true;
            showDevicesButton();
        }
        return true;
    });
    return heart;
}

// The flags are cleared before the bridge is asked to disconnect, so the state already reads as
// disconnected whenever the link reports its end.
void UIBase::connectButtonReleased(const std::string& name) {
    auto& state = app_.state;
    if (!state.isConnected) {
        state.isConnectHeartWear = false;
        showDevicesButton();
        return;
    }
    state.isConnected = false;
    state.isEndDeviceStatusQuery = false;
    state.canTouch = true;
    if (!state.isSim) app_.ports.bridge.disconnectDevice();
    if (auto button = app_.toolkit().find<widgets::Button>(name).lock()) {
        button->setLabel(app_.str("connecttodevice"));
        button->setTheme("theme_3");
    }
}

void UIBase::refreshConnectButton(const std::string& name) {
    auto& state = app_.state;
    auto button = app_.toolkit().find<widgets::Button>(name).lock();
    if (state.isConnected) {
        // The machine's name waits for the status query to end, because the status frame is what
        // sets `device`. Until then the caption is "Connecting...", unless the connection is for a
        // wearable.
        if (button && state.isEndDeviceStatusQuery) {
            button->setLabel(app_.str(state.device));
            button->setTheme("theme_8");
        } else if (button && !state.isConnectHeartWear.value_or(false)) {
            button->setLabel("Connecting...");
        }
    } else if (button) {
        button->setLabel(app_.str("connecttodevice"));
        button->setTheme("theme_3");
    }
    // Done even when no button of that name exists, so the wait window cannot stay up for lack of
    // a button.
    app_.toolkit().close("WIN_LOCK");
    state.canTouch = true;
}

void UIBase::hideDevices() {
    if (!app_.state.isSim) app_.ports.bridge.hideDeviceList();
}

std::string UIBase::cmdSpeedString(double speed) {
    // Tests the tenths: 8 gives 80, remainder 0, so ".0" is added; 8.5 gives 85, remainder 5, and
    // its text is left as it is.
    if (std::fmod(speed * 10, 10) == 0) return numberToText(speed) + ".0";
    return numberToText(speed);
}

bool UIBase::hasScene(const std::string& name) const { return app_.hasScene(name); }

}  // namespace pacelink::plugins
