// Reading a history record's trace into the export model.

#include "app/exporter/WorkoutExport.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/config.h"
#include "app/plugins/tools.h"
#include "engine/ports/CivilTime.h"

namespace pacelink::exporter {

namespace {

constexpr std::size_t kTraceFields = 11;
constexpr int kQuarterHour = 900;
// How far from whole quarter hours a step back of the trace's times may lie and still be
// the clocks going back: a line is written late by a second or two at the most.
constexpr std::int64_t kClockChangeLeeway = 60;
// The widest offsets that the world's zones use.
constexpr int kWestmostOffset = -12 * 3600;
constexpr int kEastmostOffset = 14 * 3600;
constexpr double kMetersPerKm = 1000;
constexpr double kSecondsPerHour = 3600;
// Beyond any reading of a fitness machine, so that arithmetic on readings stays finite.
constexpr double kLargestReading = 1e9;
// The highest heart rate that a file can hold; a higher reading is no heart's.
constexpr int kHighestHeartRate = 254;

enum Field { Date, Time, Machine, Heart, Calories, Steps, Speed, Distance, Watts, State, Units };

// Seconds taken to the nearest whole quarter hour.
std::int64_t toQuarterHours(double seconds) {
    return std::llround(seconds / kQuarterHour) * kQuarterHour;
}

// One trace line as it was written, before units and zones.
struct TraceLine {
    std::size_t number = 0;         // counted from 1 in the trace
    std::int64_t localSeconds = 0;  // the local date and time, counted as if it were UTC
    int heart = 0;
    int calories = 0;
    double speed = 0;     // in the record's unit
    double distance = 0;  // in the record's unit
    int watts = 0;
    bool paused = false;
};

// Digits only, the whole text, as a number.
std::optional<int> digits(std::string_view text, std::size_t count) {
    if (text.size() != count) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isRealDate(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    // A day past the month's end rolls into the next month, which the round trip shows.
    const ports::LocalTime back = ports::civilFromEpoch(ports::daysFromCivil(year, month, day) * 86400, 0);
    return back.month == month && back.day == day;
}

// "%m/%d/%Y" and "%H:%M:%S" as the seconds of that local moment counted as if it were UTC.
std::optional<std::int64_t> localMoment(std::string_view date, std::string_view time) {
    if (date.size() != 10 || date[2] != '/' || date[5] != '/') return std::nullopt;
    if (time.size() != 8 || time[2] != ':' || time[5] != ':') return std::nullopt;
    const auto month = digits(date.substr(0, 2), 2);
    const auto day = digits(date.substr(3, 2), 2);
    const auto year = digits(date.substr(6, 4), 4);
    const auto hour = digits(time.substr(0, 2), 2);
    const auto minute = digits(time.substr(3, 2), 2);
    const auto second = digits(time.substr(6, 2), 2);
    if (!month || !day || !year || !hour || !minute || !second) return std::nullopt;
    if (!isRealDate(*year, *month, *day) || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    ports::LocalTime fields;
    fields.year = *year;
    fields.month = *month;
    fields.day = *day;
    fields.hour = *hour;
    fields.minute = *minute;
    fields.second = *second;
    return ports::epochFromCivil(fields, 0);
}

std::optional<double> nonNegative(std::string_view text) {
    const auto value = plugins::parseNumber(text);
    if (!value || *value < 0 || *value > kLargestReading) return std::nullopt;
    return value;
}

std::optional<int> wholeNonNegative(std::string_view text) {
    const auto value = nonNegative(text);
    if (!value || *value != std::floor(*value)) return std::nullopt;
    return static_cast<int>(*value);
}

// The line's fields, or the reason it cannot be read.
std::optional<TraceLine> readLine(std::string_view text, std::size_t number, std::string& why) {
    const std::vector<std::string> fields = plugins::split(text, ",");
    if (fields.size() != kTraceFields) {
        why = "it has " + std::to_string(fields.size()) + " fields, not " + std::to_string(kTraceFields);
        return std::nullopt;
    }
    TraceLine line;
    line.number = number;
    const auto moment = localMoment(fields[Date], fields[Time]);
    if (!moment) {
        why = "\"" + fields[Date] + " " + fields[Time] + "\" is not a date and time";
        return std::nullopt;
    }
    line.localSeconds = *moment;
    const auto heart = wholeNonNegative(fields[Heart]);
    const auto calories = nonNegative(fields[Calories]);
    const auto speed = nonNegative(fields[Speed]);
    const auto distance = nonNegative(fields[Distance]);
    const auto watts = wholeNonNegative(fields[Watts]);
    if (!heart || !calories || !speed || !distance || !watts) {
        why = "a reading is not a number, or beyond any machine's";
        return std::nullopt;
    }
    line.heart = *heart;
    line.calories = static_cast<int>(std::lround(*calories));
    line.speed = *speed;
    line.distance = *distance;
    line.watts = *watts;
    line.paused = fields[State] == "P";
    return line;
}

// Lines come five seconds apart, so a line whose time lies whole quarter hours before the
// one above it marks the clocks going back, as when summer time ends. The lines before it
// are then moved into the later time, in which the zone's offset is worked out; true when
// they were.
bool clocksWentBack(std::vector<TraceLine>& lines, const TraceLine& line,
                    std::vector<std::string>& warnings) {
    const std::int64_t setBack = lines.back().localSeconds + kTraceIntervalSeconds - line.localSeconds;
    const std::int64_t change = toQuarterHours(static_cast<double>(setBack));
    // Once moved, the line above must come first, by the usual five seconds or a little more.
    const std::int64_t gap = line.localSeconds - (lines.back().localSeconds - change);
    if (change == 0 || gap <= 0 || gap > kTraceIntervalSeconds + kClockChangeLeeway) return false;
    for (TraceLine& earlier : lines) earlier.localSeconds -= change;
    warnings.push_back("the clock went back by " + std::to_string(change / 60) +
                       " minutes before trace line " + std::to_string(line.number) +
                       ": the lines before it are counted in the later time");
    return true;
}

std::vector<TraceLine> readTrace(const std::string& detail, std::vector<std::string>& warnings) {
    std::vector<TraceLine> lines;
    std::size_t number = 0;
    for (std::string text : plugins::split(detail, "\n")) {
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty()) continue;
        std::string why;
        auto line = readLine(text, number, why);
        if (!line) {
            warnings.push_back("trace line " + std::to_string(number) + " skipped: " + why);
            continue;
        }
        if (!lines.empty() && line->localSeconds < lines.back().localSeconds &&
            !clocksWentBack(lines, *line, warnings)) {
            warnings.push_back("trace line " + std::to_string(number) +
                               " skipped: its time lies before the line above it");
            continue;
        }
        // The line written at saving may fall in the same second as the last timed one;
        // it is the later reading of that second.
        if (!lines.empty() && line->localSeconds == lines.back().localSeconds) {
            lines.back() = *line;
        } else {
            lines.push_back(*line);
        }
    }
    return lines;
}

// Local time minus UTC, from the record's savetime and its last line.
int utcOffset(const plugins::HistoryRow& row, const TraceLine& last, std::vector<std::string>& warnings) {
    const auto saved = savetimeSeconds(row.savetime);
    if (!saved) {
        warnings.push_back("the record's savetime \"" + row.savetime +
                           "\" is not a date and time: the trace's times are taken as UTC");
        return 0;
    }
    const std::int64_t offset = toQuarterHours(static_cast<double>(last.localSeconds - *saved));
    if (offset < kWestmostOffset || offset > kEastmostOffset) {
        warnings.push_back("the record's savetime \"" + row.savetime +
                           "\" is far from its trace's last time: the trace's times are taken as UTC");
        return 0;
    }
    return static_cast<int>(offset);
}

// The totals that the header columns hold better than the trace does: the trace rounds
// distances to tenths, the columns keep hundredths.
void takeTotals(const plugins::HistoryRow& row, double metersPerUnit, double fallenMeters,
                WorkoutExport& workout) {
    const double traceMeters = workout.samples.back().distanceMeters;
    const auto distance = nonNegative(row.distance);
    if (distance) {
        workout.totalDistanceMeters = fallenMeters + *distance * metersPerUnit;
    } else {
        workout.warnings.push_back("the record's distance \"" + row.distance +
                                   "\" is not a number: the trace's is taken");
        workout.totalDistanceMeters = traceMeters;
    }
    // A sample never lies beyond the whole workout's distance.
    for (WorkoutSample& sample : workout.samples)
        sample.distanceMeters = std::min(sample.distanceMeters, workout.totalDistanceMeters);

    const auto seconds = wholeNonNegative(row.time);
    if (!seconds) {
        workout.warnings.push_back("the record's time \"" + row.time +
                                   "\" is not a whole number: the trace's span is taken");
        workout.totalTimerSeconds = workout.totalElapsedSeconds;
    } else if (*seconds > workout.totalElapsedSeconds) {
        workout.warnings.push_back("the record's time " + row.time +
                                   " s is longer than its trace: the trace's span is taken");
        workout.totalTimerSeconds = workout.totalElapsedSeconds;
    } else {
        workout.totalTimerSeconds = *seconds;
    }

    const auto calories = nonNegative(row.calories);
    workout.totalCalories =
        calories ? static_cast<int>(std::lround(*calories)) : workout.samples.back().calories;
    workout.avgSpeedMps = workout.totalTimerSeconds > 0
                              ? workout.totalDistanceMeters / static_cast<double>(workout.totalTimerSeconds)
                              : 0;
}

// Averages and peaks over the samples that hold the reading.
void takeReadingSummaries(WorkoutExport& workout) {
    double heartSum = 0;
    double powerSum = 0;
    int heartCount = 0;
    int powerCount = 0;
    for (const WorkoutSample& sample : workout.samples) {
        if (sample.heartRate) {
            heartSum += *sample.heartRate;
            ++heartCount;
            workout.maxHeartRate = std::max(workout.maxHeartRate.value_or(0), *sample.heartRate);
        }
        if (sample.powerWatts) {
            powerSum += *sample.powerWatts;
            ++powerCount;
            workout.maxPowerWatts = std::max(workout.maxPowerWatts.value_or(0), *sample.powerWatts);
        }
        if (sample.speedMps)
            workout.maxSpeedMps = std::max(workout.maxSpeedMps.value_or(0), *sample.speedMps);
    }
    if (heartCount > 0) workout.avgHeartRate = static_cast<int>(std::lround(heartSum / heartCount));
    if (powerCount > 0) workout.avgPowerWatts = static_cast<int>(std::lround(powerSum / powerCount));
}

}  // namespace

std::optional<std::int64_t> savetimeSeconds(std::string_view text) {
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ') return std::nullopt;
    const std::string date = std::string(text.substr(5, 2)) + "/" + std::string(text.substr(8, 2)) + "/" +
                             std::string(text.substr(0, 4));
    return localMoment(date, text.substr(11));
}

Activity activityOf(const std::string& device) {
    if (device == app::kDevTreadmill) return Activity::TreadmillRun;
    if (device == app::kDevBike || device == app::kDevManualBike) return Activity::IndoorCycling;
    if (device == app::kDevElliptical || device == app::kDevManualElliptical) return Activity::Elliptical;
    if (device == app::kDevStepper || device == app::kDevManualStepper) return Activity::StairClimbing;
    if (device == app::kDevRower || device == app::kDevManualRower) return Activity::IndoorRowing;
    return Activity::Other;
}

std::optional<WorkoutExport> readWorkout(const plugins::HistoryRow& row, std::string* problem) {
    const auto fail = [&](const std::string& why) -> std::optional<WorkoutExport> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    const std::string name = "record " + std::to_string(row.id);
    if (row.detail.find_first_not_of("\r\n") == std::string::npos) return fail(name + " has no trace");

    WorkoutExport workout;
    workout.id = row.id;
    workout.device = row.device;
    workout.program = row.programeName;
    workout.activity = activityOf(row.device);
    if (workout.activity == Activity::Other)
        workout.warnings.push_back("the device \"" + row.device +
                                   "\" is not known: the activity is exported as other");
    workout.imperialRecord = row.unitType == "2";

    const std::vector<TraceLine> lines = readTrace(row.detail, workout.warnings);
    if (lines.empty()) return fail(name + " has no readable trace line");

    workout.utcOffsetSeconds = utcOffset(row, lines.back(), workout.warnings);
    workout.startUtc = lines.front().localSeconds - workout.utcOffsetSeconds - kTraceIntervalSeconds;
    workout.endUtc = lines.back().localSeconds - workout.utcOffsetSeconds;
    workout.totalElapsedSeconds = workout.endUtc - workout.startUtc;

    const double metersPerUnit = kMetersPerKm * (workout.imperialRecord ? app::kKmPerMile : 1.0);
    const app::Shows shows = app::showsFor(row.device);
    // A console that starts its distance over in the middle of a workout (its record was
    // split there) goes on counting from nothing; the distance before the fall is kept.
    double fallenMeters = 0;
    double previousDistance = 0;
    for (const TraceLine& line : lines) {
        if (line.distance < previousDistance) fallenMeters += previousDistance * metersPerUnit;
        previousDistance = line.distance;
        WorkoutSample sample;
        sample.utcSeconds = line.localSeconds - workout.utcOffsetSeconds;
        sample.elapsedSeconds = sample.utcSeconds - workout.startUtc;
        sample.distanceMeters = fallenMeters + line.distance * metersPerUnit;
        sample.calories = line.calories;
        if (line.heart > kHighestHeartRate) {
            workout.warnings.push_back("trace line " + std::to_string(line.number) + ": the heart rate " +
                                       std::to_string(line.heart) + " is left out, no heart beats so fast");
        } else if (line.heart > 0) {
            sample.heartRate = line.heart;
        }
        if (shows.speed) sample.speedMps = line.speed * metersPerUnit / kSecondsPerHour;
        if (shows.watt) sample.powerWatts = line.watts;
        sample.paused = line.paused;
        workout.samples.push_back(sample);
    }
    takeTotals(row, metersPerUnit, fallenMeters, workout);
    takeReadingSummaries(workout);
    return workout;
}

}  // namespace pacelink::exporter
