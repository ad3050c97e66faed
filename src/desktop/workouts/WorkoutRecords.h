#pragma once
// The records that the desktop's workout dialogs list: the current user's history rows
// between two days, newest first, with the texts that the history screen shows for each
// and the local date and time at which each was saved. It reads the store through the
// same search as the history screen, so the two never disagree on which rows belong to
// a user or a range.
//
// Event thread only (the store's thread); nothing here keeps a row beyond the call.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/plugins/database.h"
#include "app/plugins/i18n.h"
#include "app/scene/history.h"
#include "engine/ports/Clock.h"

namespace pacelink::desktop {

// The current user's records saved from the local day of the earlier moment through the
// day of the later one, highest id first. `fallbackUserId` is asked only when the store
// cannot name the current user (a store that could not be read).
std::vector<plugins::HistoryRow> currentUserWorkouts(plugins::Database& database, const ports::Clock& clock,
                                                     std::int64_t first, std::int64_t second,
                                                     std::int64_t fallbackUserId);

// A record's `savetime` (UTC) as local "YYYY-MM-DD HH:MM"; a text that is no SQLite
// date-time is given back as stored.
std::string savedLocalText(const std::string& savetime, const ports::Clock& clock);

// The texts of one listed record: the local save time, then the history screen's cells
// in the order of scene::kHistoryColumns.
inline constexpr std::size_t kWorkoutColumns = scene::kHistoryColumns.size() + 1;
std::array<std::string, kWorkoutColumns> workoutCells(const plugins::HistoryRow& row,
                                                      const plugins::I18n& i18n, const ports::Clock& clock);

}  // namespace pacelink::desktop
