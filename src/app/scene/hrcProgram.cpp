#include "app/scene/hrcProgram.h"

#include <iterator>

#include "app/plugins/tools.h"

namespace pacelink::scene {

namespace {

constexpr int kFirstProgramId = 4;
constexpr int kShares[] = {55, 65, 75, 85};
constexpr double kTreadmillBand = 10;
constexpr double kOtherBand = 5;
constexpr double kSpeedDown = 0.4;
constexpr double kSpeedUp = 0.2;
constexpr int kTrendForInclineUp = 10;
constexpr int kTrendForInclineDown = -5;
constexpr int kHighestClimbedIncline = 7;

// This screen's pause overlay stands lower than the preset screen's.
constexpr plugins::DurationControl::OverlayLayout kOverlay{0.81, 0.42, 0.6, 0.6};
constexpr double kPhaseTextSize = 50;
constexpr double kWarmUpTextShare = 0.7;
constexpr display::Color kPhaseRed{1, 0.15, 0.15, 1};
constexpr const char* kSpeedSlider = "SLIDER_SPEED";
constexpr const char* kInclineSlider = "SLIDER_INCLINE";
constexpr const char* kResistanceSlider = "SLIDER_RESISTANCE";

}  // namespace

std::optional<int> heartRateShare(int programId) {
    const int row = programId - kFirstProgramId;
    if (row < 0 || row >= static_cast<int>(std::size(kShares))) return std::nullopt;
    return kShares[row];
}

double targetHeartRate(int age, int share) {
    return (220.0 - age) * share / 100.0;
}

TreadmillStep treadmillStep(int heart, double target, double speed, int incline, int trend) {
    TreadmillStep step;
    step.trend = trend;
    if (heart > target + kTreadmillBand) {
        step.speed = speed - kSpeedDown;
        step.trend = trend >= 0 ? -1 : trend - 1;
    } else if (heart < target - kTreadmillBand) {
        step.speed = speed + kSpeedUp;
        step.trend = trend <= 0 ? 1 : trend + 1;
    }
    // A counter that has reached its mark with the incline at the top of the climb stays
    // where it is, so the incline rises at once should it later come down below the top.
    if (step.trend >= kTrendForInclineUp && incline < kHighestClimbedIncline) {
        step.trend = 0;
        step.incline = incline + 1;
    } else if (step.trend <= kTrendForInclineDown) {
        step.trend = 0;
        step.incline = incline - 1;
    }
    return step;
}

std::optional<int> otherStep(int heart, double target, int resistance) {
    if (heart <= 0) return std::nullopt;
    if (heart > target + kOtherBand) return resistance - 1;
    if (heart < target - kOtherBand) return resistance + 1;
    return std::nullopt;
}

void HrcProgram::create(display::Group& view) {
    lifetime_.reset();
    checks_.reset();
    const auto& program = state_.programData;
    const std::optional<int> share = program ? heartRateShare(program->id) : std::nullopt;
    refused_ = !share;
    if (refused_) return;

    // 1. and 2. The screen state, the target and the phases.
    machine_ = state_.device == app::kDevTreadmill ? Machine::Treadmill : Machine::Other;
    warmUpLength_ = machine_ == Machine::Treadmill ? kWarmUpSeconds : 0;
    warmUpOver_ = machine_ != Machine::Treadmill;
    mainLength_ = kDefaultMinutes * 60;
    lastHeartTime_ = 0;
    trend_ = 0;
    target_ = targetHeartRate(state_.user.age, *share);

    // 3. The hooks; the slider hooks come first, as a slider may report while it is built.
    installHooks();

    // 4. The shared screen, with the heart chart up for the whole workout.
    play_.createPlayUI(program->name, view, "red");
    if (const auto button = play_.ui().heartButtonGroup.lock()) button->isVisible = false;
    if (const auto chart = play_.ui().heartChartGroup.lock()) chart->isVisible = true;

    // 5. The treadmill's first target speed, which is also the checker's first step base.
    if (machine_ == Machine::Treadmill) {
        state_.speed = kWarmUpSpeed;
        moveControl(kSpeedSlider, kWarmUpSpeed);
    }

    // 6. The pause overlay with the duration control.
    arrangePauseOverlay();
    createPhaseTexts(view);
}

void HrcProgram::installHooks() {
    state_.SLIDER_SPEED_OnChange = lifetime_.bind([this](double speed) { state_.speed = speed; });
    state_.SLIDER_INCLINE_OnChange = lifetime_.bind([this](int incline) { state_.incline = incline; });
    state_.SLIDER_RESISTANCE_OnChange = lifetime_.bind([this](int resistance) { state_.resistance = resistance; });
    state_.readTime = lifetime_.bind([this](int time) { readTime(time); });
    state_.treadmillThrChecker = lifetime_.bind([this] { treadmillThrChecker(); });
    state_.otherThrChecker = lifetime_.bind([this] { otherThrChecker(); });
    state_.sendStartCommand = lifetime_.bind([this] { start(); });
}

void HrcProgram::arrangePauseOverlay() {
    duration_.createOnPauseOverlay(play_.ui(), toolkit_, kOverlay,
                                   {i18n_.str("time"), i18n_.str("min"), state_.ledFont}, kDefaultMinutes,
                                   lifetime_.bind([this](int minutes) { chooseMinutes(minutes); }));
}

void HrcProgram::createPhaseTexts(display::Group& view) {
    const auto phaseText = [&](const char* text, const char* name, double yShare) {
        auto shown = view.make<display::Text>(text, "", kPhaseTextSize);
        shown->name = name;
        shown->color = kPhaseRed;
        shown->x = stage_.contentWidth() / 2;
        shown->y = stage_.contentHeight() * yShare;
        shown->isVisible = false;
        return shown;
    };
    warmUpText_ = phaseText("Warm Up", "warmUpText", kWarmUpTextShare);
    warmUpEndText_ = phaseText("Warm Up End", "warmUpEndText", 0.5);
}

void HrcProgram::showPhaseText(const display::Handle<display::Text>& text, bool shown) {
    if (const auto phase = text.lock()) phase->isVisible = shown;
}

void HrcProgram::chooseMinutes(int minutes) {
    // The length of a workout under way is fixed; the control goes back to it.
    if (state_.isStart) {
        duration_.show(mainLength_ / 60);
        return;
    }
    mainLength_ = minutes * 60;
    duration_.show(minutes);
}

void HrcProgram::start() {
    lifetime_.after(kPollAfterStartMs, [this] { app::callHook(state_.loopSpeak); });
    state_.isStart = true;
    // A new chain in place of any running one: a resume must not add a second.
    checks_.reset();
    if (machine_ == Machine::Treadmill) {
        // The lead-in names the phase, so it reads "Warm Up" only while the warm-up lasts.
        showPhaseText(warmUpText_, !warmUpOver_);
        lifetime_.after(kWarmUpTextMs, [this] {
            showPhaseText(warmUpText_, false);
            play_.countForStart();
        });
        checks_.after(plugins::PlayDelegate::kTreadmillCheckerMs,
                      [this] { app::callHook(state_.treadmillThrChecker); });
    } else {
        lifetime_.after(kWarmUpTextMs, [this] { play_.countForStart(); });
        checks_.after(plugins::PlayDelegate::kOtherCheckerMs, [this] { app::callHook(state_.otherThrChecker); });
    }
}

void HrcProgram::readTime(int time) {
    auto& s = state_;
    // 1. The no-heart stop, counted from the last heart rate seen after the warm-up.
    if (machine_ == Machine::Treadmill && warmUpOver_ && s.isStart && !s.isEnd && !s.isPause) {
        if (s.heart > 0) {
            lastHeartTime_ = time;
        } else if (time - lastHeartTime_ > kNoHeartSeconds + warmUpLength_) {
            play_.stopGame();
            play_.showEndText();
        }
    }
    // 2. The end of the warm-up.
    if (!warmUpOver_ && time >= warmUpLength_) {
        warmUpOver_ = true;
        showPhaseText(warmUpEndText_, true);
        lifetime_.after(kWarmUpEndTextMs, [this] { showPhaseText(warmUpEndText_, false); });
    }
    // 3. The end of the workout; the link stops the machine at its next turn.
    if (warmUpOver_ && time >= warmUpLength_ + mainLength_) {
        s.isEnd = true;
        play_.showTime(plugins::clockText(0));
        play_.showEndText();
        return;
    }
    // 4. The time left in the current phase.
    const int left = warmUpOver_ ? mainLength_ - (time - warmUpLength_) : warmUpLength_ - time;
    play_.showTime(plugins::clockText(left));
}

void HrcProgram::treadmillThrChecker() {
    if (!state_.isStart || state_.isEnd) return;
    if (warmUpOver_) {
        const TreadmillStep step = treadmillStep(state_.heart, target_, state_.speed, state_.incline, trend_);
        trend_ = step.trend;
        if (step.speed) moveControl(kSpeedSlider, *step.speed);
        if (step.incline) moveControl(kInclineSlider, *step.incline);
    }
    checks_.after(kTreadmillCheckMs, [this] { app::callHook(state_.treadmillThrChecker); });
}

void HrcProgram::otherThrChecker() {
    if (!state_.isStart || state_.isEnd) return;
    if (const std::optional<int> resistance = otherStep(state_.heart, target_, state_.resistance)) {
        moveControl(kResistanceSlider, *resistance);
    }
    checks_.after(kOtherCheckMs, [this] { app::callHook(state_.otherThrChecker); });
}

void HrcProgram::moveControl(const char* slider, double value) {
    // Through the control, as a user's move: the target display, the step base in the
    // hook and the range of the machine all follow.
    play_.setSliderValue(slider, value, widgets::Notify::Yes);
}

void HrcProgram::show(scenegraph::Phase phase) {
    if (phase != scenegraph::Phase::Did) return;
    if (refused_) {
        alert_.show(i18n_.str("sorry"), i18n_.str("deviceTypeCantUse"), {"OK"}, [](int) {});
        ui_.backPrevScene();
        return;
    }
    lifetime_.after(kSettleMs, [this] { ui_.hideOtherScene(); });
}

void HrcProgram::hide(scenegraph::Phase phase) {
    if (phase == scenegraph::Phase::Did) scenes_.removeHidden(scenegraph::RemoveMode::KeepModules);
}

void HrcProgram::destroy() {
    if (!refused_) {
        play_.playViewDestroy();
        duration_.destroy(toolkit_);
    }
    checks_.reset();
    lifetime_.reset();
}

}  // namespace pacelink::scene
