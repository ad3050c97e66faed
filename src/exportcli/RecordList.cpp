/*
 * Turns history rows into a table of plain text in two passes. The first makes the seven cells of
 * every line, heading included, and the second pads them to the widest cell of their column, which
 * is known only once all lines exist. The cells come from the history screen's own function,
 * except for the id, the start and the user, which are worked out here.
 */
#include "exportcli/RecordList.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "app/exporter/WorkoutExport.h"
#include "app/plugins/tools.h"
#include "app/scene/history.h"
#include "engine/ports/CivilTime.h"

namespace pacelink::exportcli {

namespace {

constexpr std::size_t kColumns = 7;
using Line = std::array<std::string, kColumns>;

// The local date and time of the workout's start, from its trace; a record without a
// readable trace has only the UTC time it was saved.
std::string startText(const plugins::HistoryRow& row) {
    // No place for a reason is passed, because a trace that cannot be read only changes which time
    // is shown.
    const auto workout = exporter::readWorkout(row, nullptr);
    if (!workout) return row.savetime + " UTC";
    const ports::LocalTime t = ports::civilFromEpoch(workout->startUtc, workout->utcOffsetSeconds);
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
    return text.data();
}

// An id that is not a number, or that has no nickname, is shown as stored. Otherwise the nickname
// comes first: id 3 with the nickname "Runner" gives "Runner (3)".
std::string userText(const plugins::HistoryRow& row, const std::map<std::int64_t, std::string>& nicknames) {
    const auto id = plugins::parseNumber(row.currentUserId);
    if (!id) return row.currentUserId;
    const auto found = nicknames.find(static_cast<std::int64_t>(*id));
    return found == nicknames.end() ? row.currentUserId : found->second + " (" + row.currentUserId + ")";
}

}  // namespace

std::string printable(std::string text) {
    for (char& c : text) {
        // Without the cast, a plain char that is signed would make the bytes of UTF-8 letters
        // negative, and they would turn into "?" too.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return text;
}

std::string recordList(const std::vector<plugins::HistoryRow>& rows,
                       const std::map<std::int64_t, std::string>& nicknames, const plugins::I18n& i18n) {
    std::vector<Line> lines;
    lines.push_back({"id", "date", "program", "device", "time", "distance", "user"});
    for (const plugins::HistoryRow& row : rows) {
        const auto cells = scene::historyCells(row, i18n);
        // Finds a cell by its column's key, so the order of the screen's columns may change
        // freely. The key has to be in kHistoryColumns: for another one the index would lie past
        // the last column.
        const auto cell = [&](std::string_view key) {
            const auto at = std::find(scene::kHistoryColumns.begin(), scene::kHistoryColumns.end(), key);
            return cells[static_cast<std::size_t>(at - scene::kHistoryColumns.begin())];
        };
        lines.push_back({std::to_string(row.id), startText(row), printable(cell("program")),
                         printable(cell("device")), cell("time"), printable(cell("distance")),
                         printable(userText(row, nicknames))});
    }
    std::array<std::size_t, kColumns> widths{};
    for (const Line& line : lines) {
        for (std::size_t i = 0; i < kColumns; ++i) widths[i] = std::max(widths[i], line[i].size());
    }
    std::string text;
    for (const Line& line : lines) {
        std::string out;
        for (std::size_t i = 0; i < kColumns; ++i) {
            out += line[i];
            // Two spaces part the columns: in a column 5 wide, "id" is followed by 5 - 2 + 2 = 5
            // spaces. The last column gets none, so lines do not end in blanks.
            if (i + 1 < kColumns) out.append(widths[i] - line[i].size() + 2, ' ');
        }
        text += out + "\n";
    }
    return text;
}

}  // namespace pacelink::exportcli
