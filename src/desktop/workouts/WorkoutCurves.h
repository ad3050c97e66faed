#pragma once
// What the detail dialog draws of a record's trace: speed (on a machine that shows one),
// heart rate, and power on a machine that measures it or else the distance covered, each
// over the seconds since the workout's start, in the record's own units (km/h and km, or
// mph and miles). The trace is read by the portable exporter, so that the dialog and the
// exported files agree on every sample; the totals that only the trace gives (the
// highest speed, the heart rate's mean and peak, the power's) come from it too.
//
// Plain values; GUI thread only because the curves are Qt values.

#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "app/plugins/database.h"
#include "desktop/workouts/WorkoutCharts.h"

namespace pacelink::desktop {

struct WorkoutCurves {
    std::vector<WorkoutCurve> curves;                 // empty when there is nothing to draw
    std::vector<std::pair<QString, QString>> totals;  // label and value, in display order
    QString problem;                                  // why there is nothing to draw; empty when there is
    int skippedLines = 0;                             // lines of the trace that could not be read
};

WorkoutCurves workoutCurves(const plugins::HistoryRow& row);

}  // namespace pacelink::desktop
