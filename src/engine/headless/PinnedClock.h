#pragma once
// A wall clock pinned to a chosen start and moved only by virtual time: its seconds are
// the start plus the scheduler's elapsed time. Local times follow the given zone, summer
// time included when the zone has it.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/ports/Clock.h"
#include "engine/ports/Scheduler.h"
#include "engine/ports/TimeZone.h"

namespace pacelink::virtualports {

// Parses "YYYY-MM-DD HH:MM:SS" into calendar fields.
std::optional<ports::LocalTime> parseWallTime(const std::string& text);

class PinnedClock : public ports::Clock {
public:
    PinnedClock(const ports::Scheduler& scheduler, std::int64_t startEpochSeconds, ports::TimeZone zone);

    std::int64_t wallSeconds() const override;
    ports::LocalTime toLocal(std::int64_t epochSeconds) const override;
    ports::LocalTime toUtc(std::int64_t epochSeconds) const override;
    std::int64_t fromLocal(const ports::LocalTime& local) const override;

private:
    const ports::Scheduler& scheduler_;
    std::int64_t startEpoch_;
    std::int64_t startMs_;
    ports::TimeZone zone_;
};

}  // namespace pacelink::virtualports
