#pragma once
// The wall clock of the system and a time zone. By default the zone is the one the system
// is set to (the TZ variable, else the system's setting), with the rules of the system's
// tz database, so summer time follows them; a test can name a zone instead. Stateless
// apart from the zone; safe to call from the event thread.

#include <utility>

#include "engine/ports/Clock.h"
#include "engine/ports/TimeZone.h"

namespace pacelink::desktop {

// The zone the system is set to, as Qt reads it, looked up in the tz database.
ports::TimeZone systemTimeZone();

class QtClock : public ports::Clock {
public:
    QtClock() : QtClock(systemTimeZone()) {}
    explicit QtClock(ports::TimeZone zone) : zone_(std::move(zone)) {}

    const ports::TimeZone& zone() const { return zone_; }

    std::int64_t wallSeconds() const override;
    ports::LocalTime toLocal(std::int64_t epochSeconds) const override;
    ports::LocalTime toUtc(std::int64_t epochSeconds) const override;
    std::int64_t fromLocal(const ports::LocalTime& local) const override;

private:
    ports::TimeZone zone_;
};

}  // namespace pacelink::desktop
