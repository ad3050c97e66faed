/*
 * Checks the clock's zone, its conversion between seconds and calendar fields, and its reading of
 * the current time. Zone tests change the TZ variable of the whole process, so the clock is built
 * only after the change and the old value returns when the case ends.
 */
#include "desktop/adapters/QtClock.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <vector>

namespace pacelink::desktop {
namespace {

// The variable is put back when the test ends, so that later tests see the system's zone.
class ZoneVariable {
public:
    // The flag keeps a variable that was set but empty apart from one that was not set at all; the
    // saved bytes are empty in both cases.
    explicit ZoneVariable(const char* value) : saved_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", value);
    }
    ~ZoneVariable() {
        if (had_) {
            qputenv("TZ", saved_);
        } else {
            qunsetenv("TZ");
        }
    }

private:
    QByteArray saved_;
    bool had_;
};

TEST(QtClock, UsesTheZoneTheSystemIsSetTo) {
    struct Case {
        const char* variable;
        const char* zone;
        int julyHour;  // local hour at 2024-07-01 00:00 UTC
    };
    const std::vector<Case> cases{
        {"Europe/Berlin", "Europe/Berlin", 2},
        {"America/New_York", "America/New_York", 20},
        {"Asia/Shanghai", "Asia/Shanghai", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        const ZoneVariable tz(c.variable);
        const QtClock clock;
        EXPECT_EQ(clock.zone().name(), c.zone);
        // In July Berlin is two hours ahead of UTC and New York four behind, so midnight UTC is
        // 20:00 there on the day before.
        EXPECT_EQ(clock.toLocal(1719792000).hour, c.julyHour);
    }
}

TEST(QtClock, NormalisesFieldsOutOfRange) {
    const QtClock utc(ports::TimeZone::utc());
    ports::LocalTime overflowing{2024, 1, 32, 24, 0, 0, 0};  // the 32nd of January, hour 24
    // Day 32 of January is 1 February, and hour 24 moves it on to the 2nd.
    EXPECT_EQ(utc.fromLocal(overflowing), 1706832000);       // 2024-02-02 00:00 UTC
    ports::LocalTime backwards{2024, 3, 1, -1, 0, 0, 0};
    EXPECT_EQ(utc.fromLocal(backwards), 1709247600);  // 2024-02-29 23:00 UTC
}

TEST(QtClock, WallSecondsComeFromTheSystemClock) {
    const QtClock clock;
    const std::int64_t before = QDateTime::currentSecsSinceEpoch();
    const std::int64_t now = clock.wallSeconds();
    // Only a lower bound is checked, since the second may change between the two readings.
    EXPECT_GE(now, before);
    EXPECT_EQ(clock.toUtc(0).year, 1970);
}

}  // namespace
}  // namespace pacelink::desktop
