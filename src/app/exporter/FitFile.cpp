// The FIT activity file: a 14-byte header with its own CRC, then definition and data
// messages, all little-endian, then the CRC of everything before it.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/exporter/WorkoutExport.h"

namespace pacelink::exporter {

namespace {

// FIT counts its times in seconds from 1989-12-31 00:00:00 UTC.
constexpr std::int64_t kFitEpoch = 631065600;
constexpr std::uint8_t kHeaderSize = 14;
constexpr std::uint8_t kProtocolVersion = 0x20;  // 2.0
constexpr std::uint16_t kProfileVersion = 2132;  // 21.32
// The manufacturer id that the protocol sets aside for software of one's own.
constexpr std::uint16_t kManufacturerDevelopment = 255;
constexpr std::uint16_t kProduct = 1;

enum BaseType : std::uint8_t {
    Enum = 0x00,
    UInt8 = 0x02,
    UInt16 = 0x84,
    UInt32 = 0x86,
    UInt32z = 0x8C,
};

// The invalid value of each base type, which a reader takes as "no value".
std::uint32_t invalidOf(BaseType type) {
    switch (type) {
        case Enum:
        case UInt8:
            return 0xFF;
        case UInt16:
            return 0xFFFF;
        case UInt32:
            return 0xFFFFFFFF;
        case UInt32z:
            return 0;
    }
    return 0;
}

int sizeOf(BaseType type) {
    switch (type) {
        case Enum:
        case UInt8:
            return 1;
        case UInt16:
            return 2;
        case UInt32:
        case UInt32z:
            return 4;
    }
    return 0;
}

enum GlobalMessage : std::uint16_t {
    FileIdMessage = 0,
    SessionMessage = 18,
    LapMessage = 19,
    RecordMessage = 20,
    EventMessage = 21,
    DeviceInfoMessage = 23,
    ActivityMessage = 34,
};

// The profile's enumerations that these messages use.
constexpr std::uint8_t kFileActivity = 4;
constexpr std::uint8_t kEventTimer = 0;
constexpr std::uint8_t kEventSession = 8;
constexpr std::uint8_t kEventLap = 9;
constexpr std::uint8_t kEventActivity = 26;
constexpr std::uint8_t kEventTypeStart = 0;
constexpr std::uint8_t kEventTypeStop = 1;
constexpr std::uint8_t kEventTypeStopAll = 4;
constexpr std::uint8_t kLapTriggerSessionEnd = 7;
constexpr std::uint8_t kSessionTriggerActivityEnd = 0;
constexpr std::uint8_t kActivityManual = 0;
constexpr std::uint8_t kTimestampField = 253;
constexpr std::uint8_t kMessageIndexField = 254;

struct SportCode {
    std::uint8_t sport;
    std::uint8_t subSport;
};

SportCode sportOf(Activity activity) {
    switch (activity) {
        case Activity::TreadmillRun:
            return {1, 1};  // running, treadmill
        case Activity::IndoorCycling:
            return {2, 6};  // cycling, indoor cycling
        case Activity::Elliptical:
            return {4, 15};  // fitness equipment, elliptical
        case Activity::StairClimbing:
            return {4, 16};  // fitness equipment, stair climbing
        case Activity::IndoorRowing:
            return {15, 14};  // rowing, indoor rowing
        case Activity::Other:
            return {0, 0};  // generic
    }
    return {0, 0};
}

struct Field {
    std::uint8_t number;
    BaseType type;
    std::uint32_t value;
};

// A value held as a whole number of the field's scale, kept below the type's invalid value.
std::uint32_t scaled(double value, double scale, BaseType type) {
    if (!(value > 0)) return 0;  // NaN too
    const double limit = static_cast<double>(invalidOf(type)) - 1;
    return static_cast<std::uint32_t>(std::clamp(std::round(value * scale), 0.0, limit));
}

// Times before the protocol's epoch or beyond its range are held at its ends.
std::uint32_t fitTime(std::int64_t epochSeconds) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(epochSeconds - kFitEpoch, 0, 0xFFFFFFFE));
}

template <typename Value>
std::uint32_t optionalScaled(const std::optional<Value>& value, double scale, BaseType type) {
    return value ? scaled(static_cast<double>(*value), scale, type) : invalidOf(type);
}

