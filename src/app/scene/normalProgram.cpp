/*
 * Plays a preset profile by keeping, for each quantity, the profile values and one offset that
 * shifts them. target adds the two for the current segment, and moveSlider puts the result on the
 * control. The control's hook comes back through controlMoved to applyValue, which stores the
 * offset and redraws the bars, so moves by the user, the console and the program share one path.
 * The clock calls switchTargets at segment changes, and the readings feed console changes into the
 * same sliders. create has to install the hooks, load the profile and draw the bars in that order,
 * with ready_ set last.
 */
#include "app/scene/normalProgram.h"

#include <algorithm>
#include <cmath>

#include "app/plugins/LedText.h"
#include "app/plugins/ProgramClock.h"
#include "app/plugins/tools.h"
#include "engine/link/Hex.h"

namespace pacelink::scene {

namespace {

constexpr const char* kSpeedSlider = "SLIDER_SPEED";
constexpr const char* kInclineSlider = "SLIDER_INCLINE";
constexpr const char* kResistanceSlider = "SLIDER_RESISTANCE";
// Half a step of the finest control (speed, in tenths): two values closer than this are
// the same setting.
constexpr double kSameValue = 0.05;

void showText(const display::Handle<display::Text>& handle, const std::string& text) {
    if (const auto shown = handle.lock()) shown->text = text;
}

double tenths(double value) {
    return plugins::halvesUp(value * 10) / 10;
}

}  // namespace

void NormalProgram::create(display::Group& view) {
    lifetime_.reset();
    // Keeps controlMoved from acting on the slider moves made while the screen is being built,
    // when the offset bounds are not yet worked out.
    ready_ = false;
    const auto& chosen = state_.programData;
    treadmill_ = state_.device == app::kDevTreadmill;
    // Checked first because loadProgramDatas reads programData without testing it again.
    refused_ = !chosen || !plugins::hasPreset(state_.device, chosen->id);
    if (refused_) {
        // Nothing to run: the screen only stands until the alert sends the user back.
        ui_.createBackground(view, "yellow");
        return;
    }

    // 1. The start hook and the control hooks, before the sliders that report to them.
    installHooks();
    // 2. The shared workout screen, which installs the default reading hooks.
    play_.createPlayUI(chosen->name, view, "yellow");
    // 3. The profile and the duration.
    loadProgramDatas();
    // 4. The bars, drawn from the profile.
    const auto barsGroup = play_.ui().programBarsGroup.lock();
    if (treadmill_) {
        createTreaDeviceBars(*barsGroup);
        updateTreaDeviceBars();
    } else {
        createOtherDeviceBars(*barsGroup);
        updateOtherDeviceBars();
    }
    // 5. The progress line at the start of the row, and the clock hook.
    const double height = toolkit_.stage().contentHeight();
    // The line runs from the top of the upper row to the foot of the lower one. On the other kinds
    // both ends come from the single resistance row.
    const auto top = plugins::ProgramBars::placeOf(treadmill_ ? plugins::BarRow::Speed : plugins::BarRow::Resistance,
                                                   height);
    const auto bottom =
        plugins::ProgramBars::placeOf(treadmill_ ? plugins::BarRow::Incline : plugins::BarRow::Resistance, height);
    bars_.createLine(*barsGroup, toolkit_.stage().contentWidth(), top.foot - top.length, bottom.foot);
    // This hook and the reading hooks below have to follow createPlayUI, which would otherwise put
    // its defaults over them.
    state_.readTime = lifetime_.bind([this](int elapsed) { readTime(elapsed); });
    // 6. The pause overlay with the duration control.
    arrangePauseOverlay();
    // 7. The readings that the settling guard filters.
    state_.readSpeed = lifetime_.bind([this](double speed) { readSpeed(speed); });
    state_.readIncline = lifetime_.bind([this](const std::string& digits) { readIncline(digits); });
    state_.readResistance = lifetime_.bind([this](const std::string& digits) { readResistance(digits); });
    // 8. From here the controls shift the profile.
    ready_ = true;
}

void NormalProgram::installHooks() {
    state_.sendStartCommand = lifetime_.bind([this] {
        // loopSpeak is looked up when the timer fires, so the hook installed at that moment is the
        // one called.
        lifetime_.after(kPollAfterStartMs, [this] { app::callHook(state_.loopSpeak); });
        state_.isStart = true;
        play_.countForStart();
    });
    state_.SLIDER_SPEED_OnChange = lifetime_.bind([this](double value) { controlMoved(speed_, kSpeedSlider, value); });
    state_.SLIDER_INCLINE_OnChange =
        lifetime_.bind([this](int value) { controlMoved(incline_, kInclineSlider, value); });
    state_.SLIDER_RESISTANCE_OnChange =
        lifetime_.bind([this](int value) { controlMoved(resistance_, kResistanceSlider, value); });
}

bool NormalProgram::loadProgramDatas() {
    const int id = state_.programData->id;
    if (treadmill_) {
        const auto preset = plugins::treadmillPreset(id);
        if (!preset) return false;
        const bool metric = state_.setting.isMetric == app::kMetric;
        for (int n = 0; n < plugins::kSegments; ++n) {
            const auto i = static_cast<std::size_t>(n);
            // A row value of 3.3 mph becomes 5.28 and is kept as 5.3, since the speed control
            // works in tenths. The incline row needs no conversion.
            speed_.profile[i] = metric ? tenths(preset->speed[i] * kProfileKmPerMile) : preset->speed[i];
        }
        incline_.profile = preset->incline;
    } else {
        const auto preset = plugins::resistancePreset(id);
        if (!preset) return false;
        resistance_.profile = *preset;
    }
    // A rebuilt screen starts from the plain profile at segment 1, without the shift of the
    // workout before.
    speed_.offset = incline_.offset = resistance_.offset = 0;
    segment_ = 1;
    const int calendar = state_.calendarRunTime.value_or(0);
    // Both sources are in seconds. Zero or a missing calendar value selects the preset length.
    duration_ = calendar > 0 ? calendar : plugins::kPresetMinutes * 60;
    return true;
}

void NormalProgram::createTreaDeviceBars(display::Group& group) {
    const double width = toolkit_.stage().contentWidth();
    const double height = toolkit_.stage().contentHeight();
    const auto reveal = lifetime_.bind([this] { play_.showSliders(); });
    bars_.createRow(group, plugins::BarRow::Speed, width, height, reveal);
    bars_.createRow(group, plugins::BarRow::Incline, width, height, reveal);
}

void NormalProgram::createOtherDeviceBars(display::Group& group) {
    bars_.createRow(group, plugins::BarRow::Resistance, toolkit_.stage().contentWidth(),
                    toolkit_.stage().contentHeight(), lifetime_.bind([this] { play_.showSliders(); }));
}

void NormalProgram::updateTreaDeviceBars() {
    const double speed = target(speed_);
    const double incline = target(incline_);
    showText(state_.values.cmdSpeed, plugins::UIBase::cmdSpeedString(speed));
    showText(state_.values.cmdIncline, plugins::numberToText(incline));
    moveSlider(kSpeedSlider, speed);
    moveSlider(kInclineSlider, incline);
    // The bounds are for the whole profile, not just this segment: speeds from 3 to 8 on a machine
    // that runs from 1 to 12 allow a shift from -2 to +4. They depend on the profile and the range
    // alone, so they are worked out once per build.
    speed_.bounds = plugins::offsetBounds(speed_.profile, state_.minSpeed, state_.maxSpeed);
    incline_.bounds = plugins::offsetBounds(incline_.profile, 0, state_.maxIncline);
    redrawFrom(speed_, 1);
    redrawFrom(incline_, 1);
}

void NormalProgram::updateOtherDeviceBars() {
    const double resistance = target(resistance_);
    showText(state_.values.cmdResistance, plugins::numberToText(resistance));
    moveSlider(kResistanceSlider, resistance);
    resistance_.bounds = plugins::offsetBounds(resistance_.profile, state_.minResistance, state_.maxResistance);
    redrawFrom(resistance_, 1);
}

void NormalProgram::drawSpeedBarsValue(double value) {
    applyValue(speed_, value);
}

void NormalProgram::drawInclineBarsValue(double value) {
    applyValue(incline_, value);
}

void NormalProgram::drawResistanceBarsValue(double value) {
    applyValue(resistance_, value);
}

std::pair<double, double> NormalProgram::limits(plugins::BarRow row) const {
    switch (row) {
        case plugins::BarRow::Speed:
            return {state_.minSpeed, state_.maxSpeed};
        case plugins::BarRow::Incline:
            // An incline profile counts from level ground, below which no segment goes.
            return {0, state_.maxIncline};
        case plugins::BarRow::Resistance:
            return {state_.minResistance, state_.maxResistance};
    }
    return {0, 0};
}

// Gives the value to command for the current segment. segment_ counts from 1, so it must be at
// least 1 here. The upper limit is raised to the lower one if a machine reports them reversed,
// because std::clamp requires low <= high.
double NormalProgram::target(const Quantity& quantity) const {
    const double base = quantity.profile[static_cast<std::size_t>(segment_ - 1)];
    const auto [low, high] = limits(quantity.row);
    // Bounds keep every target inside the machine's range, except on a machine narrower
    // than the profile, where the target is held to the range as the control holds it.
    double value = std::clamp(base + quantity.offset, low, std::max(low, high));
    if (quantity.row == plugins::BarRow::Speed) value = tenths(value);
    return value;
}

double NormalProgram::span(plugins::BarRow row) const {
    switch (row) {
        case plugins::BarRow::Speed:
            return state_.maxSpeed - state_.minSpeed;
        case plugins::BarRow::Incline:
            return state_.maxIncline;
        case plugins::BarRow::Resistance:
            return state_.maxResistance - state_.minResistance;
    }
    return 0;
}

void NormalProgram::redrawFrom(const Quantity& quantity, int segment) {
    const double whole = span(quantity.row);
    for (int n = segment; n <= plugins::kSegments; ++n) {
        const double value = quantity.profile[static_cast<std::size_t>(n - 1)] + quantity.offset;
        // The fill is the value itself over the width of the range: resistance 8 on a range from 1
        // to 17 fills 8 / 16, or half. A range without width leaves the bar empty instead of
        // dividing by zero.
        bars_.setFill(quantity.row, n, whole > 0 ? value / whole : 0);
    }
}

void NormalProgram::moveSlider(const char* name, double value) {
    // As the user's move would, so that the control hooks see every move of the program's.
    play_.setSliderValue(name, value, widgets::Notify::Yes);
}

// Turns a control's value into a new shift, or sends the control back when the shift would leave
// the bounds. With a base of 5 and an upper bound of +2, a move to 9 puts the control at 7; that
// report arrives with moving_ set and stores the offset 2.
void NormalProgram::controlMoved(Quantity& quantity, const char* slider, double value) {
    if (!ready_) return;
    if (moving_) {
        // The control reports where this hook has just put it.
        applyValue(quantity, value);
        return;
    }
    const double base = quantity.profile[static_cast<std::size_t>(segment_ - 1)];
    const auto [low, high] = limits(quantity.row);
    double wanted = value;
    // The tolerance lets rounding noise at the edge pass: with the edge at 7, a report of 7.03 is
    // accepted, and applyValue trims its offset to the bound.
    if (value > base + quantity.bounds.high + kSameValue) {
        wanted = base + quantity.bounds.high;
    } else if (value < base + quantity.bounds.low - kSameValue) {
        wanted = base + quantity.bounds.low;
    }
    wanted = std::clamp(wanted, low, std::max(low, high));
    if (std::abs(wanted - value) < kSameValue) {
        applyValue(quantity, value);
        return;
    }
    moving_ = true;
    // The report has to come back inside this call, since moving_ is dropped right after it.
    moveSlider(slider, wanted);
    moving_ = false;
}

void NormalProgram::applyValue(Quantity& quantity, double value) {
    const double base = quantity.profile[static_cast<std::size_t>(segment_ - 1)];
    double offset = plugins::limitOffset(value - base, quantity.bounds);
    // Subtraction leaves binary residue, such as 5.3 - 5.0 giving slightly less than 0.3, which
    // would otherwise spread to the later targets.
    if (quantity.row == plugins::BarRow::Speed) offset = tenths(offset);
    quantity.offset = offset;
    // Segments already passed keep the bars they were run with.
    redrawFrom(quantity, segment_);
}

void NormalProgram::readTime(int elapsed) {
    // switchTargets reads segment_ through target, so the clock has to move segment_ on before it
    // calls back.
    plugins::tickProgramClock(elapsed, duration_, segment_, state_, play_, bars_, [this] { switchTargets(); });
}

void NormalProgram::switchTargets() {
    // No frame goes out here: the next periodic control frame carries the new targets.
    if (treadmill_) {
        const double speed = target(speed_);
        state_.speed = speed;
        showText(play_.values().speed, plugins::toLedString(speed));
        showText(state_.values.cmdSpeed, plugins::UIBase::cmdSpeedString(speed));
        // The hook sets the offset again from the new base, so the user's shift survives the
        // change. With an offset of +1 and a profile going from 4 to 6, the slider goes to 7 and
        // the offset stays 1.
        moveSlider(kSpeedSlider, speed);
        const double incline = target(incline_);
        // The commanded incline is a whole number, so a fraction is dropped: 3.5 is stored as 3.
        state_.cmdIncline = static_cast<int>(incline);
        showText(state_.values.cmdIncline, plugins::numberToText(incline));
        moveSlider(kInclineSlider, incline);
        return;
    }
    const double resistance = target(resistance_);
    state_.cmdResistance = static_cast<int>(resistance);
    showText(state_.values.cmdResistance, plugins::numberToText(resistance));
    moveSlider(kResistanceSlider, resistance);
}

void NormalProgram::arrangePauseOverlay() {
    durationControl_.createOnPauseOverlay(
        play_.ui(), toolkit_, plugins::DurationControl::kProgramOverlay,
        {i18n_.str("time"), i18n_.str("min"), state_.ledFont}, duration_ / 60,
        lifetime_.bind([this](int minutes) { onTimeSlider(minutes); }));
}

void NormalProgram::onTimeSlider(int minutes) {
    // Once the clock has ticked the workout keeps the length it started with.
    if (state_.time <= 0) duration_ = minutes * 60;
    // Shows the length in force, so a slider moved after the first tick returns to the old value.
    // With 1800 seconds running, a move to 40 goes back to 30.
    durationControl_.show(duration_ / 60);
}

bool NormalProgram::isSettled() const {
    return plugins::isSettled(state_.time, duration_);
}

void NormalProgram::readSpeed(double speed) {
    auto& s = state_;
    // The stored speed follows every reading, even one the checks below keep off the display.
    s.speed = tenths(app::consoleToApp(speed, s.isGetMetric, s.setting.isMetric));
    if (!isSettled()) return;
    // A treadmill reading outside the range, such as 0 where the minimum is above 0, must not
    // reach the slider, where it would shift the rest of the profile.
    if (treadmill_ && (s.speed < s.minSpeed || s.speed > s.maxSpeed)) return;
    showText(play_.values().speed, plugins::toLedString(s.speed));
    if (treadmill_ && s.isClickBtnSpeed && s.cmdSpeed != s.speed) {
        s.cmdSpeed = s.speed;
        showText(s.values.cmdSpeed, plugins::UIBase::cmdSpeedString(s.speed));
        // Goes through the control hook, so a speed changed at the console becomes the new shift
        // for the current and later segments.
        moveSlider(kSpeedSlider, s.speed);
    }
}

void NormalProgram::readIncline(const std::string& hexDigits) {
    const std::optional<int> value = link::readingValue(hexDigits);
    if (!value) return;
    auto& s = state_;
    // A reading equal to the commanded value ends here, so repeated polls do not move the slider
    // again and only a real change goes on.
    if (!isSettled() || s.shows.mType || *value < 0 || *value > s.maxIncline || *value == s.cmdIncline) return;
    // Stored before the button flag is tested, unlike the speed: the commanded value follows the
    // console even when the text and slider stay as they are.
    s.cmdIncline = *value;
    if (!s.isClickBtnIncline) return;
    showText(s.values.cmdIncline, plugins::numberToText(*value));
    moveSlider(kInclineSlider, *value);
}

void NormalProgram::readResistance(const std::string& hexDigits) {
    const std::optional<int> value = link::readingValue(hexDigits);
    if (!value) return;
    auto& s = state_;
    // Same filter as for the incline, except that the lower limit is the machine's own minimum
    // instead of 0.
    if (!isSettled() || s.shows.mType || *value < s.minResistance || *value > s.maxResistance ||
        *value == s.cmdResistance)
        return;
    s.cmdResistance = *value;
    if (!s.isClickBtnResistance) return;
    showText(s.values.cmdResistance, plugins::numberToText(*value));
    moveSlider(kResistanceSlider, *value);
}

void NormalProgram::show(scenegraph::Phase phase) {
    if (phase != scenegraph::Phase::Did) return;
    lifetime_.after(kSettleMs, [this] { ui_.hideOtherScene(); });
    if (refused_) {
        alert_.show(i18n_.str("sorry"), i18n_.str("deviceTypeCantUse"), {"OK"}, [](int) {});
        // Leaves before isStart is set and before a frame is queued, so a refused program sends
        // nothing.
        ui_.backPrevScene();
        return;
    }
    // Ready and polling: the console's own start key can start the workout from here.
    state_.isStart = true;
    state_.isPause = true;
    const std::optional<std::string> body = app::callHook(state_.createCmd);
    // Without a createCmd hook, or when it yields no frame, there is nothing to send first.
    if (!body) return;
    // The frame is built now and copied into the timer, so changes during the delay do not alter
    // what is sent.
    lifetime_.after(kFirstFrameMs, [this, frame = *body] { app::callHook(state_.speak, frame); });
}

void NormalProgram::hide(scenegraph::Phase phase) {
    if (phase == scenegraph::Phase::Did) scenes_.removeHidden(scenegraph::RemoveMode::KeepModules);
}

void NormalProgram::destroy() {
    // A refused build returned from create before the workout screen and the duration control were
    // made, so there is nothing of theirs to take down.
    if (!refused_) {
        play_.playViewDestroy();
        durationControl_.destroy(toolkit_);
    }
    // Ends the hooks and pending timers, which hold a pointer to this object.
    lifetime_.reset();
}

}  // namespace pacelink::scene
