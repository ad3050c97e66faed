#pragma once
// The duration control of a program's pause overlay: the captions "Time" and "Minute" with
// the chosen minutes between them, and the slider "SLIDER_TIME" above them, from 10 to 99
// minutes in steps of one. What a move means is the mode's to decide: it is told the
// minutes chosen and answers with `show`, either of the chosen value (taken) or of its own
// duration (the control is set back).
//
// Contract:
// - Thread: the event thread only.
// - Ownership: the texts belong to the group they were put in and the slider to the
//   toolkit, which the caller names again in `destroy`. The control keeps weak handles, so
//   a call after its screen has gone changes nothing.
// - `onChoose` runs for every move of the slider by the user, never for `show`.

#include <functional>
#include <string>

#include "engine/display/Group.h"
#include "engine/display/Shapes.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Toolkit.h"

namespace pacelink::plugins {

struct PlayUi;

class DurationControl {
public:
    static constexpr int kMinMinutes = 10;
    static constexpr int kMaxMinutes = 99;
    static constexpr const char* kSliderName = "SLIDER_TIME";

    // Where the control stands: its middle, the row of captions and the slider's track.
    struct Place {
        double centreX = 0;
        double captionsY = 0;
        double sliderY = 0;
        double sliderWidth = 0;
    };
    // The captions in the active language, and the LED font of the minutes.
    struct Texts {
        std::string time;
        std::string minute;
        std::string ledFont;
    };

    // Shares of the content area by which a program lays out its pause overlay.
    struct OverlayLayout {
        double buttonsShare = 0;   // the height of the overlay's go-back, start and restart
        double captionsShare = 0;  // the height of the captions
        double sliderShare = 0;    // the height of the slider
        double widthShare = 0;     // the slider's width
    };
    // The preset and user-program screens' layout.
    static constexpr OverlayLayout kProgramOverlay{0.7, 0.3, 0.48, 0.6};

    void create(display::Group& group, widgets::Toolkit& toolkit, const Place& place, const Texts& texts,
                int minutes, std::function<void(int minutes)> onChoose);
    // Moves the pause overlay's three actions to their height and builds the control on the
    // overlay, centred; nothing is built when the overlay is gone.
    void createOnPauseOverlay(const PlayUi& ui, widgets::Toolkit& toolkit, const OverlayLayout& layout,
                              const Texts& texts, int minutes, std::function<void(int minutes)> onChoose);
    // Shows `minutes` between the captions and puts the knob there.
    void show(int minutes);
    void destroy(widgets::Toolkit& toolkit);

private:
    display::Handle<display::Text> minutes_;
    std::weak_ptr<widgets::Slider> slider_;
};

}  // namespace pacelink::plugins
