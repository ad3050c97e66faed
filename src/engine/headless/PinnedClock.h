#pragma once
// A wall clock pinned to a chosen start and moved only by virtual time: its seconds are
// the start plus the scheduler's elapsed time. The time zone is a fixed offset, named
// either as an offset ("UTC", "UTC+8", "+05:30") or as one of a few zones without summer
// time ("Asia/Shanghai", "Asia/Tokyo"...).

#include <cstdint>
#include <optional>
#include <string>

#include "engine/ports/Clock.h"
#include "engine/ports/Scheduler.h"

namespace pacelink::headless {

// The offset of a zone name in seconds east of UTC, or nothing for an unknown name.
std::optional<int> zoneOffsetSeconds(const std::string& zone);
// Parses "YYYY-MM-DD HH:MM:SS" into calendar fields.
std::optional<ports::LocalTime> parseWallTime(const std::string& text);

class PinnedClock : public ports::Clock {
public:
    PinnedClock(const ports::Scheduler& scheduler, std::int64_t startEpochSeconds, int offsetSeconds);

    std::int64_t wallSeconds() const override;
    ports::LocalTime toLocal(std::int64_t epochSeconds) const override;
    ports::LocalTime toUtc(std::int64_t epochSeconds) const override;
    std::int64_t fromLocal(const ports::LocalTime& local) const override;

private:
    const ports::Scheduler& scheduler_;
    std::int64_t startEpoch_;
    std::int64_t startMs_;
    int offset_;
};

}  // namespace pacelink::headless
