/*
 * Exports one history row in two stages: the exporter first parses the row and encodes it fully in
 * memory, and only then is the target file opened. A row that cannot be parsed therefore never
 * touches the disk. Failures at either stage come back as text, and an empty optional means
 * success.
 */
#include "desktop/workouts/WorkoutFile.h"

#include <QSaveFile>
#include <cctype>

#include "app/exporter/WorkoutExport.h"

namespace pacelink::desktop {

QString workoutFormatName(WorkoutFormat format) {
    return format == WorkoutFormat::Fit ? "FIT" : "TCX";
}

QString workoutFormatSuffix(WorkoutFormat format) {
    return format == WorkoutFormat::Fit ? "fit" : "tcx";
}

std::string workoutFileName(const plugins::HistoryRow& row, WorkoutFormat format) {
    // Only the digits of the save time go into the name, so that no stored text can put a
    // separator or a dot into it.
    std::string stamp;
    for (const char c : row.savetime) {
        if (std::isdigit(static_cast<unsigned char>(c))) stamp += c;
    }
    // With id 7, a save time of "2024-05-01 10:20:30" gives "workout-7-20240501102030.fit"; one
    // without digits gives "workout-7.fit", with no dangling dash.
    std::string name = "workout-" + std::to_string(row.id);
    if (!stamp.empty()) name += "-" + stamp;
    return name + "." + workoutFormatSuffix(format).toStdString();
}

std::optional<std::string> writeWorkoutFile(const plugins::HistoryRow& row, WorkoutFormat format,
                                            const QString& path) {
    std::string problem;
    const std::optional<exporter::WorkoutExport> workout = exporter::readWorkout(row, &problem);
    if (!workout) return "the record cannot be exported: " + problem;
    const std::string bytes =
        format == WorkoutFormat::Fit ? exporter::fitBytes(*workout) : exporter::tcxText(*workout);
    // QSaveFile writes to a temporary file until commit(), so each early return below discards the
    // partial data and leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString().toStdString();
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        return file.errorString().toStdString();
    }
    if (!file.commit()) return file.errorString().toStdString();
    return std::nullopt;
}

}  // namespace pacelink::desktop
