#pragma once
// Wall-clock and local time. The monotonic time of the event loop is the Scheduler's;
// this port answers "what date and hour is it", for trace dates, suspend and resume and
// history ranges. Tests pin both the clock and the time zone.

#include <cstdint>

namespace pacelink::ports {

struct LocalTime {
    int year = 1970;
    int month = 1;   // 1 to 12
    int day = 1;     // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4;  // 0 Sunday to 6 Saturday
};

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the Unix epoch, UTC.
    virtual std::int64_t wallSeconds() const = 0;
    // The local calendar time of an epoch second in the clock's time zone.
    virtual LocalTime toLocal(std::int64_t epochSeconds) const = 0;
    // The UTC calendar time of an epoch second.
    virtual LocalTime toUtc(std::int64_t epochSeconds) const = 0;
    // The epoch second of a local calendar time; fields out of range are normalised.
    virtual std::int64_t fromLocal(const LocalTime& local) const = 0;

    LocalTime localNow() const { return toLocal(wallSeconds()); }
};

}  // namespace pacelink::ports
