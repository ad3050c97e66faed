#pragma once
// Conversions between epoch seconds and calendar fields in a fixed UTC offset, on the
// proleptic Gregorian calendar of the date library. Both the pinned test clock and the
// desktop clock use them, so that dates come out the same way everywhere. Years are those
// of the date library, -32767 to 32767.

#include <cstdint>

#include "engine/ports/Clock.h"

namespace pacelink::ports {

// Days since 1970-01-01 of a proleptic Gregorian date; a day beyond the month's last rolls
// over into the next month.
std::int64_t daysFromCivil(int year, int month, int day);
// The calendar fields of an epoch second shifted by `offsetSeconds`.
LocalTime civilFromEpoch(std::int64_t epochSeconds, int offsetSeconds);
// The epoch second of calendar fields that are `offsetSeconds` ahead of UTC; fields out of
// range (a 13th month, a 32nd day, a negative hour) roll over into the next unit.
std::int64_t epochFromCivil(const LocalTime& fields, int offsetSeconds);

}  // namespace pacelink::ports
