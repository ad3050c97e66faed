/*
 * Edits the current user's profile and the app's settings, stores them in the database and sends
 * them to a connected machine. `reload` copies the database into `users_`, `profile_` and
 * `settings_`; the controls change these copies, `saveUser` and `saveSetting` write them back, and
 * `showProfile` redraws the controls from them. A change that matters to the machine ends in
 * `lockScreenToSendSettingToDevice`, which blocks the screen while the data goes out. Dialogs and
 * that lock close the shared `canTouch` gate, which the icons and buttons check before acting.
 */
#include "app/scene/setting.h"

#include <algorithm>
#include <functional>

#include "app/plugins/BodyUnits.h"
#include "app/plugins/LedText.h"
#include "app/plugins/UIBase.h"
#include "app/plugins/tools.h"

namespace pacelink::scene {

namespace {

// These names are the link to the toolkit's widgets: `showMeasure` and `showProfile` find controls
// by them and `destroy` removes them by name, so a new named control belongs in the list there
// too.
constexpr const char* kConnectButton = "btnConnect";
constexpr const char* kUnitSwitch = "btnunitChanger";
constexpr const char* kSexSwitch = "sexChanger";
constexpr const char* kBleTickBox = "BLE_CHK";
constexpr const char* kLoginOpener = "btnOpenLogin";
constexpr const char* kCalendarOpener = "btnCalendar";
constexpr const char* kUserList = "LIST_USER";
constexpr const char* kUserRows = "LIST_USER_ROWS";
constexpr const char* kLockWindow = "WIN_LOCK";
// Each of these five names identifies both a drag button and its entry in `measures_`, which lets
// `showMeasure` update the two together.
constexpr const char* kAge = "btnAge";
constexpr const char* kMetricHeight = "btnmhigh";
constexpr const char* kMetricWeight = "btnmweight";
constexpr const char* kImperialHeight = "btnimhigh";
constexpr const char* kImperialWeight = "btnimweight";
constexpr double kIconSize = 32;
constexpr double kRowGap = 55;
constexpr double kDragWidth = 44;
constexpr double kDragHeight = 34;
constexpr double kListRowHeight = 36;

// An icon that acts on a tap while the touch gate is open.
void addGatedIcon(display::Group& view, app::AppState& state, const std::string& path, const std::string& name,
                  double x, double y, std::function<void()> action) {
    auto icon = view.make<display::Image>(path, kIconSize, kIconSize);
    icon->name = name;
    icon->x = x;
    icon->y = y;
    icon->addTapListener([&state, action = std::move(action)](const display::TapEvent&) {
        if (state.canTouch) action();
        return true;
    });
}

}  // namespace

// Both lifetimes run on the same scheduler. `lockWait_` is separate so that a new push can cancel
// the previous wait without ending the other callbacks of the screen.
Setting::Setting(app::App& app) : app_(app), lockWait_(app.ports.scheduler), lifetime_(app.ports.scheduler) {}

Setting::~Setting() = default;

void Setting::create(display::Group& view) {
    lifetime_.reset();
    app_.database().checkHasUser();
    // The copies must be loaded before the controls are built: the nickname field and the tick box
    // take their first values from them.
    reload();

    app_.ui().createBackground(view, "yellow");
    app_.ui().navbar(view, app_.str("setting"), app_.state.theme);
    buildTopBar(view);
    buildUserControls(view);
    buildSwitches(view);
    buildMeasures(view);
    buildAccountButtons(view);
    buildBleTickBox(view);

    // The first callback passes the overlay's flag on to the nickname field's visibility. The
    // second reads the database again and redraws the profile, without sending it to the machine.
    login_ = std::make_unique<LoginOverlay>(
        app_, LoginOverlay::Callbacks{lifetime_.bind([this](bool shown) {
                                          if (nicknameField_) nicknameField_->setVisible(shown);
                                      }),
                                      lifetime_.bind([this] {
                                          reload();
                                          showProfile();
                                      })});
    login_->build(view);

    if (app_.state.mobileType == "android") showBleState();
    // This hook is also what runs when the wait of `lockScreenToSendSettingToDevice` ends.
    app_.state.refreshBtnConnect = lifetime_.bind([this] { refreshBtnConnect(); });
    // Fills the controls, which are built without their values, and with a machine connected also
    // sends it the profile as soon as the screen is built.
    updateValueInView();
    // An iPhone always uses Bluetooth Low Energy; the choice is stored with the next save.
    if (app_.state.mobileType == "ios") settings_.isBLE = 1;
}

void Setting::buildTopBar(display::Group& view) {
    app_.ui().newConnectButton(view, kConnectButton, lifetime_.bind([this] { onConnectReleased(); }));
    auto heart = app_.ui().wearHeartIcon(view);
    // Hidden until `showBleState` or `refreshBtnConnect` finds Bluetooth Low Energy chosen.
    heart->isVisible = false;
    heartGroup_ = heart;
}

void Setting::buildUserControls(display::Group& view) {
    const double left = app_.stage.contentWidth() / 4;
    auto& state = app_.state;
    addGatedIcon(view, state, "icon/userSelect.png", "btnUserSelect", left - 50, 68, [this] { openUserList(); });
    addGatedIcon(view, state, "icon/add.png", "btnAdd", left, 68, [this] { addUser(); });
    addGatedIcon(view, state, "icon/delete.png", "btnDelete", left + 50, 68, [this] { askDeleteUser(); });

    ports::TextFieldSpec field;
    field.name = "nickname";
    field.x = left;
    field.y = 112;
    field.width = 170;
    field.height = 30;
    field.returnKey = ports::ReturnKey::Done;
    field.align = ports::TextFieldAlign::Center;
    field.text = profile_.nickname;
    nicknameField_ = app_.ports.textFields.create(
        field, lifetime_.bind([this](ports::TextFieldPhase phase, const std::string& text) {
            // Text is taken over only when editing ends or is submitted. It then stays in
            // `profile_` until the next `saveUser`, at the latest the one in `hide`.
            if (phase != ports::TextFieldPhase::Ended && phase != ports::TextFieldPhase::Submitted) return;
            app_.ports.textFields.clearFocus();
            profile_.nickname = text;
        }));
}

void Setting::buildSwitches(display::Group& view) {
    const double left = app_.stage.contentWidth() / 4;
    // One options object serves both switches; the second replaces name, labels, y and callback
    // and keeps the position and size.
    widgets::SegmentSwitchOptions options;
    options.x = left;
    options.width = 200;
    options.height = 32;

    options.name = kUnitSwitch;
    options.labels = {app_.str("metric"), app_.str("imperial")};
    options.y = 160;
    // Segments are numbered from 1, so 1 is metric and 2 imperial. The push passes no values to
    // its hook, so the shared state gets the new unit before it.
    options.onChange = lifetime_.bind([this](int system) {
        settings_.isMetric = system;
        showMetricGroup();
        saveSetting();
        app_.state.setting.isMetric = system;
        lockScreenToSendSettingToDevice();
    });
    app_.toolkit().newSegmentSwitch(view, options);

    options.name = kSexSwitch;
    options.labels = {app_.str("man"), app_.str("woman")};
    options.y = 208;
    // The choice is neither stored nor sent here; it waits in `profile_` for the next `saveUser`.
    options.onChange = lifetime_.bind([this](int chosen) { profile_.sex = chosen; });
    app_.toolkit().newSegmentSwitch(view, options);
}

void Setting::buildMeasures(display::Group& view) {
    const double width = app_.stage.contentWidth();
    const double labelX = width * 0.56;
    const double top = 110;
    // Drops the entries of an earlier build, whose number texts belong to the old view.
    measures_.clear();

    addGatedIcon(view, app_.state, "images/info.png", "btnInfo", labelX, 62, [this] { showInfo(); });
    const char* labels[] = {"age", "high", "weight"};
    for (int row = 0; row < 3; ++row) {
        auto label = view.make<display::Text>(app_.str(labels[row]), "", 16);
        label->name = std::string(labels[row]) + "Label";
        label->x = labelX;
        label->y = top + row * kRowGap;
    }

    // The metric and imperial rows lie at the same heights on the screen, and `showMetricGroup`
    // lets just one of the two groups be seen.
    auto metric = view.make<display::Group>();
    metric->name = "metricGroup";
    auto imperial = view.make<display::Group>();
    imperial->name = "imperialGroup";
    metricGroup_ = metric;
    imperialGroup_ = imperial;

    // While a finger drags, only the number follows; the release applies the value.
    addMeasureRow(view, kAge, "", top, 13, 80, [this](int value) {
        profile_.age = value;
        saveUser();
        lockScreenToSendSettingToDevice();
    });
    addMeasureRow(*metric, kMetricHeight, "cm", top + kRowGap, 120, 300, [this](int value) { setmhigh(value); });
    addMeasureRow(*metric, kMetricWeight, "kg", top + 2 * kRowGap, 23, 180, [this](int value) { setmweight(value); });
    // The value is in whole inches although the unit reads ft.in: 48 is 4 feet 0 and 119 is 9 feet
    // 11. `inchToFtIn` converts it for display only.
    addMeasureRow(*imperial, kImperialHeight, "ft.in", top + kRowGap, 48, 119,
                  [this](int value) { setimhigh(value); });
    addMeasureRow(*imperial, kImperialWeight, "lbs", top + 2 * kRowGap, 50, 400,
                  [this](int value) { setimweight(value); });
}

void Setting::addMeasureRow(display::Group& group, const std::string& control, const std::string& unit, double y,
                            double min, double max, std::function<void(int)> onRelease) {
    const double width = app_.stage.contentWidth();
    // The number starts empty; `showProfile` fills it through `measures_` once all rows exist.
    auto number = plugins::ledFontString(group, "", width * 0.71, y, app_.state.ledFont);
    number->name = control + "_VALUE";
    measures_.push_back(Measure{control, number});
    if (!unit.empty()) {
        auto unitText = group.make<display::Text>(unit, "", 14);
        unitText->name = control + "_UNIT";
        unitText->x = width * 0.80;
        unitText->y = y;
    }

    widgets::DragButtonOptions options;
    options.name = control;
    options.label = "\u25B2\u25BC";
    options.x = width * 0.91;
    options.y = y;
    options.width = kDragWidth;
    options.height = kDragHeight;
    options.min = min;
    options.max = max;
    options.step = 1;
    options.sensitivity = 0.5;
    const bool isAge = control == kAge;
    const bool isImperialHeight = control == kImperialHeight;
    // Runs during the drag and neither saves nor sends. Age is the one value that already goes
    // into `profile_` here; the others are set on release. The text is held weakly, so the
    // callback does not keep it alive.
    options.onChange = lifetime_.bind([this, isAge, isImperialHeight, shown = std::weak_ptr(number)](double value) {
        const int whole = static_cast<int>(value);
        if (isAge) profile_.age = whole;
        if (auto text = shown.lock()) text->text = isImperialHeight ? plugins::inchToFtIn(whole) : std::to_string(whole);
    });
    // Binding here means that the callers can pass plain lambdas: after a reset of `lifetime_`
    // they are no longer run.
    options.onRelease = lifetime_.bind([onRelease = std::move(onRelease)](double value) {
        onRelease(static_cast<int>(value));
    });
    app_.toolkit().newDragButton(group, options);
}

void Setting::buildAccountButtons(display::Group& view) {
    const double width = app_.stage.contentWidth();
    const double y = app_.stage.contentHeight() - 28;

    widgets::ButtonOptions options;
    options.height = 32;
    options.y = y;
    options.shadow = widgets::Shadow::Drop;

    options.name = kLoginOpener;
    options.label = app_.str("login");
    options.width = 100;
    options.x = width * 0.60;
    options.onRelease = lifetime_.bind([this] {
        // `login_` is tested because `create` builds this button before it builds the overlay.
        if (app_.state.canTouch && login_) login_->open();
    });
    app_.toolkit().newButton(view, options);

    options.name = kCalendarOpener;
    options.label = "Workout Calendar";
    options.width = 170;
    options.x = width * 0.84;
    options.onRelease = lifetime_.bind([this] {
        if (app_.state.canTouch) openCalendar();
    });
    // The view is kept for `showProfile`, which shows or hides the button with the profile.
    if (auto button = app_.toolkit().newButton(view, options).lock()) calendarButton_ = button->view();
}

void Setting::buildBleTickBox(display::Group& view) {
    // Only Android offers the choice; on an iPhone `create` sets it.
    if (app_.state.mobileType != "android") return;
    const double left = app_.stage.contentWidth() / 4;
    auto picture = view.make<display::Image>("images/ble.png", kIconSize, kIconSize);
    picture->name = "bleIcon";
    picture->x = left - 80;
    picture->y = 252;

    widgets::TickBoxOptions options;
    options.name = kBleTickBox;
    options.label = "   4.0 - BLE";
    options.checked = settings_.isBLE == 1;
    options.x = left - 40;
    options.y = 252;
    // The heart icon follows at once and the setting is stored, but nothing is sent to the
    // machine.
    options.onChange = lifetime_.bind([this](bool checked) {
        settings_.isBLE = checked ? 1 : 0;
        showBleState();
        saveSetting();
    });
    app_.toolkit().newTickBox(view, options);
}

// A failed write is logged and the caller carries on, with the edits still in `profile_`.
void Setting::saveUser() {
    const plugins::WriteResult saved = app_.database().saveUser(profile_);
    if (!saved) app_.ports.log.write("The profile " + profile_.nickname + " was not saved: " + saved.error);
}

// The current user's id is written along with the units, so `settings_` must not be stale. That is
// one reason why `chooseUser` and `deleteUser` call `reload` after changing the current user.
void Setting::saveSetting() {
    const plugins::WriteResult saved =
        app_.database().saveSetting(settings_.currentUserId, settings_.isMetric, settings_.isBLE);
    if (!saved) app_.ports.log.write("The settings were not saved: " + saved.error);
}

// Replaces unsaved edits with the stored values, so callers that want to keep them call `saveUser`
// first. When the database returns no user or no settings, the old copy stays.
void Setting::reload() {
    auto& database = app_.database();
    users_ = database.users();
    profile_ = database.getCurrentUser().value_or(profile_);
    settings_ = database.getSetting().value_or(settings_);
}

void Setting::showMeasure(const std::string& control, const std::string& text, double value) {
    for (const Measure& measure : measures_) {
        if (measure.control != control) continue;
        if (auto number = measure.number.lock()) number->text = text;
    }
    // The button's own value has to follow the text, or the next drag would start from the old
    // number. `Notify::No` keeps this from being reported as a user's change.
    if (auto button = app_.toolkit().find<widgets::DragButton>(control).lock()) button->setValue(value, widgets::Notify::No);
}

// Any value other than 1 counts as imperial, so exactly one of the groups is visible.
void Setting::showMetricGroup() {
    if (auto metric = metricGroup_.lock()) metric->isVisible = settings_.isMetric == 1;
    if (auto imperial = imperialGroup_.lock()) imperial->isVisible = settings_.isMetric != 1;
}

void Setting::showBleState() {
    if (auto heart = heartGroup_.lock()) heart->isVisible = settings_.isBLE == 1;
}

void Setting::showProfile() {
    if (nicknameField_) nicknameField_->setText(profile_.nickname);
    showMeasure(kAge, std::to_string(profile_.age), profile_.age);
    showHeights();
    showWeights();
    if (auto units = app_.toolkit().find<widgets::SegmentSwitch>(kUnitSwitch).lock()) {
        // With a notification, merely showing the stored unit would run the switch's callback,
        // which saves the settings and locks the screen.
        units->select(settings_.isMetric, widgets::Notify::No);
    }
    if (auto sex = app_.toolkit().find<widgets::SegmentSwitch>(kSexSwitch).lock()) sex->select(profile_.sex, widgets::Notify::No);
    showMetricGroup();
    // The calendar reads the planned workouts of the linked account, so it is offered only
    // for a profile that has one.
    if (auto calendar = calendarButton_.lock()) calendar->isVisible = !profile_.wexUserId.empty();
}

void Setting::updateValueInView() {
    showProfile();
    lockScreenToSendSettingToDevice();
}

// Without a connected machine this does nothing and leaves the gate as it was. Otherwise it closes
// the gate, starts the send and covers the whole stage with a modal window.
void Setting::lockScreenToSendSettingToDevice() {
    auto& state = app_.state;
    if (!state.isConnected) return;
    state.canTouch = false;
    app::callHook(state.sendUserData);
    widgets::WindowOptions options;
    options.name = kLockWindow;
    options.width = app_.stage.contentWidth();
    options.height = app_.stage.contentHeight();
    options.modality = widgets::Modality::Modal;
    if (auto window = app_.toolkit().newWindow(options).lock()) {
        window->addText("Please Wait...")->name = std::string(kLockWindow) + "_LABEL";
    }
    // A new window replaces one still open, and so does its time: the wait of an earlier
    // push must not cut this one short.
    lockWait_.reset();
    // The timer ends with the screen through `lifetime_`, and the next push disarms it through
    // `lockWait_`. With pushes at 0 and 1000 ms, the first timer fires without effect and the
    // refresh comes `kLockMs` after the second.
    lifetime_.after(kLockMs, lockWait_.bind([this] { app::callHook(app_.state.refreshBtnConnect); }));
}

void Setting::refreshBtnConnect() {
    // This only ever shows the heart; hiding it again is left to `showBleState`.
    if (settings_.isBLE == 1) {
        if (auto heart = heartGroup_.lock()) heart->isVisible = true;
    }
    app_.ui().refreshConnectButton(kConnectButton);
}

void Setting::setmhigh(int value) {
    profile_.mhigh = value;
    // Only the other unit is converted, so the value the user picked is kept exactly and does not
    // shift through rounding there and back.
    profile_.imhigh = plugins::inchesFromCm(value);
    showHeights();
}

void Setting::setimhigh(int value) {
    profile_.imhigh = value;
    profile_.mhigh = plugins::cmFromInches(value);
    showHeights();
}

void Setting::setmweight(int value) {
    profile_.mweight = value;
    profile_.imweight = plugins::poundsFromKg(value);
    weightChanged();
}

void Setting::setimweight(int value) {
    profile_.imweight = value;
    profile_.mweight = plugins::kgFromPounds(value);
    weightChanged();
}

// The common end of both weight setters. The profile is stored before the push, so whatever reads
// the database during the send finds the new weight.
void Setting::weightChanged() {
    showWeights();
    saveUser();
    lockScreenToSendSettingToDevice();
}

// Both units are refreshed although one is hidden, so a change of units needs only
// `showMetricGroup`.
void Setting::showHeights() {
    showMeasure(kMetricHeight, std::to_string(profile_.mhigh), profile_.mhigh);
    showMeasure(kImperialHeight, plugins::inchToFtIn(profile_.imhigh), profile_.imhigh);
}

void Setting::showWeights() {
    showMeasure(kMetricWeight, std::to_string(profile_.mweight), profile_.mweight);
    showMeasure(kImperialWeight, std::to_string(profile_.imweight), profile_.imweight);
}

void Setting::onConnectReleased() {
    if (!app_.state.canTouch) return;
    app_.ui().connectButtonReleased(kConnectButton);
}

void Setting::openUserList() {
    app_.state.canTouch = false;
    // Saved before the reload, so that a nickname just typed appears in the list and is not
    // overwritten.
    saveUser();
    reload();

    // The window shows between one and six rows: 3 users give a list 108 high, while 9 give 216
    // and scroll.
    const double rows = static_cast<double>(std::clamp<std::size_t>(users_.size(), 1, 6));
    widgets::WindowOptions options;
    options.name = kUserList;
    options.title = "User";
    options.width = 280;
    options.height = rows * kListRowHeight + 50;
    options.modality = widgets::Modality::Modal;
    auto window = app_.toolkit().newWindow(options).lock();
    if (!window) return;

    widgets::ScrollListOptions list;
    list.name = kUserRows;
    list.y = 20;
    list.width = options.width - 20;
    list.height = rows * kListRowHeight;
    list.rowHeight = kListRowHeight;
    list.scrollBar = widgets::ScrollBar::WhileScrolling;
    // The callback keeps its own copy of the ids in the order of the rows, so a tapped index still
    // means the user shown there even if `users_` is loaded again.
    std::vector<std::int64_t> ids;
    for (const plugins::UserRow& user : users_) ids.push_back(user.id);
    // The list can only be left by choosing a row: it offers no other way out.
    list.onRowTap = lifetime_.bind([this, ids](std::size_t index) {
        if (index < ids.size()) chooseUser(ids[index]);
    });
    auto scroll = app_.toolkit().newScrollList(window->content(), list).lock();
    if (!scroll) return;
    for (const plugins::UserRow& user : users_) {
        auto row = scroll->addRow();
        auto name = row->make<display::Text>(user.nickname, "", 16);
        name->name = std::string(kUserList) + "_" + std::to_string(user.id);
        name->x = list.width / 2;
        name->y = kListRowHeight / 2;
    }
}

void Setting::chooseUser(std::int64_t id) {
    // The gate opens first because `updateValueInView` may close it again for a push. Opened
    // afterwards, it would let taps through during the wait.
    app_.state.canTouch = true;
    const plugins::WriteResult chosen = app_.database().setCurrentUserId(id);
    if (!chosen) app_.ports.log.write("The chosen user was not made current: " + chosen.error);
    reload();
    updateValueInView();
    app_.toolkit().close(kUserList);
}

void Setting::addUser() {
    // The edits belong to the user shown until now and would be lost in the `reload` below.
    saveUser();
    const plugins::WriteResult added = app_.database().addNewUser();
    if (!added) app_.ports.log.write("The new user was not added: " + added.error);
    reload();
    updateValueInView();
    tellWithOkay("ADD_ALERT", "successTitle", "addUserSuccess");
}

void Setting::askDeleteUser() {
    app_.state.canTouch = false;
    widgets::ConfirmBoxOptions box;
    box.name = "DEL_ALERT";
    box.title = app_.str("askDeleteTitle");
    box.caption = app_.str("askDeleteUser");
    box.buttons = {"Yes", "No"};
    box.onButton = lifetime_.bind([this](int button) {
        // Buttons count from 1, so 1 is Yes. The gate must open before `deleteUser`, which closes
        // it again for its own message.
        app_.state.canTouch = true;
        if (button == 1) deleteUser();
    });
    app_.toolkit().newConfirmBox(box);
}

void Setting::deleteUser() {
    auto& database = app_.database();
    // Nothing is saved first, unlike in `addUser`: unsaved edits belong to the very profile being
    // deleted.
    const plugins::WriteResult deleted = database.deleteUserAndHistory(settings_.currentUserId);
    if (!deleted) app_.ports.log.write("The user was not deleted: " + deleted.error);
    // users() lists the highest id first, which is the last in ascending order.
    const std::vector<plugins::UserRow> left = database.users();
    // Deleting the last user creates a new one, so that the screen has a profile to show.
    // Otherwise the highest id becomes current: of 7, 4 and 2 it is 7.
    if (left.empty()) {
        const plugins::WriteResult added = database.addNewUser();
        if (!added) app_.ports.log.write("No user is left, and a new one was not added: " + added.error);
    } else {
        const plugins::WriteResult chosen = database.setCurrentUserId(left.front().id);
        if (!chosen) app_.ports.log.write("No other user was made current: " + chosen.error);
    }
    reload();
    updateValueInView();
    tellWithOkay("DEL_SUCCESS_ALERT", "successTitle", "delUserSuccess");
}

void Setting::openCalendar() {
    if (!app_.ui().hasScene("calendar")) {
        app_.ports.log.write("The screen calendar is not available in this version");
        return;
    }
    app_.ui().gotoScene("calendar");
}

void Setting::showInfo() { tellWithOkay("INFO_ALERT", "teach", "teachChangeValue"); }

// Closes the gate until the single button is pressed, so the callback can ignore the button's
// number. Texts are given as language keys.
void Setting::tellWithOkay(const std::string& name, const std::string& titleKey, const std::string& captionKey) {
    app_.state.canTouch = false;
    widgets::ConfirmBoxOptions box;
    box.name = name;
    box.title = app_.str(titleKey);
    box.caption = app_.str(captionKey);
    box.buttons = {"Okay"};
    box.onButton = lifetime_.bind([this](int) { app_.state.canTouch = true; });
    app_.toolkit().newConfirmBox(box);
}

void Setting::show(scenegraph::Phase phase) {
    if (phase != scenegraph::Phase::Did) return;
    lifetime_.after(kSettleMs, [this] { app_.ui().hideOtherScene(); });
    // Run each time the screen is shown, since the connection may have changed while another
    // screen was in front.
    refreshBtnConnect();
}

void Setting::hide(scenegraph::Phase phase) {
    if (phase != scenegraph::Phase::Will) return;
    // Leaving stores what the controls only kept in memory: the nickname, the sex, the heights and
    // the Bluetooth choice set for an iPhone.
    saveSetting();
    saveUser();
    app_.state.wearHeartValue.reset();
}

void Setting::destroy() {
    // The list names the tick box on every platform, although it is built only on Android.
    for (const char* name : {kConnectButton, kUnitSwitch, kSexSwitch, kBleTickBox, kLoginOpener, kCalendarOpener,
                             kAge, kMetricHeight, kMetricWeight, kImperialHeight, kImperialWeight}) {
        app_.toolkit().destroy(name);
    }
    if (login_) login_->remove();
    if (nicknameField_) nicknameField_->remove();
    nicknameField_.reset();
    measures_.clear();
    lockWait_.reset();
    // The `refreshBtnConnect` hook stays in the shared state, but it was bound to `lifetime_` and
    // does nothing from here on.
    lifetime_.reset();
}

}  // namespace pacelink::scene
