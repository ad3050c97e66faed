// Reading a history record for export: every machine kind in both unit systems, the zone
// from savetime, lines that cannot be read, and a console that starts its distance over.

#include "app/exporter/WorkoutExport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../export/MachineRecords.h"
#include "engine/ports/CivilTime.h"

namespace pacelink::exporter {
namespace {

using fixtures::kMachineRecords;

// Months count from 1, as in the trace's dates. The 0 passed along means no zone shift, so
// expected times can be written directly in UTC.
std::int64_t utc(int year, int month, int day, int hour, int minute, int second) {
    ports::LocalTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return ports::epochFromCivil(t, 0);
}

// Starts from the complete treadmill fixture and changes only the trace and savetime, so the
// distance and time columns keep the fixture's values unless a test sets them. The number 7
// returns in the refusal messages. The default savetime lies about an hour behind the traces'
// 18:05 local times, which makes a zone of 3600 s.
plugins::HistoryRow treadmillRow(const std::string& detail,
                                 const std::string& savetime = "2024-03-07 17:05:17") {
    plugins::HistoryRow row = fixtures::historyRowOf(kMachineRecords[0], 7);
    row.detail = detail;
    row.savetime = savetime;
    return row;
}

// Looks for a fragment in any of the warnings, so tests need not depend on their order or full
// wording.
bool mentions(const std::vector<std::string>& warnings, const std::string& text) {
    for (const std::string& warning : warnings) {
        if (warning.find(text) != std::string::npos) return true;
    }
    return false;
}

// The fixtures hold the same workout for each machine, so the expected times and heart rates are
// shared. Distances, speeds, the zone and the presence of speed and power come from the fixture
// entry.
TEST(ReadWorkout, EveryMachineInBothUnitSystemsIsInSiAndUtc) {
    for (const auto& record : kMachineRecords) {
        SCOPED_TRACE(record.name);
        std::string problem;
        const auto workout = readWorkout(fixtures::historyRowOf(record, 3), &problem);
        ASSERT_TRUE(workout) << problem;
        EXPECT_TRUE(workout->warnings.empty()) << workout->warnings.front();
        EXPECT_EQ(workout->utcOffsetSeconds, record.offsetSeconds);
        ASSERT_EQ(workout->samples.size(), static_cast<std::size_t>(fixtures::kRecords));
        // The trace holds local times, so the zone's offset is subtracted: 18:05:05 at five hours
        // behind UTC becomes 23:05:05.
        const std::int64_t first = utc(2024, 3, 7, 18, 5, 5) - record.offsetSeconds;
        EXPECT_EQ(workout->samples.front().utcSeconds, first);
        EXPECT_EQ(workout->samples.back().utcSeconds, first + 11);
        // A trace line closes an interval, so the workout starts one interval before the first
        // line. With the first line at 5 s and the last one 11 s later, the elapsed total is 16 s.
        EXPECT_EQ(workout->startUtc, first - kTraceIntervalSeconds);
        EXPECT_EQ(workout->totalElapsedSeconds, 16);
        // The timer total is the record's own time column, which may be shorter than the span of
        // the trace.
        EXPECT_EQ(workout->totalTimerSeconds, 15);
        EXPECT_EQ(workout->samples.front().elapsedSeconds, 5);

        // Trace distances and speeds are in the machine's unit system, where "2" stands for miles.
        // The second line's 0.1 is thus 100 m on a metric machine and about 161 m on the other.
        const double perUnit = record.unitType == std::string("2") ? fixtures::kMile : 1000;
        EXPECT_NEAR(workout->totalDistanceMeters, record.totalMeters, 1e-9);
        EXPECT_NEAR(workout->samples[1].distanceMeters, 0.1 * perUnit, 1e-9);
        // The average divides by the 15 s of the timer, not by the 16 s elapsed.
        EXPECT_NEAR(workout->avgSpeedMps, record.totalMeters / 15, 1e-9);
        EXPECT_EQ(workout->totalCalories, 3);

        // The first line's heart rate of 0 is no reading.
        EXPECT_FALSE(workout->samples[0].heartRate);
        EXPECT_EQ(workout->samples[1].heartRate, 96);
        EXPECT_EQ(workout->maxHeartRate, 98);
        // Counting the first line's 0 as a reading would pull this average down.
        EXPECT_EQ(workout->avgHeartRate, 97);

        // Checked in both directions: a machine without speed must leave the value unset rather
        // than give 0. The check below also keeps the optional from being read when it is empty.
        EXPECT_EQ(workout->samples[1].speedMps.has_value(), record.hasSpeed);
        if (record.hasSpeed) {
            // 8.5 km/h is about 2.36 m/s, and 8.5 mph about 3.80 m/s.
            EXPECT_NEAR(*workout->samples[1].speedMps, 8.5 * perUnit / 3600, 1e-9);
        }
        EXPECT_EQ(workout->samples[1].powerWatts.has_value(), record.hasPower);
        if (record.hasPower) {
            EXPECT_EQ(workout->maxPowerWatts, 90);
        }
    }
}

// Savetime is in UTC and the trace line in local time, so their difference, rounded to a quarter
// hour, is the zone. The rounding absorbs the delay between the last line and the saving.
TEST(ReadWorkout, TheZoneComesFromSavetimeToTheQuarterHour) {
    const std::string trace = "03/07/2024,18:05:05,T,96,42,0,08.5,01.3,000,S,M\r\n";
    struct Case {
        const char* name;
        const char* savetime;
        int offset;
        const char* warning;
    };
    // Six minutes late, 18:05:05 less 17:11:05 is 54 minutes, which rounds to 60. In the
    // quarter-hour case the difference of 5:44:59 rounds to 5:45. The previous day's savetime is
    // 19:59:59 behind, more than any zone can explain.
    const Case cases[] = {
        {"saved in the second of the line", "2024-03-07 18:05:05", 0, nullptr},
        {"saved six minutes late, behind a store in use", "2024-03-07 17:11:05", 3600, nullptr},
        {"a zone west of UTC", "2024-03-07 23:05:06", -5 * 3600, nullptr},
        {"a zone of a quarter hour", "2024-03-07 12:20:06", 5 * 3600 + 45 * 60, nullptr},
        {"the previous day in UTC", "2024-03-06 22:05:06", 20 * 3600 - 6 * 3600, "far from"},
        {"a savetime that is no time", "yesterday", 0, "not a date and time"},
        {"an empty savetime", "", 0, "not a date and time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto workout = readWorkout(treadmillRow(trace, c.savetime), nullptr);
        ASSERT_TRUE(workout);
        // An unusable savetime does not refuse the record: the times are taken as UTC and a
        // warning says so. The offset column is compared only in the cases without a warning.
        if (c.warning) {
            EXPECT_EQ(workout->utcOffsetSeconds, 0);
            EXPECT_TRUE(mentions(workout->warnings, c.warning));
        } else {
            EXPECT_EQ(workout->utcOffsetSeconds, c.offset);
            // Only warnings about savetime are ruled out, since the header columns kept from the
            // fixture need not fit this one-line trace.
            EXPECT_FALSE(mentions(workout->warnings, "savetime"));
        }
    }
}

TEST(ReadWorkout, AnUnreadableLineIsSkippedAndNamed) {
    const std::string good1 = "03/07/2024,18:05:05,T,96,1,0,08.5,00.0,000,,M\r\n";
    const std::string good2 = "03/07/2024,18:05:15,T,97,3,0,09,00.2,000,S,M\r\n";
    struct Case {
        const char* name;
        std::string line;
        const char* warning;
    };
    // A full line has 11 fields, and an empty one counts, such as the tenth in both good lines.
    // The time 18:05:01 is only 4 s behind the line above, which no clock change explains, so that
    // line is dropped; the test on summer time covers a fall that is kept.
    const Case cases[] = {
        {"too few fields", "03/07/2024,18:05:10,T,96,2,0,08.5\r\n", "7 fields, not 11"},
        {"too many fields", "03/07/2024,18:05:10,T,96,2,0,08.5,00.1,000,,M,X\r\n", "12 fields"},
        {"a day that no month has", "02/30/2024,18:05:10,T,96,2,0,08.5,00.1,000,,M\r\n",
         "not a date and time"},
        {"the date the other way round", "2024/03/07,18:05:10,T,96,2,0,08.5,00.1,000,,M\r\n",
         "not a date and time"},
        {"an hour past the day", "03/07/2024,24:05:10,T,96,2,0,08.5,00.1,000,,M\r\n", "not a date and time"},
        {"a speed that is no number", "03/07/2024,18:05:10,T,96,2,0,fast,00.1,000,,M\r\n", "not a number"},
        {"a negative distance", "03/07/2024,18:05:10,T,96,2,0,08.5,-1,000,,M\r\n", "not a number"},
        {"a distance beyond any machine's", "03/07/2024,18:05:10,T,96,2,0,08.5,1e12,000,,M\r\n", "beyond"},
        {"a heart rate with a fraction", "03/07/2024,18:05:10,T,96.5,2,0,08.5,00.1,000,,M\r\n",
         "not a number"},
        {"a time before the line above", "03/07/2024,18:05:01,T,96,2,0,08.5,00.1,000,,M\r\n",
         "before the line above"},
        {"a line cut short", "03/07/2024,18:0\r\n", "2 fields"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string problem;
        const auto workout = readWorkout(treadmillRow(good1 + c.line + good2), &problem);
        ASSERT_TRUE(workout) << problem;
        EXPECT_EQ(workout->samples.size(), 2u);
        // Exactly one warning: the skipped line must not set off others, and the next checks index
        // the first.
        ASSERT_EQ(workout->warnings.size(), 1u);
        EXPECT_NE(workout->warnings[0].find("trace line 2 skipped"), std::string::npos)
            << workout->warnings[0];
        EXPECT_NE(workout->warnings[0].find(c.warning), std::string::npos) << workout->warnings[0];
    }
}

// The zone is taken from the end of the trace: 02:00:05 less 01:00:06 is 59:59, which rounds to
// one hour. Lines before the fall of the clock get one hour more, so 02:59:55 becomes 00:59:55 UTC
// and the three lines stay 5 s apart.
TEST(ReadWorkout, AWorkoutThroughTheEndOfSummerTimeKeepsEveryLine) {
    // Berlin's clocks go from 03:00 summer time back to 02:00 at 01:00 UTC.
    const auto workout = readWorkout(treadmillRow("10/27/2024,02:59:55,T,96,1,0,08.5,00.1,000,,M\r\n"
                                                  "10/27/2024,02:00:00,T,96,2,0,08.5,00.2,000,,M\r\n"
                                                  "10/27/2024,02:00:05,T,96,3,0,08.5,00.2,000,S,M\r\n",
                                                  "2024-10-27 01:00:06"),
                                     nullptr);
    ASSERT_TRUE(workout);
    // The workout reports the offset in force when it was saved, not the summer-time one it began
    // with.
    EXPECT_EQ(workout->utcOffsetSeconds, 3600);
    ASSERT_EQ(workout->samples.size(), 3u);
    EXPECT_EQ(workout->samples[0].utcSeconds, utc(2024, 10, 27, 0, 59, 55));
    EXPECT_EQ(workout->samples[1].utcSeconds, utc(2024, 10, 27, 1, 0, 0));
    EXPECT_EQ(workout->samples[2].utcSeconds, utc(2024, 10, 27, 1, 0, 5));
    EXPECT_TRUE(mentions(workout->warnings, "the clock went back by 60 minutes before trace line 2"));
}

// Refusal is an empty result plus a message with the record's number. Bare line ends count as no
// trace at all, while text that yields no sample is reported as unreadable.
TEST(ReadWorkout, ARecordWithoutAReadableTraceIsRefused) {
    struct Case {
        const char* name;
        const char* detail;
        const char* problem;
    };
    const Case cases[] = {
        {"no trace", "", "record 7 has no trace"},
        {"only line ends", "\r\n\r\n", "record 7 has no trace"},
        {"nothing readable", "garbage\r\n03/07/2024\r\n", "record 7 has no readable trace line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string problem;
        EXPECT_FALSE(readWorkout(treadmillRow(c.detail), &problem));
        // The whole message is compared, not a fragment, so a change of wording has to be made
        // here too.
        EXPECT_EQ(problem, c.problem);
    }
}

// A fall in distance makes the last value before it the base for what follows: 2.3 + 0.1 gives
// 2400 m and 2.3 + 0.4 gives 2700 m.
TEST(ReadWorkout, ADistanceThatStartsOverKeepsCountingAndTheTotalAddsBoth) {
    // The console started over after 2.3 km; the record holds the 0.4 km after the fall.
    plugins::HistoryRow row = treadmillRow(
        "03/07/2024,18:05:05,T,96,1,0,08.5,02.2,000,,M\r\n"
        "03/07/2024,18:05:10,T,96,2,0,08.5,02.3,000,,M\r\n"
        "03/07/2024,18:05:15,T,96,3,0,08.5,00.1,000,,M\r\n"
        "03/07/2024,18:05:20,T,96,4,0,08.5,00.4,000,S,M\r\n",
        "2024-03-07 17:05:21");
    // The record's column covers only the part after the fall, so the total needs the same 2300 m
    // added; otherwise it would end at 400 m, far below the last sample.
    row.distance = "0.4";
    const auto workout = readWorkout(row, nullptr);
    ASSERT_TRUE(workout);
    std::vector<double> meters;
    for (const auto& sample : workout->samples) meters.push_back(sample.distanceMeters);
    ASSERT_EQ(meters.size(), 4u);
    EXPECT_NEAR(meters[0], 2200, 1e-6);
    EXPECT_NEAR(meters[1], 2300, 1e-6);
    EXPECT_NEAR(meters[2], 2400, 1e-6);
    EXPECT_NEAR(meters[3], 2700, 1e-6);
    EXPECT_NEAR(workout->totalDistanceMeters, 2700, 1e-6);
}

// Each column falls back separately: a bad distance gives way to the trace's last 0.2 km, a bad
// time to its 16 s, and the other column is still used.
TEST(ReadWorkout, HeaderColumnsThatCannotBeTrustedGiveWayToTheTrace) {
    struct Case {
        const char* name;
        const char* distance;
        const char* time;
        double meters;
        std::int64_t timer;
        const char* warning;
    };
    // The trace spans 16 s and ends at 0.2 km; the record's distance is more exact.
    const Case cases[] = {
        {"sound columns", "0.23", "15", 230, 15, nullptr},
        {"a distance that is no number", "far", "15", 200, 15, "distance \"far\""},
        {"a time longer than the trace", "0.23", "900", 230, 16, "longer than its trace"},
        {"a time that is no number", "0.23", "", 230, 16, "time \"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plugins::HistoryRow row = fixtures::historyRowOf(kMachineRecords[0], 1);
        row.distance = c.distance;
        row.time = c.time;
        const auto workout = readWorkout(row, nullptr);
        ASSERT_TRUE(workout);
        EXPECT_NEAR(workout->totalDistanceMeters, c.meters, 1e-9);
        EXPECT_EQ(workout->totalTimerSeconds, c.timer);
        // Sound columns must give no warning of any kind, not merely none about distance or time.
        EXPECT_EQ(workout->warnings.empty(), c.warning == nullptr);
        if (c.warning) {
            EXPECT_TRUE(mentions(workout->warnings, c.warning));
        }
        // The trace's tenths never carry a sample past the record's own total.
        for (const auto& sample : workout->samples)
            EXPECT_LE(sample.distanceMeters, workout->totalDistanceMeters);
    }
}

// Two lines with the same second would give two samples for one moment. The later one wins, so
// three lines make two samples, and the heart rate of 99 instead of 96 tells which line was kept.
TEST(ReadWorkout, TheLineWrittenAtSavingInTheSameSecondReplacesTheTimedOne) {
    const auto workout = readWorkout(treadmillRow("03/07/2024,18:05:05,T,96,1,0,08.5,00.1,000,,M\r\n"
                                                  "03/07/2024,18:05:10,T,96,2,0,08.5,00.1,000,,M\r\n"
                                                  "03/07/2024,18:05:10,T,99,2,0,08.5,00.2,000,S,M\r\n"),
                                     nullptr);
    ASSERT_TRUE(workout);
    ASSERT_EQ(workout->samples.size(), 2u);
    EXPECT_EQ(workout->samples.back().heartRate, 99);
}

// Only the device name changes; the trace is still the treadmill's. The record is exported all the
// same, but without speed, since the kind of machine is not known.
TEST(ReadWorkout, AnUnknownDeviceIsExportedAsOtherWithAWarning) {
    plugins::HistoryRow row = fixtures::historyRowOf(kMachineRecords[0], 1);
    row.device = "DEV_Hovercraft";
    const auto workout = readWorkout(row, nullptr);
    ASSERT_TRUE(workout);
    EXPECT_EQ(workout->activity, Activity::Other);
    EXPECT_TRUE(mentions(workout->warnings, "DEV_Hovercraft"));
    EXPECT_FALSE(workout->samples[1].speedMps);
}

}  // namespace
}  // namespace pacelink::exporter
