/*
 * Runs the home carousel from one angle, rotation_: drags, taps and the intro spin change it, and
 * setIconPosition turns it into the place, scale and stacking of the icons. whoIsCenter reads the
 * centred entry from the same angle, and onIconTap uses it to choose between opening an entry and
 * turning towards it. Drags and turns end in goNear, which steps until the centred icon is close
 * to the middle. create has to run before show, because show moves the icons and refreshes the
 * button built there.
 */
#include "app/scene/menu.h"

#include <cmath>
#include <numbers>

#include "app/plugins/UIBase.h"
#include "app/plugins/database.h"
#include "app/plugins/tools.h"

namespace pacelink::scene {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kIconSize = 100;
constexpr const char* kVersion = "2.2.7";
constexpr const char* kConnectButton = "mbtnConnect";

void setSystemUi(app::App& app) {
    if (app.state.mobileType != "android") return;
    // Immersive sticky mode exists from Android API level 19 on, so older systems get the low
    // profile mode.
    app.ports.system.setSystemUiVisibility(app.ports.system.androidApiLevel() < 19 ? "lowProfile"
                                                                                   : "immersiveSticky");
}

}  // namespace

Menu::~Menu() = default;

void Menu::create(display::Group& view) {
    lifetime_.reset();
    // With zero here, loadProgramDatas in the program screen falls back to the preset length, so a
    // duration left from before does not carry over.
    app_.state.calendarRunTime = 0;
    isBLE_ = app_.database().getSetting().value_or(plugins::SettingRow{}).isBLE;
    const double width = app_.stage.contentWidth();
    const double height = app_.stage.contentHeight();

    auto background = app_.ui().createBackground(view, "red");
    background->addTouchListener([this](const display::TouchEvent& event) {
        switch (event.phase) {
            case display::TouchPhase::Began:
                dragging_ = false;
                lastDragX_ = event.x;
                break;
            case display::TouchPhase::Moved:
                dragging_ = true;
                // A drag of 100 units turns the carousel by one radian. The turn is added move by
                // move, so lastDragX_ has to follow each event.
                rotation_ += (event.x - lastDragX_) / 100;
                lastDragX_ = event.x;
                setIconPosition();
                break;
            case display::TouchPhase::Ended:
            case display::TouchPhase::Cancelled:
                // A press without movement leaves dragging_ false and so starts no settling.
                if (dragging_) goNear();
                dragging_ = false;
                break;
        }
        return true;
    });

    auto version = view.make<display::Text>(std::string("ver ") + kVersion, "", 12);
    version->name = "version";
    version->anchorX = 1;
    version->anchorY = 1;
    version->x = width - 6;
    version->y = height - 4;

    auto caption = view.make<display::Text>("", "", 20);
    caption->name = "caption";
    caption->x = width / 2;
    caption->y = height / 2 + kIconSize * 0.75;
    // Has to be set before buildIcons, whose first setIconPosition already writes the centred
    // entry's text into the caption through whoIsCenter.
    caption_ = caption;

    buildIcons(view);

    auto heart = app_.ui().wearHeartIcon(view);
    // Holds only until show, after which refreshBtnConnect sets the visibility from isBLE_.
    if (app_.state.mobileType == "android") heart->isVisible = false;
    heartGroup_ = heart;
    app_.ui().newConnectButton(view, kConnectButton, [this] { onConnectReleased(); });
}

void Menu::buildIcons(display::Group& view) {
    entries_ = {"program", "history", "setting", "maps", "quick"};
    if (app_.state.mobileType == "android") entries_.push_back("exitbtn");
    const int n = static_cast<int>(entries_.size());
    // Five entries stand 72 degrees apart, the six on Android 60 degrees.
    step_ = kTwoPi / n;
    rotation_ = kTwoPi;

    auto group = view.make<display::Group>();
    group->name = "icons";
    group->alpha = 0;
    iconGroup_ = group;
    icons_.clear();
    for (int id = 1; id <= n; ++id) {
        const std::string& name = entries_[static_cast<std::size_t>(id - 1)];
        auto icon = group->make<display::Image>("menu/" + name + ".png", kIconSize, kIconSize);
        icon->name = name;
        icon->y = app_.stage.contentHeight() / 2;
        // A starting value is needed because setIconPosition computes the next scale from the
        // current one. The front icon starts at 1.2 * 2 / 3 = 0.8.
        const double scale = (1 + std::cos(angleOf(id)) / 5) * 2 / 3;
        icon->xScale = icon->yScale = scale;
        icon->addTapListener([this, id](const display::TapEvent&) {
            onIconTap(id);
            return true;
        });
        icons_.push_back(Icon{name, icon});
    }
    setIconPosition();
}

double Menu::angleOf(int id) const { return step_ * (id - 1) + rotation_; }

void Menu::setIconPosition() {
    const double width = app_.stage.contentWidth();
    for (int id = 1; id <= static_cast<int>(icons_.size()); ++id) {
        auto icon = icons_[static_cast<std::size_t>(id - 1)].image.lock();
        if (!icon) continue;
        const double theta = angleOf(id);
        icon->x = width / 2 + std::sin(theta) * width / 3;
        // The old scale feeds the new one, so the size trails the angle over several calls. An
        // icon held in front goes from 0.8 to about 0.97 and approaches 1.05; one held at the back
        // approaches 0.525.
        const double scale = 0.7 + icon->xScale * std::cos(theta) / 3;
        icon->xScale = icon->yScale = scale;
        // The stacking changes only within about 37 degrees of the back or the front; between them
        // an icon keeps its order.
        if (std::cos(theta) < -0.8) icon->toBack();
        if (std::cos(theta) > 0.8) icon->toFront();
    }
    whoIsCenter();
}

