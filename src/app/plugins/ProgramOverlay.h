#pragma once
// What the program screens add to the shared workout screen's pause overlay and to its
// end: the overlay's actions moved down to 70 % of the height, the chosen duration in
// minutes between its captions, the duration control `SLIDER_TIME` (10 to 99 minutes),
// and the "E N D" text that a program shows when its time is used up.
//
// The texts live in the overlay's layer and the slider in the toolkit; this object keeps
// weak handles only, so it does nothing once the screen is gone. The owning screen
// destroys the slider by name in its destroy phase.

#include <functional>
#include <memory>
#include <string>

#include "app/plugins/PlayDelegate.h"
#include "app/plugins/i18n.h"
#include "engine/widgets/Toolkit.h"

namespace pacelink::plugins {

class ProgramOverlay {
public:
    static constexpr const char* kTimeSlider = "SLIDER_TIME";
    static constexpr int kShortestMinutes = 10;
    static constexpr int kLongestMinutes = 99;

    ProgramOverlay(widgets::Toolkit& toolkit, const I18n& i18n) : toolkit_(toolkit), i18n_(i18n) {}

    // Arranges the overlay of the workout screen that `play` has just built. `onMinutes`
    // runs with each value the duration control reports.
    void arrange(const PlayDelegate& play, int minutes, std::function<void(double)> onMinutes);
    // Shows `minutes` between the captions.
    void showMinutes(int minutes);
    // Sets the duration control back to `minutes` without running its action.
    void moveControl(int minutes);
    // The large red "E N D" in the middle of `root`, on top of everything.
    void showEnd(display::Group& root) const;

private:
    widgets::Toolkit& toolkit_;
    const I18n& i18n_;
    std::weak_ptr<display::Text> minutes_;
};

}  // namespace pacelink::plugins
