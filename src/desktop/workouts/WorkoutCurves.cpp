/*
 * Turns a stored workout record into curves and summary texts ready for display. The exporter
 * parses the trace into samples in metric units; one pass over them fills four curves, converting
 * speed and distance with a single pair of units chosen for the whole record. Curves without
 * readings are dropped, and the totals follow from the exporter's own figures. If the trace cannot
 * be read, the result carries just an explanation.
 */
#include "desktop/workouts/WorkoutCurves.h"

#include <algorithm>

#include "app/config.h"
#include "app/exporter/WorkoutExport.h"
#include "app/plugins/tools.h"

namespace pacelink::desktop {

namespace {

constexpr double kMetresPerKm = 1000;
constexpr double kSecondsPerHour = 3600;

// The record's own units: what the user saw while training.
struct Units {
    // One divisor serves distance and speed alike, so the two cannot end up in different systems.
    double metresPerDistance;
    QString distance;
    QString speed;
};

Units unitsOf(const exporter::WorkoutExport& workout) {
    if (workout.imperialRecord) return {kMetresPerKm * app::kKmPerMile, "miles", "mph"};
    return {kMetresPerKm, "km", "km/h"};
}

// Metres per second become metres per hour and then distance units per hour: 10 m/s is 36000 m/h,
// and with 1000 metres per unit that gives 36 km/h.
double speedIn(const Units& units, double metresPerSecond) {
    return metresPerSecond * kSecondsPerHour / units.metresPerDistance;
}

QString numberText(double value, int decimals) {
    return QString::fromStdString(plugins::numberToText(plugins::roundToDecimals(value, decimals)));
}

// The curve starts without points; the sample loop adds them.
WorkoutCurve curve(const char* key, const char* title, const QString& unit) {
    return WorkoutCurve{key, title, unit, {}};
}

}  // namespace

WorkoutCurves workoutCurves(const plugins::HistoryRow& row) {
    WorkoutCurves drawn;
    std::string problem;
    const std::optional<exporter::WorkoutExport> workout = exporter::readWorkout(row, &problem);
    if (!workout) {
        // A record with no trace at all gets a plain statement, while one whose trace failed to
        // parse also shows the exporter's reason.
        drawn.problem = row.detail.empty() ? QString("This workout has no trace to draw.")
                                           : QString("The trace of this workout cannot be drawn: %1.")
                                                 .arg(QString::fromStdString(problem));
        return drawn;
    }
    // Skipped lines are recognised by how the exporter words its warnings, so this prefix must
    // stay in step with that text; other warnings are not counted.
    drawn.skippedLines = static_cast<int>(
        std::count_if(workout->warnings.begin(), workout->warnings.end(),
                      [](const std::string& warning) { return warning.starts_with("trace line"); }));

    const Units units = unitsOf(*workout);
    WorkoutCurve speed = curve("speed", "Speed", units.speed);
    WorkoutCurve heart = curve("heart", "Heart rate", "bpm");
    WorkoutCurve power = curve("power", "Power", "W");
    WorkoutCurve distance = curve("distance", "Distance", units.distance);
    // A missing reading adds no point, rather than a zero that would pull the line down. Distance
    // is collected for each sample, because only after the loop is it known whether power was
    // measured. A sample at 2500 m in a metric record becomes 2.5.
    for (const exporter::WorkoutSample& sample : workout->samples) {
        const double at = static_cast<double>(sample.elapsedSeconds);
        if (sample.speedMps) speed.points.append({at, speedIn(units, *sample.speedMps)});
        if (sample.heartRate) heart.points.append({at, static_cast<double>(*sample.heartRate)});
        if (sample.powerWatts) power.points.append({at, static_cast<double>(*sample.powerWatts)});
        distance.points.append({at, sample.distanceMeters / units.metresPerDistance});
    }
    // The order here is the order of the charts from top to bottom. Moving from the curve is fine
    // because neither is used again.
    for (WorkoutCurve* shown : {&speed, &heart}) {
        if (!shown->points.isEmpty()) drawn.curves.push_back(std::move(*shown));
    }
    // A machine without power readings still has its distance to show in the third place.
    drawn.curves.push_back(std::move(power.points.isEmpty() ? distance : power));

    // Each total is added only when the exporter has a value, so a missing sensor leaves out the
    // row instead of showing zero.
    if (workout->maxSpeedMps)
        drawn.totals.emplace_back("Top speed",
                                  numberText(speedIn(units, *workout->maxSpeedMps), 1) + " " + units.speed);
    if (workout->avgHeartRate)
        drawn.totals.emplace_back("Mean heart rate", QString::number(*workout->avgHeartRate) + " bpm");
    if (workout->maxHeartRate)
        drawn.totals.emplace_back("Peak heart rate", QString::number(*workout->maxHeartRate) + " bpm");
    if (workout->avgPowerWatts)
        drawn.totals.emplace_back("Mean power", QString::number(*workout->avgPowerWatts) + " W");
    if (workout->maxPowerWatts)
        drawn.totals.emplace_back("Peak power", QString::number(*workout->maxPowerWatts) + " W");
    return drawn;
}

}  // namespace pacelink::desktop
