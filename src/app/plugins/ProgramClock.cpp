/*
 * Advances a segmented program by one tick: while time is left it updates the segment, the clock
 * and the progress line, and once none is left it sets the end state.
 */
#include "app/plugins/ProgramClock.h"

#include "app/plugins/PlayDelegate.h"
#include "app/plugins/ProgramBars.h"
#include "app/plugins/ProgramSegments.h"

namespace pacelink::plugins {

void tickProgramClock(int elapsed, int durationSeconds, int& segment, app::AppState& state,
                      PlayDelegate& play, ProgramBars& bars, const std::function<void()>& switchTargets) {
    const int remaining = durationSeconds - elapsed;
    if (remaining > 0) {
        const int now = segmentAt(elapsed, durationSeconds);
        // In a 900 second program the change from segment 1 to 2 comes at second 45; ticks within
        // a segment leave the targets alone.
        if (now != segment) {
            segment = now;
            switchTargets();
        }
        play.showTime(clockText(remaining));
        bars.placeLine(static_cast<double>(elapsed) / durationSeconds);
        return;
    }
    state.isEnd = true;
    play.showTime("00:00:00");
    play.showEndText();
    bars.placeLine(1);
}

}  // namespace pacelink::plugins
