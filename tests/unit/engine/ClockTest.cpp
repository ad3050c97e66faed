// Calendar conversions, time zones by offset and from the tz database, and the pinned clock
// that moves with virtual time.

#include <gtest/gtest.h>

#include "engine/headless/PinnedClock.h"
#include "engine/headless/VirtualScheduler.h"
#include "engine/ports/CivilTime.h"
#include "engine/ports/TimeZone.h"

namespace pacelink::ports {
namespace {

std::string show(const LocalTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d wd%d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.weekday);
    return text;
}

TEST(ClockTest, EpochSecondsBecomeCalendarFieldsAndBack) {
    struct Case {
        std::int64_t epoch;
        int offset;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {0, 0, "1970-01-01 00:00:00 wd4"},
        {-1, 0, "1969-12-31 23:59:59 wd3"},
        {951782400, 0, "2000-02-29 00:00:00 wd2"},                 // a leap day of a year divisible by 400
        {4107542400, 0, "2100-03-01 00:00:00 wd1"},                // 2100 has no leap day
        {1709220600, 8 * 3600, "2024-02-29 23:30:00 wd4"},         // ahead of UTC, still the leap day
        {1704052800, 8 * 3600, "2024-01-01 04:00:00 wd1"},         // the offset crosses a year
        {1704070800, -3 * 3600, "2023-12-31 22:00:00 wd0"},        // behind UTC
        {1456727400, 5 * 3600 + 1800, "2016-02-29 12:00:00 wd1"},  // a half-hour offset
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const LocalTime fields = civilFromEpoch(c.epoch, c.offset);
        EXPECT_EQ(show(fields), c.expected);
        EXPECT_EQ(epochFromCivil(fields, c.offset), c.epoch);
    }
}

TEST(ClockTest, FieldsOutOfRangeRollOver) {
    struct Case {
        LocalTime fields;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {{2023, 13, 1, 0, 0, 0}, "2024-01-01 00:00:00 wd1"},
        {{2024, 1, 32, 0, 0, 0}, "2024-02-01 00:00:00 wd4"},
        {{2024, 2, 30, 0, 0, 0}, "2024-03-01 00:00:00 wd5"},
        {{2024, 3, 1, -1, 0, 0}, "2024-02-29 23:00:00 wd4"},
        {{2024, 0, 1, 0, 0, 0}, "2023-12-01 00:00:00 wd5"},
        {{2024, 1, 1, 0, 0, 86400}, "2024-01-02 00:00:00 wd2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(show(civilFromEpoch(epochFromCivil(c.fields, 0), 0)), c.expected);
    }
}

TEST(ClockTest, ZoneNamesGiveTheirOffsets) {
    struct Case {
        const char* zone;
        std::optional<int> offset;  // at 2024-01-15 12:00 UTC
    };
    const std::vector<Case> cases = {
        {"UTC", 0},
        {"GMT", 0},
        {"UTC+8", 8 * 3600},
        {"GMT-3", -3 * 3600},
        {"+05:30", 5 * 3600 + 1800},
        {"-0330", -12600},
        {"UTC+14", 14 * 3600},
        {"Asia/Tokyo", 9 * 3600},
        {"Asia/Shanghai", 8 * 3600},
        {"America/New_York", -5 * 3600},
        {"Etc/GMT+8", -8 * 3600},  // the database's names keep their own, reversed, sign
        {"UTC+15", std::nullopt},
        {"UTC+8x", std::nullopt},
        {"UTC+05:3", std::nullopt},
        {"+", std::nullopt},
        {"Mars/Olympus", std::nullopt},
        {"../../etc/passwd", std::nullopt},
        {"", std::nullopt},
    };
    const std::int64_t january = 1705320000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        const auto zone = TimeZone::named(c.zone);
        ASSERT_EQ(zone.has_value(), c.offset.has_value());
        if (zone) {
            EXPECT_EQ(zone->offsetAt(january), *c.offset);
        }
    }
}

// The night of 2024-03-31 Berlin goes from 02:00 winter time to 03:00 summer time, and
// the night of 2024-10-27 from 03:00 summer time back to 02:00.
TEST(ClockTest, AZoneOfTheDatabaseFollowsItsSummerTime) {
    const auto berlin = TimeZone::named("Europe/Berlin");
    ASSERT_TRUE(berlin.has_value()) << "the system has no tz database";
    struct Case {
        const char* name;
        std::int64_t epoch;
        const char* local;
    };
    const std::vector<Case> cases = {
        {"winter", 1704067200, "2024-01-01 01:00:00 wd1"},
        {"the last second of winter time", 1711846799, "2024-03-31 01:59:59 wd0"},
        {"the first second of summer time", 1711846800, "2024-03-31 03:00:00 wd0"},
        {"summer", 1719792000, "2024-07-01 02:00:00 wd1"},
        {"the first 02:30 of the night the clocks go back", 1729989000, "2024-10-27 02:30:00 wd0"},
        {"the second 02:30", 1729992600, "2024-10-27 02:30:00 wd0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(berlin->toLocal(c.epoch)), c.local);
    }
    // A local time back to an instant: the first of a repeated time, and a skipped time
    // read with the winter offset, as a clock that has not been put forward would.
    EXPECT_EQ(berlin->fromLocal({2024, 10, 27, 2, 30, 0}), 1729989000);
    EXPECT_EQ(show(berlin->toLocal(berlin->fromLocal({2024, 3, 31, 2, 30, 0}))), "2024-03-31 03:30:00 wd0");
    EXPECT_EQ(berlin->fromLocal({2024, 7, 1, 2, 0, 0}), 1719792000);
    EXPECT_EQ(berlin->fromLocal({2024, 6, 31, 2, 0, 0}), 1719792000);  // the 31st of June is the 1st of July
}

TEST(ClockTest, WallTimeTextIsParsedStrictly) {
    const auto parsed = virtualports::parseWallTime("2024-02-29 07:05:09");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(show(*parsed).substr(0, 19), "2024-02-29 07:05:09");
    for (const char* bad :
         {"2024-13-01 00:00:00", "2024-02-29", "yesterday", "2024-02-29 24:00:00", "2024-02-29 07:05:09x",
          "99999-01-01 00:00:00"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(virtualports::parseWallTime(bad).has_value());
    }
}

TEST(ClockTest, PinnedClockMovesOnlyWithVirtualTime) {
    virtualports::VirtualScheduler scheduler(nullptr, 5000);
    const LocalTime start{2024, 2, 29, 23, 59, 58};
    const TimeZone shanghai = *TimeZone::named("Asia/Shanghai");
    virtualports::PinnedClock clock(scheduler, shanghai.fromLocal(start), shanghai);

    EXPECT_EQ(show(clock.localNow()), "2024-02-29 23:59:58 wd4");
    scheduler.advance(1999);
    EXPECT_EQ(show(clock.localNow()), "2024-02-29 23:59:59 wd4");
    scheduler.advance(1);
    EXPECT_EQ(show(clock.localNow()), "2024-03-01 00:00:00 wd5");
    EXPECT_EQ(show(clock.toUtc(clock.wallSeconds())), "2024-02-29 16:00:00 wd4");
    EXPECT_EQ(clock.fromLocal(clock.localNow()), clock.wallSeconds());
}

}  // namespace
}  // namespace pacelink::ports
