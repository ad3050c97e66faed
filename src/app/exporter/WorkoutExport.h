#pragma once
// A saved workout taken out of the app: one history record read into a model of samples
// over time and totals, in SI units and UTC, and written as a FIT activity file or a TCX
// document for other training services.
//
// Contract:
// - Everything here is plain computation on values: no file, clock or store is touched, no
//   call throws, and any thread may call it. The same record always gives the same bytes.
// - `readWorkout` never fails on a bad line of the trace: it skips the line and says why in
//   `warnings`. It gives nothing, with the reason in `problem`, only for a record that has
//   no trace or not one readable line in it.
// - What a sample carries follows what the trace records (one line every five seconds):
//   time, distance, calories, heart rate, and speed and power where the machine shows
//   them. The trace holds no cadence, incline or resistance, so neither does the model.
// - Times: the trace holds local dates and times; the record's `savetime` is the UTC moment
//   it was saved, a moment after its last line. The zone's offset is the difference of the
//   two rounded to the quarter hour, and every line is taken with that one offset.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/plugins/database.h"

namespace pacelink::exporter {

// The trace is written every five seconds from the first start on.
inline constexpr std::int64_t kTraceIntervalSeconds = 5;

// What kind of training a machine's record is, named as the training services name it.
enum class Activity {
    TreadmillRun,   // DEV_Treadmill
    IndoorCycling,  // DEV_Bike, DEV_ManualBike
    Elliptical,     // DEV_Elliptical, DEV_ManualElliptical
    StairClimbing,  // DEV_Stepper, DEV_ManualStepper
    IndoorRowing,   // DEV_Rower, DEV_ManualRower
    Other,          // a device key this app does not know
};

struct WorkoutSample {
    std::int64_t utcSeconds = 0;      // epoch seconds
    std::int64_t elapsedSeconds = 0;  // since the workout's start
    double distanceMeters = 0;        // covered since the start, never falling
    int calories = 0;                 // spent since the start, as the console counts them
    std::optional<int> heartRate;     // beats a minute; none when the trace holds 0
    std::optional<double> speedMps;   // none on a machine that counts steps or strokes
    std::optional<int> powerWatts;    // only on a machine that shows watts
    bool paused = false;
};

struct WorkoutExport {
    std::int64_t id = 0;
    std::string device;   // the device key, such as DEV_Treadmill
    std::string program;  // the program's key, such as quick or trea_3
    Activity activity = Activity::Other;
    bool imperialRecord = false;  // the record was stored in miles; the model is in SI all the same
    // The first trace line comes five seconds after the first start, so the start is
    // that much before it.
    std::int64_t startUtc = 0;
    std::int64_t endUtc = 0;               // the last sample's time
    int utcOffsetSeconds = 0;              // local time minus UTC
    std::int64_t totalElapsedSeconds = 0;  // from the start to the last sample, pauses included
    std::int64_t totalTimerSeconds = 0;    // the workout's own time, without pauses
    double totalDistanceMeters = 0;
    int totalCalories = 0;
    double avgSpeedMps = 0;  // the total distance over the timer time
    std::optional<double> maxSpeedMps;
    std::optional<int> avgHeartRate;
    std::optional<int> maxHeartRate;
    std::optional<int> avgPowerWatts;
    std::optional<int> maxPowerWatts;
    std::vector<WorkoutSample> samples;  // in time order, never empty
    std::vector<std::string> warnings;   // one text for each line skipped or value doubted
};

// The activity of a device key.
Activity activityOf(const std::string& device);

// The workout of one history record, or nothing with the reason in `problem` (which may be
// null when the caller needs no reason).
std::optional<WorkoutExport> readWorkout(const plugins::HistoryRow& row, std::string* problem);

// A record's `savetime`, SQLite's UTC "YYYY-MM-DD HH:MM:SS", as epoch seconds; nothing for
// any other text or for a date that does not exist.
std::optional<std::int64_t> savetimeSeconds(std::string_view savetime);

// A FIT activity file: the file id, the device, timer events, one record a sample, one lap,
// the session and the activity with the local time offset, closed by the file's CRC.
std::string fitBytes(const WorkoutExport& workout);

// A Training Center document of one activity with one lap and its track, in the schema's
// element order, UTF-8.
std::string tcxText(const WorkoutExport& workout);

}  // namespace pacelink::exporter
