/*
 * Lays the duration texts and slider into the workout screen's pause group and later updates them.
 * Positions are shares of the stage's content size, so the layout follows the screen. The number
 * and the slider are separate: a new duration set from code needs both showMinutes and moveControl
 * to keep them in step.
 */
#include "app/plugins/ProgramOverlay.h"

#include "app/plugins/LedText.h"
#include "app/plugins/tools.h"

namespace pacelink::plugins {

namespace {

constexpr double kButtonShare = 0.7;
constexpr double kMinutesShare = 0.3;
constexpr double kSliderShare = 0.48;
constexpr double kSliderWidthShare = 0.6;
constexpr double kCaptionSize = 18;
constexpr double kMinutesSize = 34;
constexpr double kEndSize = 50;
constexpr const char* kSliderTheme = "theme_4";
constexpr display::Color kEndRed{1, 0.4, 0.4, 1};

}  // namespace

void ProgramOverlay::arrange(const PlayDelegate& play, int minutes, std::function<void(double)> onMinutes) {
    const double width = toolkit_.stage().contentWidth();
    const double height = toolkit_.stage().contentHeight();
    const PlayUi& ui = play.ui();
    // The handles are weak, so a button that no longer exists is skipped and the others still
    // move.
    for (const auto& handle : {ui.gobackBtn, ui.startBtn, ui.restartBtn}) {
        if (const auto button = handle.lock()) button->y = height * kButtonShare;
    }
    const auto group = ui.pauseGroup.lock();
    if (!group) return;

    // The two captions sit at 0.32 and 0.68 of the width, each 0.18 away from the number in the
    // middle.
    const auto caption = [&](const char* name, const char* key, double xShare) {
        auto text = group->make<display::Text>(i18n_.str(key), "", kCaptionSize);
        text->name = name;
        text->x = width * xShare;
        text->y = height * kMinutesShare;
    };
    caption("durationLabel", "time", 0.32);
    auto shown = group->make<display::Text>(numberToText(minutes), "", kMinutesSize);
    shown->name = "durationMinutes";
    shown->color = kLedGreen;
    shown->x = width / 2;
    shown->y = height * kMinutesShare;
    // Only the number's handle is kept, since showMinutes rewrites this text while the captions
    // stay as they are.
    minutes_ = shown;
    caption("durationUnit", "min", 0.68);

    widgets::SliderOptions slider;
    slider.name = kTimeSlider;
    slider.x = width / 2;
    slider.y = height * kSliderShare;
    slider.width = width * kSliderWidthShare;
    slider.min = kShortestMinutes;
    slider.max = kLongestMinutes;
    slider.step = 1;
    slider.value = minutes;
    slider.theme = kSliderTheme;
    slider.onChange = std::move(onMinutes);
    toolkit_.newSlider(*group, slider);
}

void ProgramOverlay::showMinutes(int minutes) {
    if (const auto shown = minutes_.lock()) shown->text = numberToText(minutes);
}

void ProgramOverlay::moveControl(int minutes) {
    // Without Notify::No a correction made by code would come back through onMinutes as if the
    // user had moved the slider.
    if (const auto slider = toolkit_.find<widgets::Slider>(kTimeSlider).lock())
        slider->setValue(minutes, widgets::Notify::No);
}

void ProgramOverlay::showEnd(display::Group& root) const {
    auto end = root.make<display::Text>("E N D", "", kEndSize);
    end->name = "endText";
    end->color = kEndRed;
    end->x = toolkit_.stage().contentWidth() / 2;
    end->y = toolkit_.stage().contentHeight() / 2;
}

}  // namespace pacelink::plugins
