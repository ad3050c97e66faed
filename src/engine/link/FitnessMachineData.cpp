#include "engine/link/FitnessMachineData.h"
#include "engine/link/FrameLayout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pacelink::link {

namespace {

constexpr std::uint8_t kConsoleIsMetric = 0x04;

// Machine kind codes of the status frame. A machine that takes no resistance target is
// the manual variant of its kind, since the app then has nothing to set on it.
constexpr std::uint8_t kTreadmill = 0x64;
constexpr std::uint8_t kBike = 0x78;
constexpr std::uint8_t kManualBike = 0x96;
constexpr std::uint8_t kElliptical = 0x8C;
constexpr std::uint8_t kManualElliptical = 0x86;
constexpr std::uint8_t kRower = 0x52;
constexpr std::uint8_t kManualRower = 0x56;

// Flag byte A of the data frame.
constexpr std::uint8_t kDistanceInTenths = 0x80;
constexpr std::uint8_t kSafetyKeyInPlace = 0x40;
constexpr std::uint8_t kNoWatts = 0x20;
constexpr std::uint8_t kMainValueIsRpm = 0x10;
// The control byte (flag byte B).
constexpr std::uint8_t kModeKeyHeld = 0x80;

// Four decimal digits hold at most this much, and watts share their two bytes with the
// top bits of flag byte B, which must read 0 for the app to take the watts over.
constexpr int kMostDigits = 9999;
constexpr int kMostWatts = 1999;

// Limits for a machine that offers no range characteristic.
constexpr SupportedRange kDefaultSpeed{100, 2000, 10};
constexpr SupportedRange kDefaultIncline{0, 150, 10};
constexpr SupportedRange kDefaultResistance{10, 200, 10};

// Reads the fields of a characteristic in order; once a field is missing every later read
// fails too, so that a short value is refused as a whole.
class FieldReader {
public:
    explicit FieldReader(std::span<const std::uint8_t> value) : value_(value) {}

