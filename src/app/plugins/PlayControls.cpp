// The targets of the workout screen: their displays, whose plain number text is what the
// control frame carries, the three sliders that set them, the sliders' hide timer and the
// one-minute lock that keeps the route from overriding the user's incline or resistance.

#include <cmath>

#include "app/main.h"
#include "app/plugins/LedText.h"
#include "app/plugins/PlayDelegate.h"
#include "app/plugins/PlayShared.h"
#include "app/plugins/UIBase.h"
#include "app/plugins/tools.h"

namespace pacelink::plugins {

namespace {

constexpr double kTargetSize = 24;
constexpr double kResistanceCaptionSize = 15;
// On a content height of 480 the values stand at 345.6 and their captions 24 points higher, at
// 321.6.
constexpr double kCaptionRise = 24;
constexpr double kTargetsRowShare = 0.72;
constexpr double kSliderWidthShare = 0.7;
// The sliders sit on the lower panel, clear of the readings above it: each slider's value
// text rides above its knob, so the speed slider leaves room for the incline's.
constexpr double kSpeedSliderShare = 0.71;
constexpr double kInclineSliderShare = 0.905;
// This height lies between the other two, but the slider sits in a group of its own that
// createSliders shows only while the speed and incline pair is hidden, so they do not collide.
constexpr double kResistanceSliderShare = 0.8;
constexpr double kSpeedStep = 0.1;
constexpr double kTickStep = 2;
constexpr const char* kSliderTheme = "theme_4";
constexpr const char* kSpeedSlider = "SLIDER_SPEED";
constexpr const char* kInclineSlider = "SLIDER_INCLINE";
constexpr const char* kResistanceSlider = "SLIDER_RESISTANCE";
constexpr display::Color kInclineRed{1, 0.2, 0.2, 1};

}  // namespace

// Fills the target groups in ui_, which must exist by now, and keeps each value text in the state,
// where the slider handlers find it again. Speed and resistance share the spot at 22% of the
// width; the flags in `shows` decide which is seen there.
void PlayDelegate::createTargets() {
    const double width = app_.stage.contentWidth();
    const double height = app_.stage.contentHeight();
    auto& s = app_.state;
    const auto target = [&](const display::Handle<display::Group>& handle, const char* key, double xShare,
                            const std::string& initial, display::Color color, double captionSize,
                            bool shown) {
        const auto group = handle.lock();
        // The text goes in without toLedString because the control frame carries it as a plain
        // number; padded, 10 would become " 10".
        auto value = ledFontString(*group, initial, width * xShare, height * kTargetsRowShare, s.ledFont);
        value->name = key;
        value->fontSize = kTargetSize;
        value->color = color;
        auto caption = group->make<display::Text>(app_.str(key), "", captionSize);
        caption->name = std::string(key) + "Label";
        caption->color = kGrey;
        caption->x = value->x;
        caption->y = value->y - kCaptionRise;
        group->isVisible = shown;
        return value;
    };
    s.values.cmdSpeed = target(ui_.cmdSpeedGroup, "cmdSpeed", 0.22, UIBase::cmdSpeedString(s.minSpeed),
                               kLedGreen, kCaptionSize, s.shows.cmdSpeed);
    s.values.cmdIncline =
        target(ui_.cmdInclineGroup, "cmdIncline", 0.45, "0", kInclineRed, kCaptionSize, s.shows.cmdIncline);
    s.values.cmdResistance =
        target(ui_.cmdResistanceGroup, "cmdResistance", 0.22, numberToText(s.minResistance), kLedGreen,
               kResistanceCaptionSize, s.shows.cmdResistance);
}

// Builds both slider sets whatever the device, then shows one of them. The knobs start at the
// figures createTargets writes (lowest speed, incline 0, lowest resistance), so a start value
// changed here must change there too.
void PlayDelegate::createSliders() {
    const double width = app_.stage.contentWidth();
    const double height = app_.stage.contentHeight();
    const auto& s = app_.state;
    auto& toolkit = app_.toolkit();
    const auto options = [&](const char* name, double yShare, double from, double to, double initial) {
        widgets::SliderOptions o;
        o.name = name;
        o.x = width / 2;
        o.y = height * yShare;
        o.width = width * kSliderWidthShare;
        o.min = from;
        o.max = to;
        o.value = initial;
        o.theme = kSliderTheme;
        return o;
    };

    widgets::SliderOptions speed = options(kSpeedSlider, kSpeedSliderShare, s.minSpeed, s.maxSpeed, s.minSpeed);
    speed.step = kSpeedStep;
    speed.tickStep = kTickStep;
    speed.valueText = [](double value) { return numberToText(value); };
    speed.onChange = guarded(this, lifetime_, &PlayDelegate::onSpeedSlider);
    toolkit.newSlider(*ui_.treaSlidersGroup.lock(), speed);

    widgets::SliderOptions incline = options(kInclineSlider, kInclineSliderShare, s.minIncline, s.maxIncline, 0);
    incline.step = 1;
    incline.tickStep = kTickStep;
    incline.valueText = [](double value) { return numberToText(std::ceil(value)); };
    incline.onChange = guarded(this, lifetime_, &PlayDelegate::onInclineSlider);
    // Releasing the incline or resistance knob starts the route lock; the speed slider has no
    // release handler, so setting a speed leaves the lock alone.
    incline.onRelease = guarded(this, lifetime_, &PlayDelegate::lockRoute);
    toolkit.newSlider(*ui_.treaSlidersGroup.lock(), incline);

    widgets::SliderOptions resistance =
        options(kResistanceSlider, kResistanceSliderShare, s.minResistance, s.maxResistance, s.minResistance);
    resistance.step = 1;
    resistance.valueText = [](double value) { return numberToText(value); };
    resistance.onChange = guarded(this, lifetime_, &PlayDelegate::onResistanceSlider);
    resistance.onRelease = guarded(this, lifetime_, &PlayDelegate::lockRoute);
    const auto made = toolkit.newSlider(*ui_.otherSlidersGroup.lock(), resistance);
    // The slider itself is hidden, not its group, because the group is shown again below for every
    // device but the treadmill.
    if (!s.shows.cmdResistance) {
        if (const auto slider = made.lock()) slider->hide();
    }

    createLowerPanel(*ui_.controllerGroup.lock());
    const bool treadmill = s.device == app::kDevTreadmill;
    setLayer(ui_.treaSlidersGroup, treadmill ? Layer::Show : Layer::Hide);
    setLayer(ui_.otherSlidersGroup, treadmill ? Layer::Hide : Layer::Show);
}

void PlayDelegate::showSliders() {
    // Under the pause or counter layer the call does nothing, and a hide timer already running
    // keeps its time.
    if (isShown(ui_.pauseGroup) || isShown(ui_.counterGroup)) return;
    cancelHideTimer();
    setLayer(ui_.controllerGroup, Layer::Show);
    restartHideTimer();
}

void PlayDelegate::cancelHideTimer() {
    app_.ports.scheduler.cancel(hideSliderTimer_);
    hideSliderTimer_ = 0;
}

void PlayDelegate::restartHideTimer() {
    cancelHideTimer();
    hideSliderTimer_ = afterInWorkout(kSliderHideMs, [this] {
        // The timer has run, so its id is cleared; 0 stands for no hide being due.
        hideSliderTimer_ = 0;
        setLayer(ui_.controllerGroup, Layer::Hide);
    });
}

void PlayDelegate::onSpeedSlider(double value) {
    cancelHideTimer();
    // The display changes before the hook runs, so a hook that reads the target text finds the new
    // speed. The hide timer starts last, which gives the panel its full time after each move.
    show(app_.state.values.cmdSpeed, UIBase::cmdSpeedString(value));
    app::callHook(app_.state.SLIDER_SPEED_OnChange, value);
    restartHideTimer();
}

void PlayDelegate::onInclineSlider(double value) {
    cancelHideTimer();
    // Rounded up as in the slider's own value text, so knob, display and hook agree: 2.3 gives 3,
    // and -2.3 gives -2.
    const int incline = static_cast<int>(std::ceil(value));
    show(app_.state.values.cmdIncline, numberToText(incline));
    app::callHook(app_.state.SLIDER_INCLINE_OnChange, incline);
    restartHideTimer();
}

void PlayDelegate::onResistanceSlider(double value) {
    cancelHideTimer();
    // Halves go up here, unlike the incline's rounding: 7.4 gives 7 and 7.5 gives 8.
    const int resistance = static_cast<int>(halvesUp(value));
    show(app_.state.values.cmdResistance, numberToText(resistance));
    app::callHook(app_.state.SLIDER_RESISTANCE_OnChange, resistance);
    restartHideTimer();
}

void PlayDelegate::lockRoute(double /*value*/) {
    // Each release starts the minute afresh. With releases at 0 s and 40 s the route is free again
    // at 100 s; were the first timer left running, it would end the lock at 60 s.
    app_.ports.scheduler.cancel(canChangeFromMapHighTimer_);
    app_.state.canChangeFromMapHigh = false;
    canChangeFromMapHighTimer_ = afterInWorkout(kRouteLockMs, [this] {
        canChangeFromMapHighTimer_ = 0;
        app_.state.canChangeFromMapHigh = true;
    });
}

void PlayDelegate::setSliderValue(const char* name, double value, widgets::Notify notify) {
    // A name with no live slider behind it is passed over. With Notify::No the knob moves without
    // running the slider's change handler.
    if (const auto slider = app_.toolkit().find<widgets::Slider>(name).lock()) slider->setValue(value, notify);
}

}  // namespace pacelink::plugins
