#pragma once
// The settings screen: the user profiles and which one is current, the profile's nickname,
// age, sex, height and weight, the unit system, the Bluetooth mode, the connection to the
// console or to a wearable sensor, and the account log-in overlay.
//
// The screen edits copies of the current profile and of the settings row and writes them
// back with `saveUser` and `saveSetting`. What the console needs to know (age, weight, the
// unit system, another current user) is pushed at once by
// `lockScreenToSendSettingToDevice`, which sends the user frame and locks the screen for
// four seconds while the console takes it in.
//
// Contract:
// - Thread: the event thread only.
// - The `refreshBtnConnect` hook it installs, its timers, its boxes' actions and its native
//   text fields belong to this screen's build: they do nothing once it has been destroyed.
// - The profile record is saved when the screen hides, so edits that are not written at
//   once (nickname, sex, height) are never lost by leaving.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/main.h"
#include "app/plugins/database.h"
#include "app/scene/settingLogin.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/TextField.h"

namespace pacelink::scene {

class Setting : public scenegraph::Scene {
public:
    static constexpr std::int64_t kLockMs = 4000;
    static constexpr std::int64_t kSettleMs = 500;

    explicit Setting(app::App& app);
    ~Setting() override;

    void create(display::Group& view) override;
    void show(scenegraph::Phase phase) override;
    void hide(scenegraph::Phase phase) override;
    void destroy() override;

    // The screen's operations, named as the system names them.
    void saveUser();
    void saveSetting();
    // Reads the users, the current profile and the settings row from the store again.
    void reload();
    void updateValueInView();
    void lockScreenToSendSettingToDevice();
    void refreshBtnConnect();
    // The pairing rules, run when a height or weight control is released at `value`.
    void setmhigh(int value);
    void setimhigh(int value);
    void setmweight(int value);
    void setimweight(int value);

    const plugins::UserRow& profile() const { return profile_; }
    const plugins::SettingRow& settings() const { return settings_; }

private:
    // One of the five drag-button values: its control and the number beside it.
    struct Measure {
        std::string control;
        std::weak_ptr<display::Text> number;
    };

    void buildTopBar(display::Group& view);
    void buildUserControls(display::Group& view);
    void buildSwitches(display::Group& view);
    void buildMeasures(display::Group& view);
    void buildAccountButtons(display::Group& view);
    void buildBleTickBox(display::Group& view);
    // A labelled row of the right column: the label, the LED number, the unit text and the
    // drag button `control`; `group` is where the number and the button go.
    void addMeasureRow(display::Group& group, const std::string& control, const std::string& unit, double y,
                       double min, double max, std::function<void(int)> onRelease);
    // Shows `value` in the number beside `control` and moves the control to it.
    void showMeasure(const std::string& control, const std::string& text, double value);
    // Both sides of a pair, in their numbers and controls.
    void showHeights();
    void showWeights();
    // A weight is stored and pushed at once, whichever side changed.
    void weightChanged();
    void showMetricGroup();
    void showBleState();
    // The profile's values in every control, with no push to the console.
    void showProfile();

    void onConnectReleased();
    void openUserList();
    void chooseUser(std::int64_t id);
    void addUser();
    void askDeleteUser();
    void deleteUser();
    void openCalendar();
    void showInfo();
    // A modal box with one "Okay" button; the gate stays closed while it is open.
    void tellWithOkay(const std::string& name, const std::string& titleKey, const std::string& captionKey);

    app::App& app_;
    plugins::UserRow profile_;
    plugins::SettingRow settings_;
    std::vector<plugins::UserRow> users_;
    std::vector<Measure> measures_;
    std::weak_ptr<display::Group> metricGroup_;
    std::weak_ptr<display::Group> imperialGroup_;
    std::weak_ptr<display::Group> heartGroup_;
    std::weak_ptr<display::Object> calendarButton_;
    std::shared_ptr<ports::TextField> nicknameField_;
    std::unique_ptr<LoginOverlay> login_;
    // The wait of the newest push, ended by each new one.
    ports::Lifetime lockWait_;
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::scene
