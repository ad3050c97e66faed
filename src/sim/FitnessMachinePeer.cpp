/*
 * Plays a fitness machine that speaks the Bluetooth service's characteristics as text lines, with
 * a simulated console behind it. A client's control writes enter through receive and change only
 * the wanted run state and targets; a repeating tick then carries these to the console as a
 * control frame. The console's frames come back through heardConsole, which turns keys into status
 * lines and readings into data notifications, all leaving through onLine. The run state is shared
 * by both directions, so a key pressed on the console also alters what the next tick asks for.
 * After each connected call a client must request control before any other command is obeyed.
 */
#include "sim/FitnessMachinePeer.h"

#include <numeric>

#include "engine/link/FitnessLines.h"
#include "engine/link/FrameAssembler.h"
#include "engine/link/Hex.h"

namespace pacelink::sim {

namespace {

using link::FitnessCharacteristic;
using link::MachineType;
using Run = link::RunState;
using Bytes = std::vector<std::uint8_t>;

// Control Point op codes and result codes.
constexpr std::uint8_t kRequestControl = 0x00;
constexpr std::uint8_t kReset = 0x01;
constexpr std::uint8_t kSetTargetSpeed = 0x02;
constexpr std::uint8_t kSetTargetInclination = 0x03;
constexpr std::uint8_t kSetTargetResistance = 0x04;
constexpr std::uint8_t kStartOrResume = 0x07;
constexpr std::uint8_t kStopOrPause = 0x08;
constexpr std::uint8_t kResponseCode = 0x80;
constexpr std::uint8_t kSuccess = 0x01;
constexpr std::uint8_t kNotSupported = 0x02;
constexpr std::uint8_t kInvalidParameter = 0x03;
constexpr std::uint8_t kControlNotPermitted = 0x05;

// Flag bytes of the console's data frame.
constexpr std::uint8_t kDistanceInTenths = 0x80;
constexpr std::uint8_t kSafetyKeyInPlace = 0x40;
constexpr std::uint8_t kMainValueIsRpm = 0x10;
constexpr std::uint8_t kModeKeyHeld = 0x80;
// When all three of these bits are clear on a machine that gives watts, the same byte holds the
// upper two digits of the power instead of keys.
constexpr std::uint8_t kAnyKeyHeld = 0xE0;
constexpr std::size_t kDataLength = 12;

// Writes the low byte first and drops whatever does not fit the width: 0x018C in two bytes becomes
// 8C 01.
void appendLittleEndian(Bytes& value, int number, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        value.push_back(static_cast<std::uint8_t>((number >> (8 * i)) & 0xFF));
}

// Two bytes of decimal digits, one a hex digit; a digit above 9 (the no-speed marker)
// makes the field 0.
int decimalDigits(std::uint8_t high, std::uint8_t low) {
    int value = 0;
    for (std::uint8_t byte : {high, low}) {
        // The high half of each byte comes first, so 0x12 and 0x34 give 1234 and the result stays
        // within 0 to 9999.
        for (int digit : {byte >> 4, byte & 0x0F}) {
            if (digit > 9) return 0;
            value = value * 10 + digit;
        }
    }
    return value;
}

// The control frame's run bits; reportKeys reads the same coding back from the console's key byte.
std::uint8_t runBits(Run run) {
    switch (run) {
        case Run::Running:
            return 0x01;
        case Run::Paused:
            return 0x02;
        case Run::Stopped:
            return 0x00;
    }
    return 0x00;
}

// One data frame decoded into plain numbers. The watts stay empty when the frame carries keys in
// their place, and notification then sends the resistance instead.
struct ConsoleValues {
    int mainValue = 0;
    int distanceMetres = 0;
    int calories = 0;
    int heartRate = 0;
    std::optional<int> watts;
    int inclineOrResistance = 0;
};

}  // namespace

// Both steppers map to nothing, and the constructor then falls back to the treadmill type, so a
// caller that wants to turn them away has to ask here first.
std::optional<MachineType> FitnessMachinePeer::machineTypeFor(Kind kind) {
    switch (kind) {
        case Kind::Treadmill:
            return MachineType::Treadmill;
        case Kind::Bike:
        case Kind::ManualBike:
            return MachineType::IndoorBike;
        case Kind::Elliptical:
        case Kind::ManualElliptical:
            return MachineType::CrossTrainer;
        case Kind::Rower:
        case Kind::ManualRower:
            return MachineType::Rower;
        case Kind::Stepper:
        case Kind::ManualStepper:
            return std::nullopt;
    }
    return std::nullopt;
}

// Targets start at the lower limits, so the first tick already carries values within the range.
// The frame handler is set before that tick is scheduled.
FitnessMachinePeer::FitnessMachinePeer(ports::Scheduler& scheduler, const Config& config)
    : config_(config),
      type_(machineTypeFor(config.kind).value_or(MachineType::Treadmill)),
      console_(scheduler, config),
      speedTenths_(config.limits.speedMin),
      incline_(config.limits.inclineMin),
      resistance_(config.limits.resistanceMin),
      lifetime_(scheduler) {
    console_.onFrame = [this](const std::string& hex) { heardConsole(hex); };
    lifetime_.after(kNotifyEveryMs, [this] { tick(); });
}

// Takes control away from an earlier client but leaves the run state and targets as they are. The
// service line goes out first, then the features, then the ranges.
void FitnessMachinePeer::connected() {
    controlled_ = false;
    const Limits& limits = config_.limits;
    const bool treadmill = type_ == MachineType::Treadmill;
    const KindTraits& kind = traits(config_.kind);
    // Distance, energy and heart rate always; incline on the treadmill, resistance and
    // power on the others when they have them.
    std::uint32_t machineFeatures = 0x0604;
    // A bike that gives watts ends up with 0x0604 + 0x0080 + 0x4000 = 0x4684, a treadmill with
    // 0x060C.
    machineFeatures |= treadmill ? 0x0008 : 0x0080;
    if (kind.givesWatts) machineFeatures |= 0x4000;
    // Must agree with carryOut, which answers "not supported" for the targets left out here: a
    // manual machine offers none.
    const std::uint32_t targets = treadmill ? 0x03 : kind.runsPrograms ? 0x04 : 0x00;
    Bytes feature;
    appendLittleEndian(feature, static_cast<int>(machineFeatures), 4);
    appendLittleEndian(feature, static_cast<int>(targets), 4);

    // Minimum, maximum and increment, two bytes each. The increment of 10 is one step of the
    // console: speed limits of 8 and 160 go out as 80, 1600 and 10.
    auto range = [](int minimum, int maximum) {
        Bytes value;
        appendLittleEndian(value, minimum, 2);
        appendLittleEndian(value, maximum, 2);
        appendLittleEndian(value, 10, 2);
        return value;
    };
    // The console's limits are tenths of a km/h and whole percents or levels; the
    // service's are hundredths and tenths.
    std::vector<std::pair<FitnessCharacteristic, Bytes>> values{{FitnessCharacteristic::Feature, feature}};
    if (treadmill) {
        values.emplace_back(FitnessCharacteristic::SpeedRange,
                            range(limits.speedMin * 10, limits.speedMax * 10));
        values.emplace_back(FitnessCharacteristic::InclineRange,
                            range(limits.inclineMin * 10, limits.inclineMax * 10));
    } else {
        values.emplace_back(FitnessCharacteristic::ResistanceRange,
                            range(limits.resistanceMin * 10, limits.resistanceMax * 10));
    }
    std::vector<std::string> lines{link::serviceLine(type_)};
    for (const auto& [characteristic, value] : values)
        lines.push_back(link::fitnessLine(static_cast<std::uint16_t>(characteristic), value));
    // The task holds its own copy of the lines, since the local vector is gone by the time it
    // runs.
    lifetime_.after(0, [this, lines] {
        for (const std::string& line : lines) {
            if (onLine) onLine(line);
        }
    });
}

void FitnessMachinePeer::receive(const std::string& line) {
    const auto parsed = link::parseFitnessLine(line);
    // Anything but a control point write is dropped without an answer. The test for an empty value
    // protects the reads of request[0] further on.
    if (!parsed || parsed->uuid != static_cast<std::uint16_t>(FitnessCharacteristic::ControlPoint) ||
        parsed->value.empty()) {
        return;
    }
    answer(parsed->value);
}

// Replies with the op code echoed between the response code and the result: a start gives 80 07
// 01, or 80 07 05 from a client without control. The console itself hears of the change only at
// the next tick.
void FitnessMachinePeer::answer(const Bytes& request) {
    const std::uint8_t result = carryOut(request);
    sendLater(FitnessCharacteristic::ControlPoint, {kResponseCode, request[0], result});
}

// Needs at least one byte. The request for control is handled before the permission check, as
// otherwise no client could ever gain it; any other op code, even an unknown one, is refused first
// for lack of control.
std::uint8_t FitnessMachinePeer::carryOut(const Bytes& request) {
    const std::uint8_t opCode = request[0];
    if (opCode == kRequestControl) {
        controlled_ = true;
        return kSuccess;
    }
    if (!controlled_) return kControlNotPermitted;
    const Limits& limits = config_.limits;
    const bool treadmill = type_ == MachineType::Treadmill;
    // A treadmill target of two bytes in tenths of the console's unit or finer, taken over
    // when it lies within the limits.
    auto takeTarget = [&](link::RangeSign sign, int perConsoleUnit, int minimum, int maximum, int& target) {
        if (!treadmill) return kNotSupported;
        if (request.size() != 3) return kInvalidParameter;
        const int raw = request[1] | request[2] << 8;
        // The cast gives the incline its sign back. Division drops what is finer than a console
        // unit: bytes D2 04 are 1234 hundredths and become 123 tenths.
        const int value =
            (sign == link::RangeSign::Signed ? static_cast<std::int16_t>(raw) : raw) / perConsoleUnit;
        // A value outside the limits is refused, not clamped, and the previous target stays in
        // force.
        if (value < minimum || value > maximum) return kInvalidParameter;
        target = value;
        return kSuccess;
    };
    switch (opCode) {
        case kReset:
            // Setting both states together keeps reportKeys from announcing a state that the
            // client chose itself. Reset also ends control, so the client has to request it again;
            // the targets are kept.
            run_ = reportedRun_ = Run::Stopped;
            controlled_ = false;
            return kSuccess;
        case kSetTargetSpeed:
            return takeTarget(link::RangeSign::Unsigned, 10, limits.speedMin, limits.speedMax, speedTenths_);
        case kSetTargetInclination:
            return takeTarget(link::RangeSign::Signed, 10, limits.inclineMin, limits.inclineMax, incline_);
        case kSetTargetResistance: {
            if (treadmill || !traits(config_.kind).runsPrograms) return kNotSupported;
            if (request.size() != 2) return kInvalidParameter;
            // The request has one byte in tenths of a level: 80 asks for level 8, and 25 is the
            // highest level it can name.
            const int level = request[1] / 10;
            if (level < limits.resistanceMin || level > limits.resistanceMax) return kInvalidParameter;
            resistance_ = level;
            return kSuccess;
        }
        case kStartOrResume:
            run_ = reportedRun_ = Run::Running;
            return kSuccess;
        case kStopOrPause:
            // The parameter tells stop (1) from pause (2), and it is checked before any state
            // changes.
            if (request.size() != 2 || (request[1] != 0x01 && request[1] != 0x02)) return kInvalidParameter;
            run_ = reportedRun_ = request[1] == 0x01 ? Run::Stopped : Run::Paused;
            return kSuccess;
        default:
            return kNotSupported;
    }
}

// Repeats the whole wanted state each time, so a command needs no frame of its own. Speed and
// resistance get one byte, which holds them only while the limits lie within 0 to 255, as
// fitToBytes makes them.
void FitnessMachinePeer::tick() {
    const bool treadmill = type_ == MachineType::Treadmill;
    Bytes frame{0x20, runBits(run_), static_cast<std::uint8_t>(treadmill ? speedTenths_ : resistance_),
                static_cast<std::uint8_t>(treadmill ? incline_ : 0)};
    // The last byte is the sum of the others modulo 256: running at speed 80 with incline 2 gives
    // 0x20 + 0x01 + 0x50 + 0x02 = 0x73.
    frame.push_back(static_cast<std::uint8_t>(std::accumulate(frame.begin(), frame.end(), 0u) & 0xFF));
    lifetime_.after(kNotifyEveryMs, [this] { tick(); });
    console_.receive(link::toHex(frame));
}

// Ignores what does not have the shape of a data frame. A frame of the right shape that fails the
// frame check yields a cut notification and leaves keys and run state alone; a good one reports
// its keys first, then its data.
void FitnessMachinePeer::heardConsole(const std::string& hex) {
    const auto frame = link::fromHex(hex);
    if (!frame || frame->size() != kDataLength || frame->front() != 0x20) return;
    if (!link::FrameAssembler::isFrame(*frame)) {
        // The console's corrupt frame becomes a notification cut short, which a client
        // must drop just the same.
        Bytes cut = notification(*frame);
        // Three bytes hold little more than the flags, which still promise the fields that were
        // cut off.
        cut.resize(3);
        return sendLater(link::dataCharacteristic(type_), std::move(cut));
    }
    const std::uint8_t flagsA = (*frame)[1];
    const std::uint8_t keys = (*frame)[9];
    // Where power shares the key byte, bytes 01 20 mean 120 W and no key, so reportKeys is given
    // 0.
    const bool keysThere =
        type_ == MachineType::Treadmill || !traits(config_.kind).givesWatts || (keys & kAnyKeyHeld) != 0;
    reportKeys(flagsA, keysThere ? keys : 0);
    sendLater(link::dataCharacteristic(type_), notification(*frame));
}

// Turns the levels seen in every frame into status lines sent only on a change, so a key held over
// many frames is reported once.
void FitnessMachinePeer::reportKeys(std::uint8_t flagsA, std::uint8_t keys) {
    if (type_ == MachineType::Treadmill) {
        const bool pulled = (flagsA & kSafetyKeyInPlace) == 0;
        if (pulled && !safetyKeyPulled_) {
            // Recording the stop as reported also keeps a stop key in the same frame from sending
            // a second status.
            run_ = reportedRun_ = Run::Stopped;
            sendLater(FitnessCharacteristic::Status, {0x03});
        }
        safetyKeyPulled_ = pulled;
    }
    if ((keys & kModeKeyHeld) == 0) return;
    const std::uint8_t bits = keys & 0x03;
    // Both bits set count as stopped, just as neither does.
    const Run state = bits == 0x01 ? Run::Running : bits == 0x02 ? Run::Paused : Run::Stopped;
    if (state == reportedRun_) return;
    // The wanted state has to follow the key, or the next tick would order the console back to the
    // old one.
    run_ = reportedRun_ = state;
    if (state == Run::Running) return sendLater(FitnessCharacteristic::Status, {0x04});
    sendLater(FitnessCharacteristic::Status,
              {0x02, static_cast<std::uint8_t>(state == Run::Stopped ? 1 : 2)});
}

// Reads bytes 1 to 10, so the caller must have checked the length. It does not look at the check
// byte and changes no state, which lets heardConsole use it for a corrupt frame too.
std::vector<std::uint8_t> FitnessMachinePeer::notification(std::span<const std::uint8_t> frame) const {
    ConsoleValues values;
    const std::uint8_t flagsA = frame[1];
    values.mainValue = decimalDigits(frame[2], frame[3]);
    // The digits 0123 become 1230 metres, or 12300 with the flag set. The largest result, 999900,
    // is why the distance fields below take three bytes.
    values.distanceMetres = decimalDigits(frame[4], frame[5]) * ((flagsA & kDistanceInTenths) ? 100 : 10);
    values.calories = decimalDigits(frame[6], frame[7]);
    values.heartRate = frame[8];
    // With no key held, bytes 9 and 10 are the four digits of the power, so byte 10 cannot be read
    // as a level.
    const bool wattsThere =
        type_ != MachineType::Treadmill && traits(config_.kind).givesWatts && (frame[9] & kAnyKeyHeld) == 0;
    if (wattsThere) {
        values.watts = decimalDigits(frame[9], frame[10]);
        values.inclineOrResistance = resistance_;
    } else {
        values.inclineOrResistance = frame[10];
    }
    const bool rpm = (flagsA & kMainValueIsRpm) != 0;

    Bytes value;
    // Every type ends with the energy block (total, per hour, per minute) and the heart rate.
    auto energyAndHeart = [&] {
        appendLittleEndian(value, values.calories, 2);
        // The rates per hour and per minute are sent as 0; only the total comes from the console.
        appendLittleEndian(value, 0, 2);
        value.push_back(0);
        value.push_back(static_cast<std::uint8_t>(values.heartRate));
    };
    switch (type_) {
        case MachineType::Treadmill:
            // Distance, incline and ramp angle, energy, heart rate.
            appendLittleEndian(value, 0x018C, 2);
            // Tenths on the console, hundredths in the notification.
            appendLittleEndian(value, values.mainValue * 10, 2);
            appendLittleEndian(value, values.distanceMetres, 3);
            appendLittleEndian(value, values.inclineOrResistance * 10, 2);
            // The ramp angle shares its flag bit with the incline, so its two bytes must be there
            // even though it is 0.
            appendLittleEndian(value, 0, 2);
            energyAndHeart();
            break;
        case MachineType::IndoorBike:
            // Cadence when the console counts it, distance, resistance or power, energy,
            // heart rate.
            appendLittleEndian(value, 0x0310 | (rpm ? 0x04 : 0) | (values.watts ? 0x40 : 0x20), 2);
            // The speed field has to be present whatever the console counts, so it is 0 when the
            // main value is a cadence. Cadence travels in half revolutions: 60 per minute is sent
            // as 120.
            appendLittleEndian(value, rpm ? 0 : values.mainValue * 10, 2);
            if (rpm) appendLittleEndian(value, values.mainValue * 2, 2);
            appendLittleEndian(value, values.distanceMetres, 3);
            appendLittleEndian(value, values.watts.value_or(values.inclineOrResistance), 2);
            energyAndHeart();
            break;
        case MachineType::CrossTrainer:
            // This type has three flag bytes where the others have two. Exactly one of the power
            // and resistance bits is set, matching the single field written for them.
            appendLittleEndian(value, 0x0C04 | (values.watts ? 0x100 : 0x80), 3);
            appendLittleEndian(value, values.mainValue * 10, 2);
            appendLittleEndian(value, values.distanceMetres, 3);
            appendLittleEndian(value, values.watts.value_or(values.inclineOrResistance), 2);
            energyAndHeart();
            break;
        case MachineType::Rower:
            // Stroke rate and count, distance, power or resistance, energy, heart rate.
            appendLittleEndian(value, 0x0304 | (values.watts ? 0x20 : 0x80), 2);
            // The rate is the kind's fixed cadence in half strokes, 26 becoming 52, and not a
            // reading from the frame.
            value.push_back(static_cast<std::uint8_t>(traits(config_.kind).cadence * 2));
            appendLittleEndian(value, values.mainValue, 2);
            appendLittleEndian(value, values.distanceMetres, 3);
            appendLittleEndian(value, values.watts.value_or(values.inclineOrResistance), 2);
            energyAndHeart();
            break;
    }
    return value;
}

// The line is built at once but handed over from a scheduled task, and onLine is looked up only
// then, so a handler set or cleared in between counts.
void FitnessMachinePeer::sendLater(FitnessCharacteristic characteristic, std::vector<std::uint8_t> value) {
    lifetime_.after(0, [this, line = link::fitnessLine(static_cast<std::uint16_t>(characteristic), value)] {
        if (onLine) onLine(line);
    });
}

}  // namespace pacelink::sim
