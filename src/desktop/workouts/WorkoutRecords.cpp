/*
 * Fetches history rows for a span of local days and turns each into display texts. The clock
 * serves both directions: it helps to turn the two moments into the range that the query takes,
 * and it turns a stored save time back into local time for the first column.
 */
#include "desktop/workouts/WorkoutRecords.h"

#include <cstdio>

#include "app/exporter/WorkoutExport.h"
#include "engine/ports/CivilTime.h"

namespace pacelink::desktop {

std::vector<plugins::HistoryRow> currentUserWorkouts(plugins::Database& database, const ports::Clock& clock,
                                                     std::int64_t first, std::int64_t second,
                                                     std::int64_t fallbackUserId) {
    const scene::HistoryRange range = scene::historyRange(clock, first, second);
    const std::optional<plugins::UserRow> user = database.getCurrentUser();
    return database.historyInRange(user ? user->id : fallbackUserId, range.from, range.to);
}

std::string savedLocalText(const std::string& savetime, const ports::Clock& clock) {
    const std::optional<std::int64_t> saved = exporter::savetimeSeconds(savetime);
    // Unparsable text passes through unchanged, so the row still shows something in its time
    // column.
    if (!saved) return savetime;
    const ports::LocalTime local = clock.toLocal(*saved);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local.year, local.month, local.day,
                  local.hour, local.minute);
    return text;
}

std::array<std::string, kWorkoutColumns> workoutCells(const plugins::HistoryRow& row,
                                                      const plugins::I18n& i18n, const ports::Clock& clock) {
    std::array<std::string, kWorkoutColumns> cells;
    cells[0] = savedLocalText(row.savetime, clock);
    const auto shown = scene::historyCells(row, i18n);
    // The save time holds index 0, so history cell i lands at i + 1; `shown` may hold at most
    // kWorkoutColumns - 1 texts.
    for (std::size_t i = 0; i < shown.size(); ++i) cells[i + 1] = shown[i];
    return cells;
}

}  // namespace pacelink::desktop
