// Calendar conversions in a fixed offset, and the pinned clock that moves with virtual time.

#include <gtest/gtest.h>

#include "engine/headless/PinnedClock.h"
#include "engine/headless/VirtualScheduler.h"
#include "engine/ports/CivilTime.h"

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
        std::optional<int> offset;
    };
    const std::vector<Case> cases = {
        {"UTC", 0},
        {"UTC+8", 8 * 3600},
        {"GMT-3", -3 * 3600},
        {"+05:30", 5 * 3600 + 1800},
        {"-0330", -12600},
        {"Asia/Tokyo", 9 * 3600},
        {"Asia/Shanghai", 8 * 3600},
        {"UTC+15", std::nullopt},
        {"Mars/Olympus", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(headless::zoneOffsetSeconds(c.zone), c.offset);
    }
}

TEST(ClockTest, WallTimeTextIsParsedStrictly) {
    const auto parsed = headless::parseWallTime("2024-02-29 07:05:09");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(show(*parsed).substr(0, 19), "2024-02-29 07:05:09");
    for (const char* bad :
         {"2024-13-01 00:00:00", "2024-02-29", "yesterday", "2024-02-29 24:00:00", "2024-02-29 07:05:09x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(headless::parseWallTime(bad).has_value());
    }
}

TEST(ClockTest, PinnedClockMovesOnlyWithVirtualTime) {
    headless::VirtualScheduler scheduler(nullptr, 5000);
    const LocalTime start{2024, 2, 29, 23, 59, 58};
    const int offset = *headless::zoneOffsetSeconds("Asia/Shanghai");
    headless::PinnedClock clock(scheduler, epochFromCivil(start, offset), offset);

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
