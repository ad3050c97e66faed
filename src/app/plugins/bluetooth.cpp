/*
 * Talks to a fitness console through the bridge in frames of hex text that end in a checksum byte.
 * `install` puts the handlers into the state's slots; a new console connection then sends the
 * user's weight, and a status frame brings the machine's kind and limits. During a workout each
 * data frame is passed field by field to the state's hooks, and `loopSpeak` queues the control
 * frame that answers it. Each control frame sent arms a watch that asks again if no data frame
 * follows. Timers and slots go through `lifetime_`, so they do nothing once this object has gone.
 */
#include "app/plugins/bluetooth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "app/plugins/tools.h"
#include "engine/link/FrameAssembler.h"
#include "engine/link/Hex.h"

namespace pacelink::plugins {

namespace {

constexpr std::string_view kStatusLead = "40";
constexpr std::string_view kDataLead = "20";
// The same lead as `kStatusLead`, for the test on decoded bytes; the text form is for building
// frames.
constexpr std::uint8_t kStatusLeadByte = 0x40;
constexpr int kMetricUnitByte = 0x04;
constexpr int kUserFrameTag = 154;
// Compared as text with the upper-case frame. It is not decimal, so it has to be tested before the
// main value is read as a number.
constexpr std::string_view kNoSpeedMarker = "AAAE";

// Where the decimal-digit fields of a data frame start, in hex digits, each four long.
constexpr std::size_t kMainValueAt = 4;
// Offsets count digits from 0 while `byteAt` counts bytes from 1: digit 8 is where byte 5 starts,
// and four digits cover bytes 5 and 6.
constexpr std::size_t kDistanceAt = 8;
constexpr std::size_t kCaloriesAt = 12;
constexpr std::size_t kWattsAt = 18;
constexpr std::size_t kFieldDigits = 4;

// Positions in the eight binary digits of flag byte A, bit 1 first.
constexpr std::size_t kDistanceInTenthsBit = 0;
constexpr std::size_t kNoWattsBit = 2;
constexpr std::size_t kMainIsRpmBit = 3;

struct KindCode {
    int code;
    std::string_view device;
};

constexpr std::array<KindCode, 9> kKindCodes = {{
    {0x64, app::kDevTreadmill},
    {0x78, app::kDevBike},
    {0x8C, app::kDevElliptical},
    {0xA0, app::kDevStepper},
    {0xB0, app::kDevManualStepper},
    {0x96, app::kDevManualBike},
    {0x52, app::kDevRower},
    {0x86, app::kDevManualElliptical},
    {0x56, app::kDevManualRower},
}};

// Byte `n` of a validated frame, counted from 1, read base 16.
int byteAt(std::string_view frame, std::size_t n) {
    // Byte 2 starts at digit 2. The frame must be validated and long enough, as neither the digits
    // nor the length are checked here.
    const std::size_t at = 2 * (n - 1);
    return link::hexDigitValue(frame[at]) * 16 + link::hexDigitValue(frame[at + 1]);
}

std::string_view byteDigits(std::string_view frame, std::size_t n) {
    return frame.substr(2 * (n - 1), 2);
}

// Display texts are plain whole numbers in practice; anything absurd stays well defined.
constexpr double kLargestWhole = 1e15;

long long wholeNumber(double value) {
    // Clamped before the cast, because converting a double that long long cannot hold is
    // undefined.
    return static_cast<long long>(std::clamp(halvesUp(value), -kLargestWhole, kLargestWhole));
}

// The first digit is the highest: "01000001" gives 65. For eight digits this undoes `toBits`.
int fromBits(std::string_view bits) {
    int value = 0;
    for (const char bit : bits) value = value * 2 + (bit == '1' ? 1 : 0);
    return value;
}

// Wearables report a few dozen to a couple of hundred beats; beyond this it is no reading.
constexpr double kHighestHeartrate = 1000;

}  // namespace

Bluetooth::Bluetooth(app::AppState& state, ports::Scheduler& scheduler, ports::Bridge& bridge,
                     ports::Log& log, Database& database)
    : state_(state),
      scheduler_(scheduler),
      bridge_(bridge),
      log_(log),
      database_(database),
      lifetime_(scheduler) {}

// The sum of the bytes, cut to its lowest byte, as two hex digits. For "40009A46" it is 64 + 0 +
// 154 + 70 = 288, hex 120, so the result is "20". A pair with a digit that is not hex adds
// nothing, and a single digit left at the end is ignored.
std::string Bluetooth::getSumLowByte(std::string_view body) {
    long long sum = 0;
    for (std::size_t at = 0; at + 1 < body.size(); at += 2) {
        const int high = link::hexDigitValue(body[at]);
        const int low = link::hexDigitValue(body[at + 1]);
        if (high >= 0 && low >= 0) sum += high * 16 + low;
    }
    const std::string hex = int2hex(sum);
    // Relies on `int2hex` giving at least two digits; with fewer, the subtraction would wrap
    // round.
    return hex.substr(hex.size() - 2);
}

bool Bluetooth::checkSumLowByte(std::string_view frame) {
    if (frame.size() < 2) return false;
    // A comparison of text, so the frame's letters must be in the same case as those from
    // `int2hex`.
    return frame.substr(frame.size() - 2) == getSumLowByte(frame.substr(0, frame.size() - 2));
}

// The highest bit comes first, so index 0 is 0x80 and index 3 is 0x10: 0x90 gives "10010000".
std::string Bluetooth::toBits(int value) {
    std::string bits(8, '0');
    for (int bit = 0; bit < 8; ++bit) {
        if ((value >> (7 - bit)) & 1) bits[static_cast<std::size_t>(bit)] = '1';
    }
    return bits;
}

// A flag that was never set counts as not set.
std::string Bluetooth::getControlByte(std::optional<bool> flag) {
    return flag.value_or(false) ? "1" : "0";
}

// Takes the body without its checksum and adds it here, so callers must not add their own.
void Bluetooth::speak(const std::string& body) {
    if (state_.isSim) return;
    bridge_.speakString(body + getSumLowByte(body));
    // Control frames are watched for an answer; the frame with the user's weight starts with the
    // other lead and is not.
    if (body.starts_with(kDataLead)) awaitAnswer();
}

void Bluetooth::awaitAnswer() {
    // At most one watch runs: a newer control frame restarts the wait.
    scheduler_.cancel(answerWatch_);
    answerWatch_ = lifetime_.after(kAskAgainMs, [this] {
        // Cleared before asking again, because `askAgain` may arm a new watch whose number would
        // otherwise be wiped out.
        answerWatch_ = 0;
        askAgain();
    });
}

void Bluetooth::askAgain() {
    if (!state_.isStart || state_.isEnd || !state_.isConnected) return;
    // A frame already on its way asks for itself, and arms the next watch when it goes.
    if (waitingControlFrame_) return;
    if (!silenceLogged_) {
        // Logged once per silence; the next data frame clears the flag.
        log_.write("The console does not answer; asking again");
        silenceLogged_ = true;
    }
    // Builds a fresh body from the present state. `speak` arms the watch again, so the question
    // repeats until a data frame comes or the workout ends.
    speak(createCmd());
}

// Builds four bytes: the lead, the flags and two values, which are speed and incline on a
// treadmill, resistance and zero on other machines. The checksum is left to `speak`.
std::string Bluetooth::createCmd() const {
    const std::string pauseBits = state_.isPause ? "10" : "01";
    std::string body(kDataLead);
    if (state_.device == app::kDevTreadmill) {
        // With only the speed key held and no pause the digits are "010", "000" and "01", together
        // 01000001 or hex 41.
        const std::string bits = getControlByte(state_.isClickBtnMode) +
                                 getControlByte(state_.isClickBtnSpeed) +
                                 getControlByte(state_.isClickBtnIncline) + "000" + pauseBits;
        body += int2hex(fromBits(bits));
        double speed = shownNumber(state_.values.cmdSpeed, state_.cmdSpeed);
        // The inner maximum keeps the bounds in order, since `std::clamp` is undefined when the
        // upper one is below the lower. The limits are in the app's unit, so the clamp has to come
        // before the conversion.
        speed = std::clamp(speed, state_.minSpeed, std::max(state_.minSpeed, state_.maxSpeed));
        speed = app::appToConsole(speed, state_.isGetMetric, state_.setting.isMetric);
        // Speed travels in tenths: 8.5 becomes 85, hex 55.
        body += int2hex(wholeNumber(speed * 10));
        body += int2hex(wholeNumber(shownNumber(state_.values.cmdIncline, state_.cmdIncline)));
    } else {
        const std::string bits = getControlByte(state_.isClickBtnMode) +
                                 getControlByte(state_.isClickBtnResistance) + "0000" + pauseBits;
        body += int2hex(fromBits(bits));
        // Without the program display the resistance byte is zero, whatever level the state holds.
        body += state_.shows.program
                    ? int2hex(wholeNumber(shownNumber(state_.values.cmdResistance, state_.cmdResistance)))
                    : "00";
        // Fills the place of the treadmill's incline, so both kinds of body have the same length.
        body += "00";
    }
    return body;
}

void Bluetooth::sendUserData() {
    // A row that cannot be read leaves the state's earlier copy in use.
    if (std::optional<UserRow> user = database_.getCurrentUser()) state_.user = std::move(*user);
    if (std::optional<SettingRow> setting = database_.getSetting()) state_.setting = *setting;
    const int weight = std::clamp(state_.user.mweight, 0, kMaxFrameWeight);
    const std::string body = std::string(kStatusLead) + "00" + int2hex(kUserFrameTag) + int2hex(weight);
    // The body is captured now, so a change of user during the delay does not alter this frame.
    lifetime_.after(kUserFrameDelayMs, [this, body] { speak(body); });
}

void Bluetooth::readMessage(const std::string& hex) {
    const std::optional<std::vector<std::uint8_t>> bytes = link::fromHex(hex);
    // Text that is not hex or not a whole frame is dropped without a log entry.
    if (!bytes || !link::FrameAssembler::isFrame(*bytes)) return;
    // The fields are read from the digits, some of them as decimal, so the frame is taken
    // as upper-case text from here on.
    const std::string frame = link::toHex(*bytes);
    // Whatever passes the frame check without the status lead is read as a data frame.
    if (bytes->front() == kStatusLeadByte) {
        readStatusFrame(frame);
    } else {
        readDataFrame(frame);
    }
}

void Bluetooth::readStatusFrame(std::string_view frame) {
    // Set first, because `speedLimit` below converts from this unit.
    state_.isGetMetric = byteAt(frame, 2) == kMetricUnitByte ? app::kMetric : app::kImperial;

    const int code = byteAt(frame, 3);
    const auto kind = std::find_if(kKindCodes.begin(), kKindCodes.end(),
                                   [code](const KindCode& entry) { return entry.code == code; });
    // An unlisted code keeps the device already in the state. This must come before
    // `getShowTable`, which is given the state with the new kind in it.
    if (kind != kKindCodes.end()) state_.device = std::string(kind->device);
    app::getShowTable(state_);

    // Turns a byte in tenths of the console's unit into the app's unit with one decimal: 120 is
    // 12.0 before the conversion.
    const auto speedLimit = [this](int tenths) {
        return roundToDecimals(app::consoleToApp(tenths / 10.0, state_.isGetMetric, state_.setting.isMetric), 1);
    };
    const int upper = byteAt(frame, 4);
    const int lower = byteAt(frame, 5);
    // One byte serves both kinds of machine: 120 is a top speed of 12.0 console units for a
    // treadmill and the level 120 as a resistance.
    state_.maxSpeed = speedLimit(upper);
    state_.maxResistance = upper;
    state_.minSpeed = speedLimit(lower);
    state_.minResistance = lower;
    state_.maxIncline = byteAt(frame, 6);
    state_.minIncline = byteAt(frame, 7);

    state_.isEndDeviceStatusQuery = true;
    state_.canTouch = true;
    // Called last, so the hook sees the limits, the device and the finished query.
    app::callHook(state_.refreshBtnConnect);
}

// Reads four hex digits as if they were decimal: "0125" is 125, not 293. A digit from A to F makes
// the field invalid, which is logged, and the caller then skips that field alone.
std::optional<int> Bluetooth::decimalField(std::string_view frame, std::size_t digitFrom,
                                           std::string_view fieldName) {
    const std::string_view digits = frame.substr(digitFrom, kFieldDigits);
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            log_.write("Data frame " + std::string(frame) + ": the " + std::string(fieldName) +
                       " field is not decimal, skipped");
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

void Bluetooth::readDataFrame(std::string_view frame) {
    // Any data frame counts as the answer, even one that arrives when no workout runs.
    scheduler_.cancel(answerWatch_);
    answerWatch_ = 0;
    silenceLogged_ = false;
    if (state_.isStart && !state_.isEnd) {
        const std::string bitsA = toBits(byteAt(frame, 2));
        const std::string bitsB = toBits(byteAt(frame, 10));
        const bool isTreadmill = state_.device == app::kDevTreadmill;

        const bool showWatts = bitsA[kNoWattsBit] == '0' && !isTreadmill;
        for (const display::Handle<display::Object>& handle : {state_.values.watt, state_.values.wattLabel}) {
            if (const std::shared_ptr<display::Object> shown = handle.lock()) shown->isVisible = showWatts;
        }

        app::callHook(state_.readStatus2, bitsB);

        // The number itself is not used here, just its validity; the hook gets the digits and the
        // divisor. "0125" stands for 12.5 with the divisor 10 and for 1.25 with 100.
        if (decimalField(frame, kDistanceAt, "distance")) {
            const int divisor = bitsA[kDistanceInTenthsBit] == '1' ? 10 : 100;
            app::callHook(state_.readDistance, std::string(frame.substr(kDistanceAt, kFieldDigits)), divisor);
        }

        if (frame.substr(kMainValueAt, kFieldDigits) == kNoSpeedMarker) {
            // -1 tells the hook that the console gave no speed; no rpm is estimated in that case.
            app::callHook(state_.readSpeed, -1.0);
        } else if (bitsA[kMainIsRpmBit] == '1') {
            // Remembered beyond this frame: once a machine has sent real rpm, later speed frames
            // no longer produce an estimate. `connecting` resets it.
            state_.rpmDevice = true;
            if (const std::optional<int> rpm = decimalField(frame, kMainValueAt, "rpm")) {
                app::callHook(state_.readRpm, *rpm);
            }
        } else if (app::isCountDevice(state_.device)) {
            if (const std::optional<int> count = decimalField(frame, kMainValueAt, "count")) {
                app::callHook(state_.readCount, *count);
            }
        } else if (const std::optional<int> speed = decimalField(frame, kMainValueAt, "speed")) {
            app::callHook(state_.readSpeed, *speed / 10.0);
            if (!state_.rpmDevice) {
                // Works from the state's speed and not the frame's, after the `readSpeed` hook has
                // had the new value.
                double estimate = halvesUp(state_.speed * kRpmPerSpeed);
                if (state_.setting.isMetric == app::kImperial) {
                    estimate = halvesUp(estimate * app::kKmPerMile);
                }
                app::callHook(state_.readRpm, static_cast<int>(estimate));
            }
        }

        if (const std::optional<int> cal = decimalField(frame, kCaloriesAt, "calories")) {
            app::callHook(state_.readCal, *cal);
        }

        state_.deviceHeartrate = byteAt(frame, 9);
        app::callHook(state_.readHeartrate, state_.deviceHeartrate);

        const std::string lastByte(byteDigits(frame, 11));
        if (isTreadmill) {
            app::callHook(state_.readIncline, lastByte);
            app::callHook(state_.readStatus, bitsA);
        } else {
            app::callHook(state_.readResistance, lastByte);
            // While a key is held the watts are not read, so the last value stands.
            const bool keyHeld = state_.isClickBtnMode || state_.isClickBtnSpeed ||
                                 state_.isClickBtnIncline || state_.isClickBtnResistance;
            if (!keyHeld) {
                if (const std::optional<int> watt = decimalField(frame, kWattsAt, "watts")) {
                    app::callHook(state_.readWatt, *watt);
                }
            }
        }

        // Copied after the hooks, so the copies hold what this frame led to.
        state_.Btime = state_.time;
        state_.Bcal = state_.cal;
        state_.Bstep = state_.step;
        state_.Brpm = state_.rpm;
        state_.Bwatt = state_.watt;
        state_.Bheart = state_.heart;
        state_.Bdetail = state_.detail;
        state_.Bdistance = state_.distance;
    }
    // Outside the test above, because a workout marked ended still needs this call: it is what
    // runs `stopGame`.
    loopSpeak();
}

void Bluetooth::connecting() {
    // A wearable's connection leaves the console's flags alone and sends no user frame.
    if (!state_.isConnectHeartWear.value_or(false)) {
        state_.isEndDeviceStatusQuery = false;
        state_.isConnected = true;
        state_.canTouch = false;
        app::callHook(state_.refreshBtnConnect);
        sendUserData();
    }
    state_.rpmDevice = false;
}

void Bluetooth::disconnecting() {
    log_.write("Bluetooth disconnecting event");
    // The loss of a wearable is logged but does not touch the console's state.
    if (state_.isConnectHeartWear.value_or(false)) return;
    state_.isEndDeviceStatusQuery = false;
    state_.isConnected = false;
    app::callHook(state_.refreshBtnConnect);
    // Closed after the hook, because a hook that goes through `UIBase::refreshConnectButton` opens
    // the gate.
    state_.canTouch = false;

    // The toolkit may run the release after this object has gone.
    const auto openGateLater =
        lifetime_.bind([this] { lifetime_.after(kTouchAfterBreakMs, [this] { state_.canTouch = true; }); });
    if (!showConnectionBreakBox) {
        log_.write("WIN_DIS_ALERT: no widget toolkit to show it");
        // With no box there is no release to wait for, so the delay starts at once; otherwise the
        // gate would stay closed.
        openGateLater();
        return;
    }
    ConnectionBreakBox box;
    box.width = state_.screenW / 2;
    box.theme = state_.theme;
    box.onRelease = openGateLater;
    app::callHook(showConnectionBreakBox, box);
}

void Bluetooth::readHeartFromWear(const std::string& text) {
    const std::optional<double> value = parseNumber(text);
    // Negative or absurd readings are logged and dropped, and the last good one stays in the
    // state.
    if (!value || *value < 0 || *value > kHighestHeartrate) {
        log_.write("Wearable heart rate is not a number: " + text);
        return;
    }
    state_.wearHeartrate = static_cast<int>(halvesUp(*value));
    app::callHook(state_.readHeartrate, state_.wearHeartrate);
    // A reading of 0 still goes to the hook, but the text on the screen keeps the last positive
    // one.
    if (state_.wearHeartrate > 0) {
        if (const std::shared_ptr<display::Text> shown = state_.wearHeartValue.lock()) {
            shown->text = numberToText(state_.wearHeartrate);
        }
    }
}

// Queues one control frame for a running workout. For one that is marked ended it runs `stopGame`
// instead and sends nothing.
void Bluetooth::loopSpeak() {
    if (!state_.isStart) return;
    if (state_.isEnd) {
        app::callHook(state_.stopGame);
        return;
    }
    const bool chainWaits = waitingControlFrame_.has_value();
    // A newer body replaces the one that waits, and the timer already running sends it. Two data
    // frames within the delay therefore lead to one control frame, built from the state after the
    // second.
    waitingControlFrame_ = createCmd();
    if (!chainWaits) lifetime_.after(kControlFrameDelayMs, [this] { sendWaitingControlFrame(); });
}

void Bluetooth::sendWaitingControlFrame() {
    if (!waitingControlFrame_) return;
    const std::string body = std::move(*waitingControlFrame_);
    // Emptied before the return below. A body left here would make `loopSpeak` believe that a
    // timer is still running, and no further control frame would be sent.
    waitingControlFrame_.reset();
    // Once stopGame has run the console has been told to stop; a frame of the workout that
    // waited would start its belt again between the stop frames. A workout that a mode has
    // only marked ended still sends it, since the answer to it is what runs stopGame.
    if (!state_.isStart) return;
    speak(body);
}

void Bluetooth::install() {
    // The slots may outlive this object in the state; they then do nothing.
    state_.readMessage = lifetime_.bind([this](const std::string& hex) { readMessage(hex); });
    state_.connecting = lifetime_.bind([this] { connecting(); });
    state_.disconnecting = lifetime_.bind([this] { disconnecting(); });
    state_.readHeartFromWear = lifetime_.bind([this](const std::string& text) { readHeartFromWear(text); });
    state_.speak = lifetime_.bind([this](const std::string& body) { speak(body); });
    state_.createCmd = lifetime_.bind([this] { return createCmd(); });
    state_.loopSpeak = lifetime_.bind([this] { loopSpeak(); });
    state_.sendUserData = lifetime_.bind([this] { sendUserData(); });
}

// The text on the screen takes precedence over the state's value, which is used when the text
// object is gone or does not parse as a number.
double Bluetooth::shownNumber(const display::Handle<display::Text>& handle, double fallback) {
    const std::shared_ptr<display::Text> shown = handle.lock();
    if (!shown) return fallback;
    return parseNumber(shown->text).value_or(fallback);
}

}  // namespace pacelink::plugins
