#include "engine/headless/PinnedClock.h"

#include <array>
#include <cstdio>
#include <utility>

#include "engine/ports/CivilTime.h"

namespace pacelink::headless {

namespace {

constexpr std::array<std::pair<const char*, int>, 10> kFixedZones{{
    {"UTC", 0},
    {"Etc/UTC", 0},
    {"GMT", 0},
    {"Asia/Shanghai", 8 * 3600},
    {"Asia/Taipei", 8 * 3600},
    {"Asia/Hong_Kong", 8 * 3600},
    {"Asia/Tokyo", 9 * 3600},
    {"Asia/Seoul", 9 * 3600},
    {"Asia/Kolkata", 5 * 3600 + 1800},
    {"America/Sao_Paulo", -3 * 3600},
}};

// Reads "+8", "-05:30", "+0530" after an optional "UTC" or "GMT".
std::optional<int> parseOffset(const std::string& text) {
    if (text.empty() || (text[0] != '+' && text[0] != '-')) return std::nullopt;
    int hours = 0, minutes = 0;
    const std::string digits = text.substr(1);
    if (std::sscanf(digits.c_str(), "%d:%d", &hours, &minutes) < 1) return std::nullopt;
    if (digits.find(':') == std::string::npos && digits.size() == 4) {
        minutes = hours % 100;
        hours /= 100;
    }
    if (hours > 14 || minutes > 59 || hours < 0 || minutes < 0) return std::nullopt;
    const int seconds = hours * 3600 + minutes * 60;
    return text[0] == '-' ? -seconds : seconds;
}

}  // namespace

std::optional<int> zoneOffsetSeconds(const std::string& zone) {
    for (const auto& [name, offset] : kFixedZones) {
        if (zone == name) return offset;
    }
    for (const char* prefix : {"UTC", "GMT"}) {
        if (zone.rfind(prefix, 0) == 0) return parseOffset(zone.substr(3));
    }
    return parseOffset(zone);
}

std::optional<ports::LocalTime> parseWallTime(const std::string& text) {
    ports::LocalTime t;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second,
                    &tail) != 6) {
        return std::nullopt;
    }
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 59 ||
        t.hour < 0 || t.minute < 0 || t.second < 0) {
        return std::nullopt;
    }
    return t;
}

PinnedClock::PinnedClock(const ports::Scheduler& scheduler, std::int64_t startEpochSeconds, int offsetSeconds)
    : scheduler_(scheduler), startEpoch_(startEpochSeconds), startMs_(scheduler.nowMs()), offset_(offsetSeconds) {}

std::int64_t PinnedClock::wallSeconds() const { return startEpoch_ + (scheduler_.nowMs() - startMs_) / 1000; }

ports::LocalTime PinnedClock::toLocal(std::int64_t epochSeconds) const {
    return ports::civilFromEpoch(epochSeconds, offset_);
}

ports::LocalTime PinnedClock::toUtc(std::int64_t epochSeconds) const { return ports::civilFromEpoch(epochSeconds, 0); }

std::int64_t PinnedClock::fromLocal(const ports::LocalTime& local) const {
    return ports::epochFromCivil(local, offset_);
}

}  // namespace pacelink::headless
