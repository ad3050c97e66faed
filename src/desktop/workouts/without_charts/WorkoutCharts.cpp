// The charts of a build without Qt Charts: the detail dialog keeps its totals and says,
// where the charts would be, why there are none.

#include <QLabel>

#include "desktop/workouts/WorkoutCharts.h"

namespace pacelink::desktop {

QWidget* makeWorkoutCharts(const std::vector<WorkoutCurve>&, QWidget* parent) {
    auto* note =
        new QLabel("This build of Pacelink draws no charts: it was built without Qt Charts.", parent);
    note->setObjectName("workoutCharts");
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    return note;
}

}  // namespace pacelink::desktop
