#pragma once
// A time zone: either a fixed offset from UTC ("UTC", "UTC+8", "+05:30") or a zone of the
// system's tz database ("Europe/Berlin"), whose rules give the offset of every instant,
// summer time included. A value type, cheap to copy; the database's zones live as long as
// the program. The database is read once, on the first lookup; after that every call is
// safe from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/ports/Clock.h"

namespace date {
class time_zone;
}

namespace pacelink::ports {

class TimeZone {
public:
    static TimeZone utc() { return fixedOffset(0); }
    // A zone that is always `secondsEastOfUtc` ahead of UTC.
    static TimeZone fixedOffset(int secondsEastOfUtc);
    // The zone of a name: "UTC" or "GMT", an offset after an optional "UTC" or "GMT" (the
    // sign says east or west: "UTC+8", "GMT-3", "+05:30", "-0330", at most 14 hours), or
    // an IANA zone name of the system's tz database. Nothing for any other text, so that
    // an option check can report the name.
    static std::optional<TimeZone> named(const std::string& name);
    // The zone the system is set to, or UTC when the system names none the database has.
    static TimeZone system();

    // The name the zone was made from; a fixed offset made from a number is "UTC+08:00".
    const std::string& name() const { return name_; }
    // Seconds east of UTC at that instant.
    int offsetAt(std::int64_t epochSeconds) const;
    LocalTime toLocal(std::int64_t epochSeconds) const;
    // The epoch second of a local time; fields out of range are normalised first. A time
    // that the clocks skip when they go forward is read with the offset before the change
    // (02:30 on the night Berlin skips to 03:00 is 03:30 summer time); a time that comes
    // twice when they go back is its first occurrence.
    std::int64_t fromLocal(const LocalTime& local) const;

private:
    TimeZone(std::string name, int offset, const date::time_zone* rules)
        : name_(std::move(name)), offset_(offset), rules_(rules) {}

    std::string name_;
    int offset_ = 0;
    const date::time_zone* rules_ = nullptr;  // none: the fixed offset
};

}  // namespace pacelink::ports
