/*
 * Converts between epoch seconds and local time for a zone given by name, by offset or by the
 * system setting. A zone without `rules_` uses its stored `offset_`; otherwise the tz database is
 * asked for the offset at the time in question and `offset_` stays 0. Both directions work out
 * which offset applies and leave the calendar fields to civilFromEpoch and epochFromCivil.
 */
#include "engine/ports/TimeZone.h"

#include <chrono>
#include <cstdio>
#include <date/tz.h>
#include <stdexcept>

#include "engine/ports/CivilTime.h"

namespace pacelink::ports {

namespace {

constexpr int kLargestOffsetHours = 14;

// One or two digits of hours, or exactly two of minutes.
std::optional<int> parseField(const std::string& digits, std::size_t shortest, std::size_t longest) {
    if (digits.size() < shortest || digits.size() > longest) return std::nullopt;
    // Rejects a second sign, as in "+-8", which std::stoi would accept.
    if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoi(digits);
}

// Reads "+8", "-05:30", "+0530": a sign, then hours, optionally minutes.
std::optional<int> parseOffset(const std::string& text) {
    const std::string digits = text.substr(1);
    const std::size_t colon = digits.find(':');
    // Without a colon, the last two digits are minutes only when there are more than two: "8" is 8
    // hours, "530" is 5:30 and "0530" is 05:30.
    const std::size_t hoursLength =
        colon != std::string::npos ? colon : (digits.size() > 2 ? digits.size() - 2 : digits.size());
    const std::size_t minutesAt = colon != std::string::npos ? colon + 1 : hoursLength;
    const auto hours = parseField(digits.substr(0, hoursLength), 1, 2);
    // A colon with nothing after it, as in "+8:", still goes to parseField and fails there.
    const auto minutes = minutesAt < digits.size() || colon != std::string::npos
                             ? parseField(digits.substr(minutesAt), 2, 2)
                             : std::optional<int>(0);
    if (!hours || !minutes || *hours > kLargestOffsetHours || *minutes > 59) return std::nullopt;
    const int seconds = *hours * 3600 + *minutes * 60;
    return text[0] == '-' ? -seconds : seconds;
}

std::string offsetName(int seconds) {
    // Splitting the magnitude keeps the minus out of the digits: -12600 gives 3 and 30, so
    // "UTC-03:30".
    const int magnitude = seconds < 0 ? -seconds : seconds;
    char text[16];
    std::snprintf(text, sizeof text, "UTC%c%02d:%02d", seconds < 0 ? '-' : '+', magnitude / 3600,
                  magnitude % 3600 / 60);
    return text;
}

const date::time_zone* findZone(const std::string& name) {
    try {
        return date::locate_zone(name);
    } catch (const std::runtime_error&) {
        // The database does not know the name, or the system has no database at all.
        return nullptr;
    }
}

}  // namespace

TimeZone TimeZone::fixedOffset(int secondsEastOfUtc) {
    return TimeZone(secondsEastOfUtc == 0 ? "UTC" : offsetName(secondsEastOfUtc), secondsEastOfUtc, nullptr);
}

std::optional<TimeZone> TimeZone::named(const std::string& name) {
    if (name == "UTC" || name == "GMT") return utc();
    // The empty prefix comes last and lets a bare "+05:30" through; "Europe/Berlin" fails the sign
    // test and goes on to the database.
    for (const char* prefix : {"UTC", "GMT", ""}) {
        const std::string start(prefix);
        if (name.rfind(start, 0) != 0) continue;
        const std::string rest = name.substr(start.size());
        if (rest.empty() || (rest[0] != '+' && rest[0] != '-')) continue;
        const auto offset = parseOffset(rest);
        // Text shaped like an offset is decided here: "UTC+99" yields nothing and is not looked up
        // as a zone name.
        if (!offset) return std::nullopt;
        return TimeZone(name, *offset, nullptr);
    }
    if (name.empty()) return std::nullopt;
    const date::time_zone* rules = findZone(name);
    if (rules == nullptr) return std::nullopt;
    return TimeZone(name, 0, rules);
}

TimeZone TimeZone::system() {
    try {
        const date::time_zone* rules = date::current_zone();
        return TimeZone(std::string(rules->name()), 0, rules);
    } catch (const std::runtime_error&) {
        return utc();
    }
}

int TimeZone::offsetAt(std::int64_t epochSeconds) const {
    if (rules_ == nullptr) return offset_;
    const date::sys_seconds instant{std::chrono::seconds{epochSeconds}};
    return static_cast<int>(rules_->get_info(instant).offset.count());
}

LocalTime TimeZone::toLocal(std::int64_t epochSeconds) const {
    return civilFromEpoch(epochSeconds, offsetAt(epochSeconds));
}

std::int64_t TimeZone::fromLocal(const LocalTime& local) const {
    // The wall time is read as if it were UTC, then the offset comes off: 08:00 in UTC+8 becomes
    // 00:00 UTC.
    const std::int64_t asIfUtc = epochFromCivil(local, 0);
    if (rules_ == nullptr) return asIfUtc - offset_;
    // The first of the two offsets around a change is the one in force before it, which
    // gives both the earlier of a repeated hour and the reading of a skipped one.
    const date::local_seconds wall{std::chrono::seconds{asIfUtc}};
    return asIfUtc - rules_->get_info(wall).first.offset.count();
}

}  // namespace pacelink::ports
