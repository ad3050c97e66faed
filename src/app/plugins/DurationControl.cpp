/*
 * Puts a row of captions and minutes and a slider into a group, either at a place the caller gives
 * or at shares of the content area on the pause overlay. A move of the slider goes straight to the
 * caller's callback and leaves the minutes text as it was; the text changes when the caller
 * answers with `show`. Creation comes first, since `show` works through the handles it stores.
 */
#include "app/plugins/DurationControl.h"

#include <utility>

#include "app/plugins/LedText.h"
#include "app/plugins/PlayDelegate.h"
#include "app/plugins/tools.h"

namespace pacelink::plugins {

namespace {

constexpr double kCaptionSize = 20;
constexpr double kMinutesSize = 28;
// The captions stand this far either side of the minutes.
constexpr double kCaptionGap = 70;
constexpr const char* kSliderTheme = "theme_4";

}  // namespace

void DurationControl::create(display::Group& group, widgets::Toolkit& toolkit, const Place& place,
                             const Texts& texts, int minutes, std::function<void(int minutes)> onChoose) {
    const auto caption = [&](const std::string& text, const char* name, double x, display::TextAlign align) {
        auto shown = group.make<display::Text>(text, "", kCaptionSize);
        shown->name = name;
        shown->align = align;
        // The anchor follows the alignment, so a caption of any length grows away from the
        // minutes: with the centre at 160, the left one ends at 90 and the right one starts at
        // 230.
        shown->anchorX = align == display::TextAlign::Right ? 1 : 0;
        shown->x = x;
        shown->y = place.captionsY;
    };
    caption(texts.time, "durationLabel", place.centreX - kCaptionGap, display::TextAlign::Right);
    caption(texts.minute, "durationUnit", place.centreX + kCaptionGap, display::TextAlign::Left);
    auto shown = ledFontString(group, toLedString(minutes), place.centreX, place.captionsY, texts.ledFont);
    shown->name = "durationMinutes";
    shown->fontSize = kMinutesSize;
    minutes_ = shown;

    widgets::SliderOptions options;
    options.name = kSliderName;
    options.x = place.centreX;
    options.y = place.sliderY;
    options.width = place.sliderWidth;
    options.min = kMinMinutes;
    options.max = kMaxMinutes;
    options.step = 1;
    options.value = minutes;
    options.theme = kSliderTheme;
    options.valueText = [](double value) { return numberToText(value); };
    options.onChange = [onChoose = std::move(onChoose)](double value) { onChoose(static_cast<int>(value)); };
    slider_ = toolkit.newSlider(group, options);
}

void DurationControl::createOnPauseOverlay(const PlayUi& ui, widgets::Toolkit& toolkit,
                                           const OverlayLayout& layout, const Texts& texts, int minutes,
                                           std::function<void(int minutes)> onChoose) {
    const double width = toolkit.stage().contentWidth();
    const double height = toolkit.stage().contentHeight();
    // The buttons move before the overlay is looked at, so they take their new height even when
    // the overlay is gone.
    for (const auto& button : {ui.gobackBtn, ui.startBtn, ui.restartBtn}) {
        if (const auto shown = button.lock()) shown->y = height * layout.buttonsShare;
    }
    const auto overlay = ui.pauseGroup.lock();
    if (!overlay) return;
    // On 320 by 480 points, kProgramOverlay gives captions at 144, the slider at 230.4 and a track
    // 192 wide.
    Place place;
    place.centreX = width / 2;
    place.captionsY = height * layout.captionsShare;
    place.sliderY = height * layout.sliderShare;
    place.sliderWidth = width * layout.widthShare;
    create(*overlay, toolkit, place, texts, minutes, std::move(onChoose));
}

void DurationControl::show(int minutes) {
    if (const auto text = minutes_.lock()) text->text = toLedString(minutes);
    // Without Notify::No, answering a choice with `show` could call onChoose again from inside its
    // own answer.
    if (const auto slider = slider_.lock()) slider->setValue(minutes, widgets::Notify::No);
}

void DurationControl::destroy(widgets::Toolkit& toolkit) {
    toolkit.destroy(kSliderName);
}

}  // namespace pacelink::plugins
