#pragma once
// The charts of the workout detail dialog: one chart per quantity, stacked, each with its
// own value axis and unit, and a common time axis in minutes from the first sample, so
// that a reader can look down the stack at one moment of the workout.
//
// GUI thread only; the widget is owned by the given parent.

#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <vector>

namespace pacelink::desktop {

// One quantity of a workout over time.
struct WorkoutCurve {
    QString key;            // names the chart's series, such as "speed"
    QString title;          // the legend's text, such as "Speed"
    QString unit;           // the value axis's unit, such as "km/h"
    QList<QPointF> points;  // x: seconds from the first sample; y: the value
};

QWidget* makeWorkoutCharts(const std::vector<WorkoutCurve>& curves, QWidget* parent);

}  // namespace pacelink::desktop