int Menu::whoIsCenter() {
    const int n = static_cast<int>(entries_.size());
    if (n == 0) return 0;
    const double turned = std::fmod(rotation_, kTwoPi);
    const int steps = static_cast<int>(plugins::halvesUp(turned / step_));
    // Turning forward by one step brings the last entry to the front, hence n - steps. With five
    // entries, steps 1 gives 4 + 1 = entry 5, and steps -1 gives 6 % 5 + 1 = entry 2. The second
    // modulo keeps the result in 1 to n.
    centre_ = ((n - steps) % n + n) % n + 1;
    if (auto caption = caption_.lock()) caption->text = app_.str(entries_[static_cast<std::size_t>(centre_ - 1)]);
    return centre_;
}

void Menu::goNear() {
    // A new settling replaces any that is still running, so two never pull at once.
    settling_.reset();
    settleStep();
}

void Menu::settleStep() {
    const int id = whoIsCenter();
    auto icon = icons_[static_cast<std::size_t>(id - 1)].image.lock();
    if (!icon) return;
    const double offset = icon->x - app_.stage.contentWidth() / 2;
    if (std::abs(offset) <= kSettleWindow) return;
    // On a stage 320 wide, 0.02 radians moves the centred icon by about 2 units, less than the 6
    // units the window spans, so the steps do not jump across it. From half a step away with five
    // entries this takes about 30 steps, or 300 ms.
    rotation_ += offset > 0 ? -kSettleStep : kSettleStep;
    setIconPosition();
    lifetime_.after(kStepMs, settling_.bind([this] { settleStep(); }));
}

void Menu::quickRotate(double total) {
    settling_.reset();
    const double increment = total / 5;
    for (int i = 1; i <= 5; ++i) {
        // These timers belong to lifetime_, not settling_, so a goNear in between does not cut the
        // turn short.
        lifetime_.after(kStepMs * i, [this, increment, last = i == 5] {
            rotation_ += increment;
            setIconPosition();
            if (last) goNear();
        });
    }
}

void Menu::onIconTap(int id) {
    const int n = static_cast<int>(entries_.size());
    if (id == centre_) {
        if (app_.state.canTouch) openEntry(entries_[static_cast<std::size_t>(id - 1)]);
        return;
    }
    int d = centre_ - id;
    // Takes the way round the other side when it is shorter. With five entries, centre 1 and a tap
    // on 5, d is -4 and becomes 1, a single step forward.
    if (std::abs(d) * 2 > n) d = d > 0 ? -(n - d) : n + d;
    quickRotate(d * step_);
}

void Menu::openEntry(const std::string& name) {
    if (name == "exitbtn") {
        app_.ports.system.requestExit();
        return;
    }
    if (name == "maps") {
        std::string country = app_.ports.system.country();
        for (auto& c : country) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        app_.state.isBaidu = country == "CN";
    }
    if (!app_.ui().hasScene(name)) {
        app_.ports.log.write("The screen " + name + " is not available in this version");
        return;
    }
    // Cleared only once the target scene is known to exist, so an entry that cannot open leaves
    // the menu's hook in place.
    app_.state.refreshBtnConnect = nullptr;
    app_.ui().gotoScene(name);
}

void Menu::onConnectReleased() {
    if (app_.state.canTouch) app_.ui().connectButtonReleased(kConnectButton);
}

void Menu::refreshBtnConnect() {
    if (auto heart = heartGroup_.lock()) heart->isVisible = isBLE_ == 1;
    app_.ui().refreshConnectButton(kConnectButton);
}

void Menu::show(scenegraph::Phase phase) {
    if (phase == scenegraph::Phase::Will) {
        // The intro spin: a fifth of seven steps at once, then five more 10 ms apart.
        rotation_ += 7 * step_ / 5;
        setIconPosition();
        // Together with the first part this makes 8.4 steps. On a fresh build with five entries
        // that leaves 3.4 steps after whole turns, so the carousel settles on entry 3; with six it
        // settles on entry 5.
        quickRotate(7 * step_);
        setSystemUi(app_);
        return;
    }
    app_.ui().hideOtherScene();
    if (auto group = iconGroup_.lock()) {
        display::TweenTargets fadeIn;
        fadeIn.alpha = 1;
        app_.tweens.to(group, fadeIn, 1000, 500);
    }
    app_.state.refreshBtnConnect = lifetime_.bind([this] { refreshBtnConnect(); });
    // The hook reports later changes; this call sets the button and the heart for the state as it
    // is now.
    refreshBtnConnect();
    app_.offerLeftOverWorkouts();
}

void Menu::hide(scenegraph::Phase phase) {
    if (phase == scenegraph::Phase::Will) app_.state.wearHeartValue.reset();
}

void Menu::destroy() {
    app_.toolkit().destroy(kConnectButton);
    lifetime_.reset();
    settling_.reset();
    icons_.clear();
}

}  // namespace pacelink::scene