    bool ok() const { return ok_; }
    unsigned unsignedField(std::size_t width) {
        if (!ok_ || value_.size() - at_ < width) {
            ok_ = false;
            return 0;
        }
        unsigned result = 0;
        for (std::size_t i = 0; i < width; ++i) result |= static_cast<unsigned>(value_[at_ + i]) << (8 * i);
        at_ += width;
        return result;
    }
    int u8() { return static_cast<int>(unsignedField(1)); }
    int u16() { return static_cast<int>(unsignedField(2)); }
    int u24() { return static_cast<int>(unsignedField(3)); }
    int s16() { return static_cast<std::int16_t>(static_cast<std::uint16_t>(unsignedField(2))); }
    void skip(std::size_t width) { unsignedField(width); }

private:
    std::span<const std::uint8_t> value_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

int nearest(double value) {
    return static_cast<int>(std::floor(value + 0.5));
}

std::uint8_t byteOf(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// A value as decimal digits, one a hex digit: 123 becomes 01 23.
void appendDecimalDigits(std::vector<std::uint8_t>& frame, int value) {
    const int clamped = std::clamp(value, 0, kMostDigits);
    frame.push_back(static_cast<std::uint8_t>((clamped / 1000) << 4 | (clamped / 100 % 10)));
    frame.push_back(static_cast<std::uint8_t>((clamped / 10 % 10) << 4 | (clamped % 10)));
}

void appendChecksum(std::vector<std::uint8_t>& frame) {
    frame.push_back(static_cast<std::uint8_t>(std::accumulate(frame.begin(), frame.end(), 0u) & 0xFF));
}

// The expended energy block: total, per hour and per minute; only the total is kept.
void readEnergy(FieldReader& fields, MachineReading& reading) {
    reading.energyKcal = fields.u16();
    fields.skip(2 + 1);
}

bool flag(unsigned flags, int bit) {
    return (flags >> bit & 1u) != 0;
}

MachineReading readTreadmill(FieldReader& fields, unsigned flags) {
    MachineReading reading;
    if (!flag(flags, 0)) reading.speedCentiKmh = fields.u16();
    if (flag(flags, 1)) fields.skip(2);  // average speed
    if (flag(flags, 2)) reading.distanceMetres = fields.u24();
    if (flag(flags, 3)) {
        reading.inclineTenths = fields.s16();
        fields.skip(2);  // ramp angle
    }
    if (flag(flags, 4)) fields.skip(2 + 2);  // elevation gain, positive and negative
    if (flag(flags, 5)) fields.skip(1);      // instantaneous pace
    if (flag(flags, 6)) fields.skip(1);      // average pace
    if (flag(flags, 7)) readEnergy(fields, reading);
    if (flag(flags, 8)) reading.heartRate = fields.u8();
    if (flag(flags, 9)) fields.skip(1);   // metabolic equivalent
    if (flag(flags, 10)) fields.skip(2);  // elapsed time
    if (flag(flags, 11)) fields.skip(2);  // remaining time
    if (flag(flags, 12)) {
        fields.skip(2);  // force on belt
        reading.powerWatts = fields.s16();
    }
    return reading;
}

MachineReading readCrossTrainer(FieldReader& fields, unsigned flags) {
    MachineReading reading;
    if (!flag(flags, 0)) reading.speedCentiKmh = fields.u16();
    if (flag(flags, 1)) fields.skip(2);  // average speed
    if (flag(flags, 2)) reading.distanceMetres = fields.u24();
    if (flag(flags, 3)) fields.skip(2 + 2);  // steps per minute, average step rate
    if (flag(flags, 4)) fields.skip(2);      // stride count
    if (flag(flags, 5)) fields.skip(2 + 2);  // elevation gain, positive and negative
    if (flag(flags, 6)) {
        reading.inclineTenths = fields.s16();
        fields.skip(2);  // ramp angle
    }
    if (flag(flags, 7)) reading.resistanceLevel = fields.s16();
    if (flag(flags, 8)) reading.powerWatts = fields.s16();
    if (flag(flags, 9)) fields.skip(2);  // average power
    if (flag(flags, 10)) readEnergy(fields, reading);
    if (flag(flags, 11)) reading.heartRate = fields.u8();
    if (flag(flags, 12)) fields.skip(1);  // metabolic equivalent
    if (flag(flags, 13)) fields.skip(2);  // elapsed time
    if (flag(flags, 14)) fields.skip(2);  // remaining time
    return reading;
}

MachineReading readRower(FieldReader& fields, unsigned flags) {
    MachineReading reading;
    if (!flag(flags, 0)) {
        fields.skip(1);  // stroke rate
        reading.strokeCount = fields.u16();
    }
    if (flag(flags, 1)) fields.skip(1);  // average stroke rate
    if (flag(flags, 2)) reading.distanceMetres = fields.u24();
    if (flag(flags, 3)) fields.skip(2);  // instantaneous pace
    if (flag(flags, 4)) fields.skip(2);  // average pace
    if (flag(flags, 5)) reading.powerWatts = fields.s16();
    if (flag(flags, 6)) fields.skip(2);  // average power
    if (flag(flags, 7)) reading.resistanceLevel = fields.s16();
    if (flag(flags, 8)) readEnergy(fields, reading);
    if (flag(flags, 9)) reading.heartRate = fields.u8();
    if (flag(flags, 10)) fields.skip(1);  // metabolic equivalent
    if (flag(flags, 11)) fields.skip(2);  // elapsed time
    if (flag(flags, 12)) fields.skip(2);  // remaining time
    return reading;
}

MachineReading readIndoorBike(FieldReader& fields, unsigned flags) {
    MachineReading reading;
    if (!flag(flags, 0)) reading.speedCentiKmh = fields.u16();
    if (flag(flags, 1)) fields.skip(2);  // average speed
    if (flag(flags, 2)) reading.cadenceHalves = fields.u16();
    if (flag(flags, 3)) fields.skip(2);  // average cadence
    if (flag(flags, 4)) reading.distanceMetres = fields.u24();
    if (flag(flags, 5)) reading.resistanceLevel = fields.s16();
    if (flag(flags, 6)) reading.powerWatts = fields.s16();
    if (flag(flags, 7)) fields.skip(2);  // average power
    if (flag(flags, 8)) readEnergy(fields, reading);
    if (flag(flags, 9)) reading.heartRate = fields.u8();
    if (flag(flags, 10)) fields.skip(1);  // metabolic equivalent
    if (flag(flags, 11)) fields.skip(2);  // elapsed time
    if (flag(flags, 12)) fields.skip(2);  // remaining time
    return reading;
}

std::uint8_t kindCode(const MachineSetup& setup) {
    const bool takesResistance = setup.features.takesResistance();
    switch (setup.type) {
        case MachineType::Treadmill:
            return kTreadmill;
        case MachineType::CrossTrainer:
            return takesResistance ? kElliptical : kManualElliptical;
        case MachineType::Rower:
            return takesResistance ? kRower : kManualRower;
        case MachineType::IndoorBike:
            return takesResistance ? kBike : kManualBike;
    }
    return kTreadmill;
}

template <class Field>
void takeOver(std::optional<Field>& kept, const std::optional<Field>& newer) {
    if (newer) kept = newer;
}

}  // namespace

FitnessCharacteristic dataCharacteristic(MachineType type) {
    switch (type) {
        case MachineType::Treadmill:
            return FitnessCharacteristic::TreadmillData;
        case MachineType::CrossTrainer:
            return FitnessCharacteristic::CrossTrainerData;
        case MachineType::Rower:
            return FitnessCharacteristic::RowerData;
        case MachineType::IndoorBike:
            return FitnessCharacteristic::IndoorBikeData;
    }
    return FitnessCharacteristic::TreadmillData;
}

std::optional<MachineType> machineTypeOf(FitnessCharacteristic characteristic) {
    for (MachineType type :
         {MachineType::Treadmill, MachineType::CrossTrainer, MachineType::Rower, MachineType::IndoorBike}) {
        if (dataCharacteristic(type) == characteristic) return type;
    }
    return std::nullopt;
}

std::string_view machineTypeName(MachineType type) {
    switch (type) {
        case MachineType::Treadmill:
            return "treadmill";
        case MachineType::CrossTrainer:
            return "cross trainer";
        case MachineType::Rower:
            return "rower";
        case MachineType::IndoorBike:
            return "indoor bike";
    }
    return "machine";
}

std::optional<MachineFeatures> decodeFeatures(std::span<const std::uint8_t> value) {
    FieldReader fields(value);
    MachineFeatures features;
    features.machine = fields.unsignedField(4);
    features.targets = fields.unsignedField(4);
    if (!fields.ok()) return std::nullopt;
    return features;
}

std::optional<SupportedRange> decodeRange(std::span<const std::uint8_t> value, RangeSign sign) {
    FieldReader fields(value);
    SupportedRange range;
    range.minimum = sign == RangeSign::Signed ? fields.s16() : fields.u16();
    range.maximum = sign == RangeSign::Signed ? fields.s16() : fields.u16();
    range.increment = fields.u16();
    if (!fields.ok() || range.minimum > range.maximum) return std::nullopt;
    return range;
}

void MachineReading::merge(const MachineReading& newer) {
    takeOver(speedCentiKmh, newer.speedCentiKmh);
    takeOver(distanceMetres, newer.distanceMetres);
    takeOver(inclineTenths, newer.inclineTenths);
    takeOver(resistanceLevel, newer.resistanceLevel);
    takeOver(powerWatts, newer.powerWatts);
    takeOver(energyKcal, newer.energyKcal);
    takeOver(heartRate, newer.heartRate);
    takeOver(cadenceHalves, newer.cadenceHalves);
    takeOver(strokeCount, newer.strokeCount);
}

std::optional<MachineReading> decodeReading(MachineType type, std::span<const std::uint8_t> value) {
    FieldReader fields(value);
    // The cross trainer's flags take three bytes, the others' two.
    const unsigned flags = fields.unsignedField(type == MachineType::CrossTrainer ? 3 : 2);
    MachineReading reading;
    switch (type) {
        case MachineType::Treadmill:
            reading = readTreadmill(fields, flags);
            break;
        case MachineType::CrossTrainer:
            reading = readCrossTrainer(fields, flags);
            break;
        case MachineType::Rower:
            reading = readRower(fields, flags);
            break;
        case MachineType::IndoorBike:
            reading = readIndoorBike(fields, flags);
            break;
    }
    if (!fields.ok()) return std::nullopt;
    return reading;
}

std::vector<std::uint8_t> statusFrameFor(const MachineSetup& setup) {
    // The service speaks km/h, so the console is always metric.
    std::vector<std::uint8_t> frame{kStatusLead, kConsoleIsMetric, kindCode(setup)};
    if (setup.type == MachineType::Treadmill) {
        const SupportedRange speed = setup.speed.value_or(kDefaultSpeed);
        // The frame carries tenths of a km/h.
        frame.push_back(byteOf(nearest(speed.maximum / 10.0)));
        frame.push_back(byteOf(nearest(speed.minimum / 10.0)));
        const SupportedRange incline = setup.incline.value_or(kDefaultIncline);
        // The frame's inclines are whole percents and unsigned; the app never sends a
        // negative incline either, so a lower limit below 0 becomes 0.
        frame.push_back(byteOf(nearest(incline.maximum / 10.0)));
        frame.push_back(byteOf(nearest(incline.minimum / 10.0)));
    } else {
        const SupportedRange resistance = setup.resistance.value_or(kDefaultResistance);
        frame.push_back(byteOf(nearest(resistance.maximum / 10.0)));
        frame.push_back(byteOf(nearest(resistance.minimum / 10.0)));
        frame.push_back(0);
        frame.push_back(0);
    }
    frame.push_back(0);
    appendChecksum(frame);
    return frame;
}

std::vector<std::uint8_t> dataFrameFor(MachineType type, const MachineReading& reading,
                                       const ConsoleReport& report) {
    std::uint8_t flagsA = 0;
    std::uint8_t control = report.run == RunState::Running  ? kRunStateRunning
                           : report.run == RunState::Paused ? kRunStatePaused
                                                            : 0;
    if (report.modeKey == ModeKey::Held) control |= kModeKeyHeld;

    // Hundredths of a km up to 99.99 km, tenths beyond.
    int distance = reading.distanceMetres.value_or(0) / 10;
    if (distance > kMostDigits) {
        distance = reading.distanceMetres.value_or(0) / 100;
        flagsA |= kDistanceInTenths;
    }

    int mainValue = nearest(reading.speedCentiKmh.value_or(0) / 10.0);
    if (type == MachineType::Rower) {
        mainValue = reading.strokeCount.value_or(0);
    } else if (type == MachineType::IndoorBike && reading.cadenceHalves) {
        // A measured cadence is better than the app's estimate from the speed.
        mainValue = nearest(*reading.cadenceHalves / 2.0);
        flagsA |= kMainValueIsRpm;
    }

    const bool givesWatts = type != MachineType::Treadmill && reading.powerWatts.has_value();
    if (!givesWatts) flagsA |= kNoWatts;
    if (type == MachineType::Treadmill && report.safetyKey == SafetyKeyState::InPlace)
        flagsA |= kSafetyKeyInPlace;

    std::vector<std::uint8_t> frame{kDataLead, flagsA};
    appendDecimalDigits(frame, mainValue);
    appendDecimalDigits(frame, distance);
    appendDecimalDigits(frame, reading.energyKcal.value_or(0));
    frame.push_back(byteOf(reading.heartRate.value_or(0)));
    if (type == MachineType::Treadmill) {
        frame.push_back(control);
        frame.push_back(byteOf(nearest(reading.inclineTenths.value_or(0) / 10.0)));
    } else if (givesWatts && report.modeKey == ModeKey::Idle) {
        // Watts and the key states share these two bytes; with no key held they carry the
        // watts, as the app reads them then.
        appendDecimalDigits(frame, std::min(*reading.powerWatts, kMostWatts));
    } else {
        frame.push_back(control);
        frame.push_back(byteOf(reading.resistanceLevel.value_or(0)));
    }
    appendChecksum(frame);
    return frame;
}

}  // namespace pacelink::link
