#include "desktop/adapters/QtClock.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <vector>

namespace pacelink::desktop {
namespace {

TEST(QtClock, FollowsTheZonesSummerTime) {
    const QtClock berlin(QTimeZone("Europe/Berlin"));
    ASSERT_TRUE(QTimeZone("Europe/Berlin").isValid()) << "the system has no time zone data";
    struct Case {
        const char* name;
        std::int64_t epoch;
        ports::LocalTime local;
    };
    const std::vector<Case> cases{
        {"winter, one hour ahead", 1704067200, {2024, 1, 1, 1, 0, 0, 1}},            // 2024-01-01 00:00 UTC
        {"summer, two hours ahead", 1719792000, {2024, 7, 1, 2, 0, 0, 1}},           // 2024-07-01 00:00 UTC
        {"the night the clocks go forward", 1711846800, {2024, 3, 31, 3, 0, 0, 0}},  // 01:00 UTC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ports::LocalTime local = berlin.toLocal(c.epoch);
        EXPECT_EQ(local.year, c.local.year);
        EXPECT_EQ(local.month, c.local.month);
        EXPECT_EQ(local.day, c.local.day);
        EXPECT_EQ(local.hour, c.local.hour);
        EXPECT_EQ(local.minute, c.local.minute);
        EXPECT_EQ(local.weekday, c.local.weekday);
        EXPECT_EQ(berlin.fromLocal(local), c.epoch);
    }
}

TEST(QtClock, NormalisesFieldsOutOfRange) {
    const QtClock utc(QTimeZone::utc());
    ports::LocalTime overflowing{2024, 1, 32, 24, 0, 0, 0};  // the 32nd of January, hour 24
    EXPECT_EQ(utc.fromLocal(overflowing), 1706832000);       // 2024-02-02 00:00 UTC
    ports::LocalTime backwards{2024, 3, 1, -1, 0, 0, 0};
    EXPECT_EQ(utc.fromLocal(backwards), 1709247600);  // 2024-02-29 23:00 UTC
}

TEST(QtClock, WallSecondsComeFromTheSystemClock) {
    const QtClock clock;
    const std::int64_t before = QDateTime::currentSecsSinceEpoch();
    const std::int64_t now = clock.wallSeconds();
    EXPECT_GE(now, before);
    EXPECT_EQ(clock.toUtc(0).year, 1970);
}

}  // namespace
}  // namespace pacelink::desktop
