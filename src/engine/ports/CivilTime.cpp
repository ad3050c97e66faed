/*
 * Turns calendar fields into epoch seconds and back by way of whole day counts. civilFromEpoch
 * adds the offset before splitting and epochFromCivil subtracts it last, so both need the same
 * offset for a round trip. The weekday is filled on the way out and ignored on the way in.
 */
#include "engine/ports/CivilTime.h"

#include <chrono>
#include <date/date.h>

namespace pacelink::ports {

namespace {

// The first day of a month counted from January of `year`, so that month 13 is the next
// January and month 0 the December before.
date::sys_days firstOfMonth(int year, int month) {
    const date::year_month january = date::year{year} / date::January;
    return date::sys_days{(january + date::months{month - 1}) / 1};
}

}  // namespace

std::int64_t daysFromCivil(int year, int month, int day) {
    // The day is added as a plain count, which makes the rollover: 30 February 2023 is 1 February
    // plus 29 days, 2 March.
    return (firstOfMonth(year, month) + date::days{day - 1}).time_since_epoch().count();
}

LocalTime civilFromEpoch(std::int64_t epochSeconds, int offsetSeconds) {
    const date::sys_seconds shifted{std::chrono::seconds{epochSeconds + offsetSeconds}};
    // Rounding down keeps the time of day from going negative before 1970: second -1 at offset 0
    // gives 1969-12-31, 23:59:59.
    const date::sys_days day = date::floor<date::days>(shifted);
    const date::year_month_day calendar{day};
    const date::hh_mm_ss<std::chrono::seconds> clock{shifted - day};
    LocalTime t;
    t.year = static_cast<int>(calendar.year());
    t.month = static_cast<int>(static_cast<unsigned>(calendar.month()));
    t.day = static_cast<int>(static_cast<unsigned>(calendar.day()));
    t.hour = static_cast<int>(clock.hours().count());
    t.minute = static_cast<int>(clock.minutes().count());
    t.second = static_cast<int>(clock.seconds().count());
    t.weekday = static_cast<int>(date::weekday{day}.c_encoding());
    return t;
}

std::int64_t epochFromCivil(const LocalTime& fields, int offsetSeconds) {
    const std::int64_t days = daysFromCivil(fields.year, fields.month, fields.day);
    return days * 86400 + static_cast<std::int64_t>(fields.hour) * 3600 + static_cast<std::int64_t>(fields.minute) * 60 +
           fields.second - offsetSeconds;
}

}  // namespace pacelink::ports