void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The protocol's CRC-16 (polynomial 0x8005, reflected, starting from 0) over `data`.
std::uint16_t fitCrc(const std::string& data, std::uint16_t crc = 0) {
    for (const char c : data) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

// Writes messages, defining each local message type the first time its layout is used.
class MessageWriter {
public:
    void write(GlobalMessage message, const std::vector<Field>& fields) {
        const std::uint8_t local = localType(message, fields);
        out_.push_back(static_cast<char>(local));
        for (const Field& field : fields) putLittleEndian(out_, field.value, sizeOf(field.type));
    }

    const std::string& bytes() const { return out_; }

private:
    static constexpr std::uint8_t kDefinitionBit = 0x40;

    // Each message keeps one layout throughout the file, so its local type is fixed at its
    // first use.
    std::uint8_t localType(GlobalMessage message, const std::vector<Field>& fields) {
        const auto found = std::find(defined_.begin(), defined_.end(), message);
        if (found != defined_.end()) return static_cast<std::uint8_t>(found - defined_.begin());
        const auto local = static_cast<std::uint8_t>(defined_.size());
        defined_.push_back(message);
        out_.push_back(static_cast<char>(kDefinitionBit | local));
        out_.push_back(0);  // reserved
        out_.push_back(0);  // little-endian
        putLittleEndian(out_, message, 2);
        out_.push_back(static_cast<char>(fields.size()));
        for (const Field& field : fields) {
            out_.push_back(static_cast<char>(field.number));
            out_.push_back(static_cast<char>(sizeOf(field.type)));
            out_.push_back(static_cast<char>(field.type));
        }
        return local;
    }

    std::string out_;
    std::vector<GlobalMessage> defined_;
};

// The totals that a lap and a session share, by their field numbers in each.
struct TotalsFields {
    std::uint8_t sport, subSport, elapsed, timer, distance, calories, avgSpeed, maxSpeed, avgHeart, maxHeart,
        avgPower, maxPower;
};
constexpr TotalsFields kLapFields{25, 39, 7, 8, 9, 11, 13, 14, 15, 16, 19, 20};
constexpr TotalsFields kSessionFields{5, 6, 7, 8, 9, 11, 14, 15, 16, 17, 20, 21};

void writeTotals(MessageWriter& writer, GlobalMessage message, const TotalsFields& f, const WorkoutExport& w,
                 std::uint8_t event, const std::vector<Field>& own) {
    const SportCode sport = sportOf(w.activity);
    std::vector<Field> fields{
        {kMessageIndexField, UInt16, 0},
        {kTimestampField, UInt32, fitTime(w.endUtc)},
        {0, Enum, event},
        {1, Enum, kEventTypeStop},
        {2, UInt32, fitTime(w.startUtc)},
        {f.sport, Enum, sport.sport},
        {f.subSport, Enum, sport.subSport},
        {f.elapsed, UInt32, scaled(static_cast<double>(w.totalElapsedSeconds), 1000, UInt32)},
        {f.timer, UInt32, scaled(static_cast<double>(w.totalTimerSeconds), 1000, UInt32)},
        {f.distance, UInt32, scaled(w.totalDistanceMeters, 100, UInt32)},
        {f.calories, UInt16, scaled(w.totalCalories, 1, UInt16)},
        {f.avgSpeed, UInt16, scaled(w.avgSpeedMps, 1000, UInt16)},
        {f.maxSpeed, UInt16, optionalScaled(w.maxSpeedMps, 1000, UInt16)},
        {f.avgHeart, UInt8, optionalScaled(w.avgHeartRate, 1, UInt8)},
        {f.maxHeart, UInt8, optionalScaled(w.maxHeartRate, 1, UInt8)},
        {f.avgPower, UInt16, optionalScaled(w.avgPowerWatts, 1, UInt16)},
        {f.maxPower, UInt16, optionalScaled(w.maxPowerWatts, 1, UInt16)},
    };
    fields.insert(fields.end(), own.begin(), own.end());
    writer.write(message, fields);
}

}  // namespace

std::string fitBytes(const WorkoutExport& w) {
    MessageWriter writer;
    // The record's id makes each exported workout's file id its own.
    const auto serial = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(w.id, 1, std::numeric_limits<std::uint32_t>::max() - 1));
    writer.write(FileIdMessage, {{0, Enum, kFileActivity},
                                 {1, UInt16, kManufacturerDevelopment},
                                 {2, UInt16, kProduct},
                                 {3, UInt32z, serial},
                                 {4, UInt32, fitTime(w.endUtc)}});
    writer.write(DeviceInfoMessage, {{kTimestampField, UInt32, fitTime(w.startUtc)},
                                     {0, UInt8, 0},  // the device that made the file
                                     {2, UInt16, kManufacturerDevelopment},
                                     {4, UInt16, kProduct},
                                     {3, UInt32z, serial}});
    const auto timerEvent = [&](std::int64_t at, std::uint8_t type) {
        writer.write(EventMessage,
                     {{kTimestampField, UInt32, fitTime(at)}, {0, Enum, kEventTimer}, {1, Enum, type}});
    };
    timerEvent(w.startUtc, kEventTypeStart);
    for (const WorkoutSample& s : w.samples) {
        writer.write(RecordMessage, {{kTimestampField, UInt32, fitTime(s.utcSeconds)},
                                     {5, UInt32, scaled(s.distanceMeters, 100, UInt32)},
                                     {6, UInt16, optionalScaled(s.speedMps, 1000, UInt16)},
                                     {3, UInt8, optionalScaled(s.heartRate, 1, UInt8)},
                                     {7, UInt16, optionalScaled(s.powerWatts, 1, UInt16)},
                                     {33, UInt16, scaled(s.calories, 1, UInt16)}});
    }
    timerEvent(w.endUtc, kEventTypeStopAll);
    writeTotals(writer, LapMessage, kLapFields, w, kEventLap, {{24, Enum, kLapTriggerSessionEnd}});
    writeTotals(writer, SessionMessage, kSessionFields, w, kEventSession,
                {{28, Enum, kSessionTriggerActivityEnd}, {25, UInt16, 0}, {26, UInt16, 1}});
    writer.write(ActivityMessage,
                 {{kTimestampField, UInt32, fitTime(w.endUtc)},
                  {0, UInt32, scaled(static_cast<double>(w.totalTimerSeconds), 1000, UInt32)},
                  {1, UInt16, 1},
                  {2, Enum, kActivityManual},
                  {3, Enum, kEventActivity},
                  {4, Enum, kEventTypeStop},
                  {5, UInt32, fitTime(w.endUtc + w.utcOffsetSeconds)}});

    std::string file;
    file.push_back(static_cast<char>(kHeaderSize));
    file.push_back(static_cast<char>(kProtocolVersion));
    putLittleEndian(file, kProfileVersion, 2);
    putLittleEndian(file, static_cast<std::uint32_t>(writer.bytes().size()), 4);
    file.append(".FIT");
    putLittleEndian(file, fitCrc(file), 2);
    file.append(writer.bytes());
    putLittleEndian(file, fitCrc(file), 2);
    return file;
}

}  // namespace pacelink::exporter
