#pragma once
// One saved workout of every machine kind, metric and imperial, as history rows, with what
// an export of each must hold. The expectations are worked out by hand from the trace, not
// by the exporter, so that the unit tests and the FIT decoder check hold it to them.
//
// Every record has the same four trace lines (the last written at saving) on 7 March 2024
// from 18:05:05 to 18:05:16 local time; the zone differs from record to record.

#include <array>
#include <string>

#include "app/plugins/database.h"

namespace pacelink::exporter::fixtures {

struct MachineRecord {
    const char* name;
    const char* device;
    const char* unitType;  // "1" metric, "2" imperial
    const char* savetime;  // UTC, one second after the last line
    int offsetSeconds;     // the zone that savetime implies
    const char* sport;     // as the FIT SDK names the session's sport
    const char* subSport;
    const char* tcxSport;
    double totalMeters;  // 0.23 km or 0.23 mile
    bool hasSpeed;
    bool hasPower;
};

inline constexpr double kMile = 1609.344;
inline constexpr int kRecords = 4;
inline constexpr const char* kFirstUtcAtZero = "2024-03-07T18:05:05Z";
inline constexpr const char* kLastUtcAtZero = "2024-03-07T18:05:16Z";

// One row a record, so that the table reads as one.
// clang-format off
inline constexpr std::array<MachineRecord, 18> kMachineRecords = {{
    {"treadmill_metric", "DEV_Treadmill", "1", "2024-03-07 17:05:17", 3600, "running", "treadmill", "Running", 230, true, false},
    {"treadmill_imperial", "DEV_Treadmill", "2", "2024-03-07 23:05:17", -18000, "running", "treadmill", "Running", 0.23 * kMile, true, false},
    {"bike_metric", "DEV_Bike", "1", "2024-03-07 12:35:17", 19800, "cycling", "indoorCycling", "Biking", 230, true, true},
    {"bike_imperial", "DEV_Bike", "2", "2024-03-08 02:05:17", -28800, "cycling", "indoorCycling", "Biking", 0.23 * kMile, true, true},
    {"manual_bike_metric", "DEV_ManualBike", "1", "2024-03-07 18:05:17", 0, "cycling", "indoorCycling", "Biking", 230, true, false},
    {"manual_bike_imperial", "DEV_ManualBike", "2", "2024-03-07 17:05:17", 3600, "cycling", "indoorCycling", "Biking", 0.23 * kMile, true, false},
    {"elliptical_metric", "DEV_Elliptical", "1", "2024-03-07 12:20:17", 20700, "fitnessEquipment", "elliptical", "Other", 230, true, true},
    {"elliptical_imperial", "DEV_Elliptical", "2", "2024-03-07 22:05:17", -14400, "fitnessEquipment", "elliptical", "Other", 0.23 * kMile, true, true},
    {"manual_elliptical_metric", "DEV_ManualElliptical", "1", "2024-03-07 09:05:17", 32400, "fitnessEquipment", "elliptical", "Other", 230, true, false},
    {"manual_elliptical_imperial", "DEV_ManualElliptical", "2", "2024-03-07 18:05:17", 0, "fitnessEquipment", "elliptical", "Other", 0.23 * kMile, true, false},
    {"stepper_metric", "DEV_Stepper", "1", "2024-03-07 16:05:17", 7200, "fitnessEquipment", "stairClimbing", "Other", 230, false, true},
    {"stepper_imperial", "DEV_Stepper", "2", "2024-03-07 21:35:17", -12600, "fitnessEquipment", "stairClimbing", "Other", 0.23 * kMile, false, true},
    {"manual_stepper_metric", "DEV_ManualStepper", "1", "2024-03-07 04:05:17", 50400, "fitnessEquipment", "stairClimbing", "Other", 230, false, false},
    {"manual_stepper_imperial", "DEV_ManualStepper", "2", "2024-03-08 06:05:17", -43200, "fitnessEquipment", "stairClimbing", "Other", 0.23 * kMile, false, false},
    {"rower_metric", "DEV_Rower", "1", "2024-03-07 10:05:17", 28800, "rowing", "indoorRowing", "Other", 230, false, false},
    {"rower_imperial", "DEV_Rower", "2", "2024-03-07 20:05:17", -7200, "rowing", "indoorRowing", "Other", 0.23 * kMile, false, false},
    {"manual_rower_metric", "DEV_ManualRower", "1", "2024-03-07 15:05:17", 10800, "rowing", "indoorRowing", "Other", 230, false, false},
    {"manual_rower_imperial", "DEV_ManualRower", "2", "2024-03-07 19:05:17", -3600, "rowing", "indoorRowing", "Other", 0.23 * kMile, false, false},
}};
// clang-format on

// The trace's machine letter of a device, as the workout screen writes it.
inline const char* machineLetter(const std::string& device) {
    if (device == "DEV_Bike") return "B";
    if (device == "DEV_Stepper") return "S";
    if (device == "DEV_Elliptical") return "E";
    return "T";
}

inline plugins::HistoryRow historyRowOf(const MachineRecord& record, std::int64_t id) {
    const std::string m = machineLetter(record.device);
    // A console of the same units as the user's; the last field follows the console.
    const std::string units = std::string(record.unitType) == "1" ? "M" : "E";
    plugins::HistoryRow row;
    row.id = id;
    row.unitType = record.unitType;
    row.programeName = "quick";
    row.distance = "0.23";
    row.time = "15";
    row.calories = "3";
    row.speed = "55.2";
    row.step = "0";
    row.rpm = "40";
    row.watt = "90";
    row.heart = "98";
    row.detail = "03/07/2024,18:05:05," + m + ",0,1,0,08.5,00.0,000,," + units + "\r\n" +
                 "03/07/2024,18:05:10," + m + ",96,2,0,08.5,00.1,085,," + units + "\r\n" +
                 "03/07/2024,18:05:15," + m + ",97,3,0,09,00.2,090,," + units + "\r\n" +
                 "03/07/2024,18:05:16," + m + ",98,3,0,09,00.2,090,S," + units + "\r\n";
    row.device = record.device;
    row.savetime = record.savetime;
    row.currentUserId = "1";
    return row;
}

}  // namespace pacelink::exporter::fixtures
