#pragma once
// A history record written out as a FIT or TCX file for other training services. The
// bytes come from the portable exporter; this side only names the file and puts it on
// disk, atomically: the file appears whole under its name or not at all, and a file that
// was there before stays untouched when the export fails.
//
// GUI thread only.

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "app/plugins/database.h"

namespace pacelink::desktop {

enum class WorkoutFormat { Fit, Tcx };

QString workoutFormatName(WorkoutFormat format);    // "FIT", "TCX"
QString workoutFormatSuffix(WorkoutFormat format);  // "fit", "tcx"

// A file name that tells the record apart from the others: its id and its UTC save time.
std::string workoutFileName(const plugins::HistoryRow& row, WorkoutFormat format);

// Writes the record in the format to `path`; the problem's text when it could not.
using WorkoutWriter = std::function<std::optional<std::string>(const plugins::HistoryRow& row,
                                                               WorkoutFormat format, const QString& path)>;

// The writer of the app: the portable exporter's bytes, saved atomically.
std::optional<std::string> writeWorkoutFile(const plugins::HistoryRow& row, WorkoutFormat format,
                                            const QString& path);

}  // namespace pacelink::desktop
