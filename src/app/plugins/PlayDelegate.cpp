/*
 * Builds the shared workout screen and carries out its start, pause, resume, stop and leave
 * actions. createPlayUI resets the workout state, stacks the layers and fills them; from then on
 * taps and timers drive the screen. These paths share the flags in app_.state, the weak layer
 * handles in ui_, and three guards, workout_, clock_ and lifetime_, which decide how long a
 * delayed call stays alive. createPlayUI has to come first, because without a current workout
 * afterInWorkout drops what it is given.
 */
#include "app/plugins/PlayDelegate.h"

#include <algorithm>

#include "app/main.h"
#include "app/plugins/LedText.h"
#include "app/plugins/PlayShared.h"
#include "app/plugins/UIBase.h"
#include "app/plugins/WorkoutJournal.h"
#include "app/plugins/database.h"

namespace pacelink::plugins {

namespace {

// Shared by the full-screen shades of the overlays and by the band across the top of the route
// screen.
constexpr double kDimmed = 0.8;
constexpr double kNoticeDim = 0.5;
constexpr double kCounterSize = 50;
constexpr double kSafetyKeySize = 24;
constexpr double kOverlayButton = 64;
// The route screen's dark grounds behind the values.
constexpr double kRoutePanelAlpha = 0.4;
// The band across the top also holds the route length beneath the distance.
constexpr double kRouteBandExtra = 16;
constexpr double kHeartButtonScale = 0.7;
constexpr double kHeartButtonAlpha = 0.7;
constexpr double kNoticeWidthShare = 0.8;
// The lower panel reaches from just under the second row of readings to the bottom edge.
constexpr double kPanelTopShare = 0.57;
// Serves both as the padding around a measured box and as the gap between a wide panel and the
// screen's edge.
constexpr double kPanelMargin = 4;
constexpr double kPanelRadius = 12;
constexpr double kPanelAlpha = 0.94;
constexpr double kEndTextSize = 50;
constexpr display::Color kEndRed{1, 0.45, 0.45, 1};
// The box carries this name whether or not a machine is connected, since both cases use the same
// box.
constexpr const char* kNoticeName = "NOBT_ALERT";
// Program keys, compared with programeName. The quick key leaves the "mustFront" text out of the
// opening notice; the route key adds the dark panels and lengthens the wait before leaving.
constexpr const char* kQuick = "quick";
constexpr const char* kRoute = "maps";

// The parent owns the new group. Callers in createLayers keep the result in a weak handle, so the
// group goes when its parent does.
std::shared_ptr<display::Group> makeGroup(display::Group& parent, const char* name) {
    auto group = parent.make<display::Group>();
    group->name = name;
    return group;
}

// Placed by its centre, so half the width and half the height make it cover the area from the
// parent's origin. The darkness lies in the object's alpha over an opaque black fill, unlike
// putPanel, which puts it in the fill.
std::shared_ptr<display::Rect> makeShade(display::Group& parent, double width, double height, double alpha) {
    auto shade = parent.make<display::Rect>(width, height);
    shade->fill = {0, 0, 0, 1};
    shade->alpha = alpha;
    shade->x = width / 2;
    shade->y = height / 2;
    return shade;
}

}  // namespace

// workout_ starts empty, so timers asked for through afterInWorkout before the first createPlayUI
// are dropped. The chart gets a callback instead of a value, so it can ask for the motion of the
// moment.
PlayDelegate::PlayDelegate(app::App& app)
    : app_(app),
      sound_(app.ports.audio.load(kSound)),
      heartChart_(app.ports.scheduler, [this] { return chartMotion(); }),
      clock_(app.ports.scheduler),
      lifetime_(app.ports.scheduler) {}

PlayDelegate::~PlayDelegate() = default;

ports::Scheduler::TimerId PlayDelegate::afterInWorkout(std::int64_t ms, std::function<void()> fn) {
    // A call without a workout discards `fn` and gives 0, the same value the timer fields hold
    // when nothing is pending.
    return workout_ ? workout_->after(ms, std::move(fn)) : 0;
}

// Changes nothing when the group has gone, which lets late timers call it without checking for the
// screen first.
void PlayDelegate::setLayer(const display::Handle<display::Group>& group, Layer layer) {
    if (const auto shown = group.lock()) shown->isVisible = layer == Layer::Show;
}

// Looks at the group's own flag alone: a group inside a hidden parent still counts as shown. A
// group that has gone counts as hidden.
bool PlayDelegate::isShown(const display::Handle<display::Group>& group) {
    const auto shown = group.lock();
    return shown && shown->isVisible;
}

// The opener belongs to the workout, so one left over from an earlier screen cannot open the gate
// of a new screen while that is still being built.
void PlayDelegate::openGateAfter(std::int64_t ms) {
    afterInWorkout(ms, [this] { app_.ui().enableTouch(); });
}

namespace {

// An object's box in its parent's coordinates, grown by `pad` on every side.
display::Bounds boxInParent(const display::Object& object, double pad) {
    const display::Bounds local = object.localBounds();
    // Scales the local box about the object's own position, then adds the pad unscaled. With x =
    // 100, a local range of -10 to 10, scale 0.7 and pad 4, the result runs from 89 to 111.
    // Rotation is not taken into account, and the scale has to be positive for min and max to keep
    // their order.
    return {object.x + local.xMin * object.xScale - pad, object.y + local.yMin * object.yScale - pad,
            object.x + local.xMax * object.xScale + pad, object.y + local.yMax * object.yScale + pad};
}

display::Bounds joined(const display::Bounds& a, const display::Bounds& b) {
    return {std::min(a.xMin, b.xMin), std::min(a.yMin, b.yMin), std::max(a.xMax, b.xMax), std::max(a.yMax, b.yMax)};
}

// A rounded dark panel over `box`, put beneath everything else of `group`.
void putPanel(display::Group& group, const display::Bounds& box, double alpha) {
    auto panel = std::make_shared<display::Rect>(box.width(), box.height());
    // With both anchors at 0 the position is the top left corner, so the box's minimum can be used
    // as it is.
    panel->anchorX = 0;
    panel->anchorY = 0;
    panel->x = box.xMin;
    panel->y = box.yMin;
    panel->fill = {0, 0, 0, alpha};
    panel->cornerRadius = kPanelRadius;
    group.insert(0, panel);
}

}  // namespace

// Measures texts and targets that already exist, so it has to run after createReadings and
// createTargets.
void PlayDelegate::createRoutePanels() {
    // Over a map picture the values need a dark ground to stay legible.
    const auto main = ui_.mainGroup.lock();
    if (!main) return;
    const auto& s = app_.state;
    // Gives the padded box of a value together with its caption, which is found by name: a value
    // named "abc" is joined with a sibling named "abcLabel". The handle must still be alive,
    // because the text is used without a test; the watt and rpm calls check that beforehand.
    const auto labelOf = [&](const display::Handle<display::Text>& value) -> display::Bounds {
        const auto text = value.lock();
        display::Bounds box = boxInParent(*text, kPanelMargin);
        for (const auto& child : main->children()) {
            if (child->name == text->name + "Label") box = joined(box, boxInParent(*child, kPanelMargin));
        }
        return box;
    };
    const auto top = joined(labelOf(values_.time), labelOf(values_.distance));
    // Takes just the vertical range from the measured boxes; the width always spans the screen
    // less the margins. If the joined boxes reach from y = 18 to 64, the band reaches from 18 to
    // 80.
    putPanel(*main, {kPanelMargin, top.yMin, app_.stage.contentWidth() - kPanelMargin, top.yMax + kRouteBandExtra},
             kDimmed);
    for (const auto& [shown, value] : {std::pair{s.shows.watt, values_.watt}, std::pair{s.shows.rpm, values_.rpm}}) {
        if (shown && value.lock()) putPanel(*main, labelOf(value), kRoutePanelAlpha);
    }
    // These panels go into the target's own group, so they move and hide with it, and the boxes
    // are measured in that group's coordinates.
    const auto target = [&](bool shown, const display::Handle<display::Group>& handle) {
        const auto group = handle.lock();
        if (!shown || !group || group->children().empty()) return;
        // Starts from the first child, not from an empty box, which would stretch the panel to the
        // group's origin. That is why a group without children is turned away above.
        display::Bounds box = boxInParent(*group->children().front(), kPanelMargin);
        for (const auto& child : group->children()) box = joined(box, boxInParent(*child, kPanelMargin));
        putPanel(*group, box, kRoutePanelAlpha);
    };
    target(s.shows.cmdSpeed, ui_.cmdSpeedGroup);
    target(s.shows.cmdIncline, ui_.cmdInclineGroup);
    target(s.shows.cmdResistance, ui_.cmdResistanceGroup);
}

void PlayDelegate::createPlayUI(const std::string& programKey, display::Group& root,
                                const std::string& backgroundName) {
    // 1. The workout state and the layers.
    resetWorkoutState(programKey);
    createLayers(root);
    // 2. The capability table of the machine now connected.
    app::getShowTable(app_.state);
    // 3. The trace writer runs from the first start; nothing is armed yet.
    hasStarted_ = false;
    saved_ = false;
    journalWorkout_ = 0;
    // 4. The overlays, the furniture, the readings and the controls.
    createPauseOverlay(*ui_.pauseGroup.lock());
    createCounter(*ui_.counterGroup.lock());
    createSafetyKeyNotice(*ui_.safetykeyGroup.lock());
    auto background = app_.ui().createBackground(*ui_.bgGroup.lock(), backgroundName);
    // Bound to lifetime_, so the listener does nothing if it outlives the delegate. The sliders
    // come up when the finger goes down, without waiting for a full tap.
    background->addTouchListener(
        [reveal = lifetime_.bind([this] { showSliders(); })](const display::TouchEvent& event) {
            if (event.phase == display::TouchPhase::Began) reveal();
            return true;
        });
    createNavBar(*ui_.navGroup.lock());
    createLowerPanel(*ui_.heartChartGroup.lock());
    heartChart_.create(ui_.heartChartGroup.lock(), app_.stage.contentWidth(), app_.stage.contentHeight());
    ui_.heartBackground = heartChart_.background();
    ui_.heartChartFrame = heartChart_.frame();
    createHeartButton(*ui_.heartButtonGroup.lock());
    createReadings(*ui_.mainGroup.lock());
    createTargets();
    if (programKey == kRoute) createRoutePanels();
    createSliders();
    // Hidden after its contents are built; a touch on the background brings it up again through
    // showSliders.
    setLayer(ui_.controllerGroup, Layer::Hide);
    // 5. The connection notice, or the touch gate.
    showConnectionNotice(root);
    // 6. The default reading handlers, replacing those of an earlier workout screen.
    installReadings();
}

void PlayDelegate::resetWorkoutState(const std::string& programKey) {
    auto& s = app_.state;
    s.workout() = app::WorkoutState{};
    s.programeName = programKey;
    // Stays closed until showConnectionNotice, or the button of its box, schedules the opening.
    s.canTouch = false;
    // A new workout: every timer of the one before now does nothing.
    workout_.emplace(app_.ports.scheduler);
    clock_.reset();
    heartChart_.reset();
    app_.ports.scheduler.cancel(hideSliderTimer_);
    app_.ports.scheduler.cancel(canChangeFromMapHighTimer_);
    // The ids are set to 0 after cancelling, so that no later cancel can refer to a timer of the
    // previous workout.
    hideSliderTimer_ = 0;
    canChangeFromMapHighTimer_ = 0;
    // Dropping the old handles keeps later calls off the previous screen, and emptying endText
    // lets showEndText work again for the new workout.
    ui_ = PlayUi{};
    values_ = PlayReadings{};
    unitLables_ = PlayUnitLables{};
    s.values = app::WorkoutDisplays{};
}

// Creation order is drawing order, so moving a line changes what covers what. The targets sit
// inside the main layer, and both slider groups inside the controller layer, where one flag shows
// or hides them together.
void PlayDelegate::createLayers(display::Group& root) {
    ui_.bgGroup = makeGroup(root, "bgGroup");
    auto main = makeGroup(root, "mainGroup");
    ui_.mainGroup = main;
    ui_.cmdSpeedGroup = makeGroup(*main, "cmdSpeedGroup");
    ui_.cmdInclineGroup = makeGroup(*main, "cmdInclineGroup");
    ui_.cmdResistanceGroup = makeGroup(*main, "cmdResistanceGroup");
    ui_.programBarsGroup = makeGroup(root, "programBarsGroup");
    ui_.heartChartGroup = makeGroup(root, "heartChartGroup");
    auto controller = makeGroup(root, "controllerGroup");
    ui_.controllerGroup = controller;
    ui_.treaSlidersGroup = makeGroup(*controller, "treaSlidersGroup");
    ui_.otherSlidersGroup = makeGroup(*controller, "otherSlidersGroup");
    ui_.heartButtonGroup = makeGroup(root, "heartButtonGroup");
    ui_.counterGroup = makeGroup(root, "counterGroup");
    ui_.safetykeyGroup = makeGroup(root, "safetykeyGroup");
    ui_.pauseGroup = makeGroup(root, "pauseGroup");
    // Created last, so the title bar, the pause icon and the end text lie above the shades of the
    // overlays.
    ui_.navGroup = makeGroup(root, "navGroup");
}

void PlayDelegate::createLowerPanel(display::Group& group) {
    const double width = app_.stage.contentWidth();
    const double height = app_.stage.contentHeight();
    // On a stage 100 high, the panel starts at 57 and is 100 - 4 - 57 = 39 high, so it ends at 96,
    // one margin above the bottom edge.
    const double top = height * kPanelTopShare;
    auto panel = std::make_shared<display::Rect>(width - 2 * kPanelMargin, height - kPanelMargin - top);
    // Beneath whatever the layer holds already.
    group.insert(0, panel);
    panel->name = group.name + "Panel";
    panel->fill = {0, 0, 0, 1};
    panel->alpha = kPanelAlpha;
    panel->cornerRadius = kPanelRadius;
    panel->anchorX = 0;
    panel->anchorY = 0;
    panel->x = kPanelMargin;
    panel->y = top;
}

void PlayDelegate::createPauseOverlay(display::Group& group) {
    const double width = app_.stage.contentWidth();
    const double height = app_.stage.contentHeight();
    // The overlay's buttons stand where the readings are, so it dims them as the countdown
    // does rather than draw its buttons across them.
    makeShade(group, width, height, kDimmed)->name = "pauseShade";
    // The three buttons differ in picture, place and action. `share` is the fraction of the width
    // at which the centre stands, so 0.25, 0.5 and 0.75 space them evenly.
    const auto button = [&](const char* name, const char* path, double share, auto action) {
        auto image = group.make<display::Image>(path, kOverlayButton, kOverlayButton);
        image->name = name;
        image->x = width * share;
        image->y = height / 2;
        image->addTapListener([action = lifetime_.bind(action)](const display::TapEvent&) {
            action();
            return true;
        });
        return image;
    };
    ui_.gobackBtn = button("gobackBtn", "icon/goback.png", 0.25, [this] { leave(Leave::GoBack); });
    ui_.startBtn = button("startBtn", "icon/start.png", 0.5, [this] { startAction(); });
    ui_.restartBtn = button("restartBtn", "icon/restart.png", 0.75, [this] { leave(Leave::Restart); });
}

void PlayDelegate::createCounter(display::Group& group) {
    const double width = app_.stage.contentWidth();
    const double height = app_.stage.contentHeight();
    makeShade(group, width, height, kDimmed);
    // Empty at first; countForStart writes the steps into it through ui_.counterText.
    auto text = group.make<display::Text>("", "", kCounterSize);
    text->name = "counterText";
    text->x = width / 2;
    text->y = height / 2;
    ui_.counterText = text;
}

void PlayDelegate::createSafetyKeyNotice(display::Group& group) {
    const double width = app_.stage.contentWidth();
    const double height = app_.stage.contentHeight();
    makeShade(group, width, height, kDimmed);
    auto text = group.make<display::Text>(app_.str("safetykeylose"), "", kSafetyKeySize);
    text->name = "safetykeyText";
    text->x = width / 2;
    text->y = height / 2;
    ui_.safetykeyText = text;
    // Built hidden, so the text and its shade are ready when needed without covering the screen
    // from the start.
    group.isVisible = false;
}

void PlayDelegate::createNavBar(display::Group& group) {
    // Leaving a workout stops the console and may save the workout first.
    app_.ui().titleBar(group, app_.str(app_.state.programeName),
                       lifetime_.bind([this] { leave(Leave::Back); }));

    auto pause = group.make<display::Image>("playUI/pause.png", UIBase::kTitleBarIcon, UIBase::kTitleBarIcon);
    pause->name = "pause";
    pause->x = app_.stage.contentWidth() - 24;
    pause->y = UIBase::kTitleBarY;
    const auto pauseTapped = lifetime_.bind([this] {
        // The gate keeps a second tap from queueing another pause frame while the first pause is
        // under way. After the end there is nothing left to pause.
        if (app_.state.canTouch && !app_.state.isEnd) pauseAction();
    });
    pause->addTapListener([pauseTapped](const display::TapEvent&) {
        pauseTapped();
        return true;
    });
}

void PlayDelegate::createHeartButton(display::Group& group) {
    auto heart = group.make<display::Image>("images/heart/heart.png", HeartChart::kHeartImageWidth,
                                            HeartChart::kHeartImageHeight);
    heart->name = "heartButton";
    heart->xScale = heart->yScale = kHeartButtonScale;
    heart->alpha = kHeartButtonAlpha;
    heart->x = app_.stage.contentWidth() - 30;
    heart->y = app_.stage.contentHeight() - 28;
    heart->addTouchListener([](const display::TouchEvent&) { return true; });
    const auto toggleChart = lifetime_.bind([this] {
        const auto& s = app_.state;
        // The chart can be toggled while the workout is paused, as long as the gate is open, but
        // not before the start or after the end.
        if (!s.canTouch || !s.isStart || s.isEnd) return;
        setLayer(ui_.heartChartGroup, isShown(ui_.heartChartGroup) ? Layer::Hide : Layer::Show);
        // Told after the layer has been switched, so the chart sees the new visibility.
        heartChart_.visibilityChanged();
    });
    heart->addTapListener([toggleChart](const display::TapEvent&) {
        toggleChart();
        return true;
    });
}

HeartChart::Motion PlayDelegate::chartMotion() const {
    const auto& s = app_.state;
    // Tested first, because an ended workout may still have isPause set or its overlay showing,
    // and Ended has to win over Halted.
    if (s.isEnd) return HeartChart::Motion::Ended;
    // The overlay counts as well as the flag: pauseAction shows it at once but sets isPause 500 ms
    // later, and the markers should already stand during that time.
    if (s.isPause || isShown(ui_.pauseGroup)) return HeartChart::Motion::Halted;
    return HeartChart::Motion::Moving;
}

// Covers four cases. Connected in quick mode shows nothing; connected in another mode shows the
// "mustFront" text; unconnected in quick mode shows the connection text; unconnected in another
// mode shows both, joined by a full stop and a line break.
void PlayDelegate::showConnectionNotice(display::Group& root) {
    const auto& s = app_.state;
    const bool isQuick = s.programeName == kQuick;
    std::string notice;
    if (!s.isConnected) {
        notice = app_.str("btconnectionask");
        if (!isQuick) notice += ".\n" + app_.str("mustFront");
    } else {
        if (!isQuick) notice = app_.str("mustFront");
        // With a machine connected the gate opens after a second, even if the box is still
        // showing. Without one, this method opens it solely through the box's button.
        openGateAfter(kBuildGateMs);
    }
    if (notice.empty()) return;

    const double width = app_.stage.contentWidth();
    const double height = app_.stage.contentHeight();
    // Added to the root after createLayers has run, so it dims everything, the title bar included.
    auto layer = makeShade(root, width, height, kNoticeDim);
    layer->name = "noticeLayer";
    layer->addTouchListener([](const display::TouchEvent&) { return true; });
    layer->addTapListener([](const display::TapEvent&) { return true; });
    noticeLayer_ = layer;

    widgets::ConfirmBoxOptions box;
    box.name = kNoticeName;
    box.title = app_.str("warning");
    box.caption = notice;
    box.buttons = {"Okay"};
    box.width = width * kNoticeWidthShare;
    box.theme = s.theme;
    box.onButton = lifetime_.bind([this](int) {
        // The gate opens at 500 ms and the shade goes at 600 ms after the button. The handle is
        // looked up when the timer runs, so a shade that has already gone is simply skipped.
        afterInWorkout(kNoticeLayerMs, [this] {
            if (const auto shade = noticeLayer_.lock()) shade->removeSelf();
        });
        openGateAfter(kNoticeGateMs);
    });
    app_.toolkit().newConfirmBox(box);
}

void PlayDelegate::installReadings() {
    auto& s = app_.state;
    s.readCount = guarded(this, lifetime_, &PlayDelegate::readCount);
    s.readSpeed = guarded(this, lifetime_, &PlayDelegate::readSpeed);
    s.readIncline = guarded(this, lifetime_, &PlayDelegate::readIncline);
    s.readResistance = guarded(this, lifetime_, &PlayDelegate::readResistance);
    s.readWatt = guarded(this, lifetime_, &PlayDelegate::readWatt);
    s.readDistance = guarded(this, lifetime_, &PlayDelegate::readDistance);
    s.readHeartrate = guarded(this, lifetime_, &PlayDelegate::readHeartrate);
    s.readCal = guarded(this, lifetime_, &PlayDelegate::readCal);
    s.readRpm = guarded(this, lifetime_, &PlayDelegate::readRpm);
    s.readStatus = guarded(this, lifetime_, &PlayDelegate::readStatus);
    s.readStatus2 = guarded(this, lifetime_, &PlayDelegate::readStatus2);
    // Not a reading, but installed here so that callers can end the workout through the state
    // without knowing the delegate.
    s.stopGame = guarded(this, lifetime_, &PlayDelegate::stopGame);
}

void PlayDelegate::installReadDistance() {
    app_.state.readDistance = guarded(this, lifetime_, &PlayDelegate::readDistance);
}

void PlayDelegate::armTrace() {
    // Both startAction and resumeFromConsole come through here. A restart after a pause finds the
    // flag set, so the workout keeps one journal number and a second trace chain is never begun.
    if (hasStarted_) return;
    hasStarted_ = true;
    journalWorkout_ = app_.journal().begin();
    afterInWorkout(kTraceMs, [this] { loopWriteHistoryData(); });
}

void PlayDelegate::startAction() {
    auto& s = app_.state;
    if (!s.canTouch) return;
    setLayer(ui_.pauseGroup, Layer::Hide);
    armTrace();
    if (s.isSim) {
        // No bridge: the countdown runs here and the heart-rate programs check by themselves.
        countForStart();
        // The device is read now, but the hook is looked up when the timer fires. The countdown
        // takes 4 s, so the checks begin about 2 s into the workout on a treadmill and 7 s into it
        // on other machines.
        const bool treadmill = s.device == app::kDevTreadmill;
        afterInWorkout(treadmill ? kTreadmillCheckerMs : kOtherCheckerMs, [this, treadmill] {
            app::callHook(treadmill ? app_.state.treadmillThrChecker : app_.state.otherThrChecker);
        });
    } else {
        app::callHook(s.sendStartCommand);
    }
    // Closed for 4 s, as long as the countdown in simulation, so that nobody can pause or leave
    // while the numbers run.
    s.canTouch = false;
    openGateAfter(kStartGateMs);
}

void PlayDelegate::countForStart() {
    // Cleared before the countdown, since tick gives up at once while the flag is set and the
    // clock would not start after a pause.
    app_.state.isPause = false;
    setLayer(ui_.counterGroup, Layer::Show);
    app_.ports.audio.play(sound_);
    // Copied into each timer below; it looks the text up on every call, so a step that finds it
    // gone changes nothing.
    const auto count = [this](const char* text) {
        if (const auto shown = ui_.counterText.lock()) shown->text = text;
    };
    count("3");
    afterInWorkout(kCountStepMs, [count] { count("2"); });
    afterInWorkout(2 * kCountStepMs, [count] { count("1"); });
    afterInWorkout(3 * kCountStepMs, [count] { count("GO"); });
    // The steps fall at 0, 1, 2 and 3 s, and the clock starts at 4 s. If the console pauses during
    // the countdown, the counter is still hidden here, but tick sees isPause and counts nothing.
    afterInWorkout(kCountdownMs, [this] {
        loopTiming();
        setLayer(ui_.counterGroup, Layer::Hide);
    });
}

void PlayDelegate::loopTiming() {
    // One clock at a time: a chain started while another still ticks takes its place, so
    // the seconds are never counted twice.
    clock_.reset();
    tick();
}

void PlayDelegate::tick() {
    auto& s = app_.state;
    // Returning without setting the next timer is what ends the chain; going on after a pause
    // needs a new call of loopTiming.
    if (s.isEnd || s.isPause) return;
    // Adds the second of this tick plus any seconds owed in sleepTime, which is then cleared so
    // they count once. With time 10 and sleepTime 30 the result is 41.
    s.time += static_cast<int>(1 + s.sleepTime);
    s.sleepTime = 0;
    app::callHook(s.readTime, s.time);
    // Guarded twice: afterInWorkout ends the chain with its workout, and clock_ ends it when
    // loopTiming starts a newer one. If the readTime hook has just ended the workout, this run is
    // still set but returns at the test above.
    afterInWorkout(kTickMs, clock_.bind([this] { tick(); }));
}

void PlayDelegate::showTime(const std::string& clock) {
    if (const auto shown = values_.time.lock()) shown->text = toLedString(clock);
}

void PlayDelegate::showEndText() {
    const auto nav = ui_.navGroup.lock();
    // An expired handle means no end text is on screen yet. The text goes into the navigation
    // layer because that is the topmost one.
    if (!nav || !ui_.endText.expired()) return;
    auto end = nav->make<display::Text>("E N D", "", kEndTextSize);
    end->name = "endText";
    end->color = kEndRed;
    end->x = app_.stage.contentWidth() / 2;
    end->y = app_.stage.contentHeight() / 2;
    ui_.endText = end;
}

// The overlay appears at once, while the console's pause frame and isPause follow half a second
// later, so the clock may still tick once in between. The gate stays shut for 2 s, well past the
// moment the pause takes effect.
void PlayDelegate::pauseAction() {
    auto& s = app_.state;
    setLayer(ui_.pauseGroup, Layer::Show);
    afterInWorkout(kPauseFrameMs, [this] {
        app::callHook(app_.state.speak, std::string(kPauseFrame));
        delayPause();
    });
    s.canTouch = false;
    setLayer(ui_.controllerGroup, Layer::Hide);
    openGateAfter(kPauseGateMs);
}

void PlayDelegate::delayPause() {
    app_.state.isPause = true;
}

void PlayDelegate::sendControlFrameLater() {
    // The frame says what the state is now, when it is built, as every speak caller does.
    const std::optional<std::string> body = app::callHook(app_.state.createCmd);
    // Nothing is sent when the hook gives no frame.
    if (!body) return;
    afterInWorkout(kPauseFrameMs, [this, frame = *body] { app::callHook(app_.state.speak, frame); });
}

void PlayDelegate::pauseFromConsole() {
    auto& s = app_.state;
    // The machine has already paused, so the flag is set at once, unlike in pauseAction. It also
    // has to be set before sendControlFrameLater, which builds its frame from the state during the
    // call.
    s.isPause = true;
    setLayer(ui_.pauseGroup, Layer::Show);
    s.canTouch = false;
    setLayer(ui_.controllerGroup, Layer::Hide);
    sendControlFrameLater();
    openGateAfter(kPauseGateMs);
}

// Picks the workout up again without a countdown. The counter is hidden as well, in case the
// console starts while one is showing.
void PlayDelegate::resumeFromConsole() {
    auto& s = app_.state;
    setLayer(ui_.pauseGroup, Layer::Hide);
    armTrace();
    s.isStart = true;
    // Both flags come before loopTiming and sendControlFrameLater: the first tick would stop at
    // isPause, and the frame is built from the state as it stands.
    s.isPause = false;
    setLayer(ui_.counterGroup, Layer::Hide);
    // After a pause shorter than a second the old tick may still be waiting; loopTiming discards
    // it, so just one chain goes on.
    loopTiming();
    sendControlFrameLater();
}

void PlayDelegate::stopGame() {
    auto& s = app_.state;
    if (!s.isSim) {
        // The stop frames go on after the screen has been left: the console must stop.
        for (int n = 1; n <= kStopFrames; ++n) {
            // Sent at 500, 1000, 1500 and 2000 ms. They hang on lifetime_ because leaving takes as
            // little as 500 ms, after which workout_ may be gone and its timers with it.
            lifetime_.after(n * kStopFrameMs,
                            [this] { app::callHook(app_.state.speak, std::string(kStopFrame)); });
        }
    }
    s.isEnd = true;
    s.isStart = false;
}

void PlayDelegate::leave(Leave kind) {
    auto& s = app_.state;
    if (!s.canTouch) return;
    // Closed before saving, so a second tap on any of the leaving buttons cannot save or navigate
    // twice.
    s.canTouch = false;
    saveGameData();
    // Leaving the route screen waits 1500 ms; a restart waits 500 ms in every mode, the route
    // included.
    const std::int64_t delay = kind != Leave::Restart && s.programeName == kRoute ? kRouteLeaveMs : kLeaveMs;
    // Set on lifetime_, so the navigation still happens if the workout ends in the meantime.
    lifetime_.after(delay, [this, kind] {
        switch (kind) {
            case Leave::Back:
                app_.ui().backPrevScene();
                break;
            case Leave::GoBack:
                app_.ui().backToMenuScene();
                break;
            case Leave::Restart:
                app_.scenes.gotoScene("reload", scenegraph::Transition::SlideUp, kSlideUpMs);
                break;
        }
    });
}

void PlayDelegate::playViewDestroy() {
    // The toolkit owns the sliders, so removing the root group would leave them behind; they are
    // destroyed by name.
    for (const char* name : {"SLIDER_SPEED", "SLIDER_INCLINE", "SLIDER_RESISTANCE"})
        app_.toolkit().destroy(name);
    app_.state.time = 0;
    // The screen is gone, and with it its workout: the chart markers, the clock and the
    // trace stop at their next run.
    workout_.reset();
    heartChart_.reset();
}

}  // namespace pacelink::plugins
