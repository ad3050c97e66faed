#include "engine/ports/CivilTime.h"

namespace pacelink::ports {

namespace {

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

std::int64_t daysFromCivil(int year, int month, int day) {
    // Shift the year to start in March so that the leap day is the last day of the year.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

LocalTime civilFromEpoch(std::int64_t epochSeconds, int offsetSeconds) {
    const std::int64_t shifted = epochSeconds + offsetSeconds;
    const std::int64_t days = floorDiv(shifted, 86400);
    const std::int64_t secs = shifted - days * 86400;
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    LocalTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(secs / 3600);
    t.minute = static_cast<int>(secs % 3600 / 60);
    t.second = static_cast<int>(secs % 60);
    t.weekday = static_cast<int>(floorDiv(days + 4, 7) * -7 + days + 4);  // 1970-01-01 was a Thursday
    return t;
}

std::int64_t epochFromCivil(const LocalTime& fields, int offsetSeconds) {
    const std::int64_t monthIndex = static_cast<std::int64_t>(fields.month) - 1;
    const std::int64_t year = fields.year + floorDiv(monthIndex, 12);
    const int month = static_cast<int>(monthIndex - floorDiv(monthIndex, 12) * 12) + 1;
    const std::int64_t days = daysFromCivil(static_cast<int>(year), month, 1) + fields.day - 1;
    return days * 86400 + static_cast<std::int64_t>(fields.hour) * 3600 + static_cast<std::int64_t>(fields.minute) * 60 +
           fields.second - offsetSeconds;
}

}  // namespace pacelink::ports
