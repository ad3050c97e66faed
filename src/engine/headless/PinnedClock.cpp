/*
 * Turns scheduler milliseconds into wall seconds by adding the time elapsed since construction to
 * a fixed start, and leaves calendar conversion to the zone and to civilFromEpoch.
 */
#include "engine/headless/PinnedClock.h"

#include <cstdio>
#include <utility>

#include "engine/ports/CivilTime.h"

namespace pacelink::virtualports {

std::optional<ports::LocalTime> parseWallTime(const std::string& text) {
    ports::LocalTime t;
    char tail = 0;
    // The extra %c catches trailing text: "2024-01-02 03:04:05" fills six fields and passes, while
    // the same text with a Z after it fills seven and is refused.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second,
                    &tail) != 6) {
        return std::nullopt;
    }
    // Four-digit years only, as the form says; they also keep to the calendar's range.
    if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 ||
        t.minute > 59 || t.second > 59 || t.hour < 0 || t.minute < 0 || t.second < 0) {
        return std::nullopt;
    }
    return t;
}

PinnedClock::PinnedClock(const ports::Scheduler& scheduler, std::int64_t startEpochSeconds, ports::TimeZone zone)
    : scheduler_(scheduler), startEpoch_(startEpochSeconds), startMs_(scheduler.nowMs()), zone_(std::move(zone)) {}

// Counting from startMs_ lets the scheduler begin at any value. Part seconds are dropped: 2500 ms
// after a start of 1700000000 reads 1700000002.
std::int64_t PinnedClock::wallSeconds() const { return startEpoch_ + (scheduler_.nowMs() - startMs_) / 1000; }

ports::LocalTime PinnedClock::toLocal(std::int64_t epochSeconds) const { return zone_.toLocal(epochSeconds); }

ports::LocalTime PinnedClock::toUtc(std::int64_t epochSeconds) const { return ports::civilFromEpoch(epochSeconds, 0); }

std::int64_t PinnedClock::fromLocal(const ports::LocalTime& local) const { return zone_.fromLocal(local); }

}  // namespace pacelink::virtualports
