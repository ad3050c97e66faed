#pragma once
// The clock of a program that runs by segments, as the preset and user-program screens
// run it: each second shows the time left and moves the progress line over the bars, and
// a new segment switches the targets; when the time is up the clock shows "00:00:00" with
// "E N D" and the workout is marked ended. Event thread only.

#include <functional>

#include "app/config.h"

namespace pacelink::plugins {

class PlayDelegate;
class ProgramBars;

// `segment` is the screen's current segment, moved on here; `switchTargets` runs once
// `segment` names the new one.
void tickProgramClock(int elapsed, int durationSeconds, int& segment, app::AppState& state,
                      PlayDelegate& play, ProgramBars& bars, const std::function<void()>& switchTargets);

}  // namespace pacelink::plugins
