/*
 * Stands between an app that speaks console frames and a machine that speaks the fitness machine
 * service. Values from the machine enter through received(): they fill the setup, merge into one
 * running record that is sent on as data frames, or settle the request in flight. Frames from the
 * app enter through fromApp(), which answers a status request itself and turns control frames into
 * Control Point requests. Those pass through one queue with a single request in flight, and an
 * answer or a timeout lets the next one go. The run state and the last targets are shared by both
 * directions, so that only changes are sent.
 */
#include "engine/link/FitnessMachineLink.h"
#include "engine/link/FrameLayout.h"

#include <algorithm>

namespace pacelink::link {

namespace {

// A control frame must have exactly this length, and its last byte is not read; a status request
// may be longer than its minimum.
constexpr std::size_t kControlLength = 5;
constexpr std::size_t kShortestUserFrame = 5;

// Control Point op codes and the parameters of "stop or pause".
constexpr std::uint8_t kRequestControl = 0x00;
constexpr std::uint8_t kSetTargetSpeed = 0x02;
constexpr std::uint8_t kSetTargetInclination = 0x03;
constexpr std::uint8_t kSetTargetResistance = 0x04;
constexpr std::uint8_t kStartOrResume = 0x07;
constexpr std::uint8_t kStopOrPause = 0x08;
constexpr std::uint8_t kStop = 0x01;
constexpr std::uint8_t kPause = 0x02;
constexpr std::uint8_t kResponseCode = 0x80;

// Control Point result codes.
constexpr std::uint8_t kSuccess = 0x01;
constexpr std::uint8_t kNotSupported = 0x02;
constexpr std::uint8_t kControlNotPermitted = 0x05;

// Fitness Machine Status op codes.
constexpr std::uint8_t kStatusReset = 0x01;
constexpr std::uint8_t kStatusStoppedOrPaused = 0x02;
constexpr std::uint8_t kStatusSafetyKey = 0x03;
constexpr std::uint8_t kStatusStarted = 0x04;
constexpr std::uint8_t kStatusControlLost = 0xFF;

// The resistance target is one unsigned byte in tenths of a level.
constexpr int kMostResistanceTenths = 255;

const char* const kPrefix = "Fitness machine: ";

std::string requestName(std::uint8_t opCode) {
    switch (opCode) {
        case kRequestControl:
            return "the request for control";
        case kSetTargetSpeed:
            return "the target speed";
        case kSetTargetInclination:
            return "the target incline";
        case kSetTargetResistance:
            return "the target resistance";
        case kStartOrResume:
            return "the start";
        case kStopOrPause:
            return "the stop or pause";
        default:
            return "request " + std::to_string(opCode);
    }
}

std::string resultName(std::uint8_t result) {
    switch (result) {
        case kNotSupported:
            return "not supported";
        case 0x03:
            return "invalid parameter";
        case 0x04:
            return "operation failed";
        case kControlNotPermitted:
            return "control not permitted";
        default:
            return "result " + std::to_string(result);
    }
}

// Low byte first, as the service's fields are: 550 is 0x0226 and becomes 26 02.
std::vector<std::uint8_t> littleEndian16(int value) {
    const auto bits = static_cast<std::uint16_t>(value);
    return {static_cast<std::uint8_t>(bits & 0xFF), static_cast<std::uint8_t>(bits >> 8)};
}

// Requests of one kind, of which only the newest matters while they wait: one target each,
// and the run state, which start and stop-or-pause both set.
std::uint8_t kindOf(std::uint8_t opCode) {
    return opCode == kStopOrPause ? kStartOrResume : opCode;
}

// A request for control is left out, since queue() keeps that one from being doubled by a check of
// its own.
bool replacesWaiting(std::uint8_t opCode) {
    return opCode == kSetTargetSpeed || opCode == kSetTargetInclination || opCode == kSetTargetResistance ||
           kindOf(opCode) == kStartOrResume;
}

}  // namespace

FitnessMachineLink::FitnessMachineLink(MachineType type, ports::Scheduler& scheduler, ports::Log& log)
    : log_(log), scheduler_(scheduler), lifetime_(scheduler) {
    setup_.type = type;
}

void FitnessMachineLink::received(FitnessCharacteristic characteristic, std::span<const std::uint8_t> value) {
    auto readRange = [&](std::optional<SupportedRange>& kept, RangeSign sign, const char* what) {
        // The result is kept even when decoding fails, so a malformed value also discards a range
        // that was read before.
        kept = decodeRange(value, sign);
        if (!kept)
            log_.write(std::string(kPrefix) + "the " + what + " range is malformed; the defaults apply");
    };
    switch (characteristic) {
        case FitnessCharacteristic::Feature:
            if (auto features = decodeFeatures(value)) {
                setup_.features = *features;
            } else {
                log_.write(std::string(kPrefix) + "the feature value is too short; no targets are set");
            }
            return;
        case FitnessCharacteristic::SpeedRange:
            return readRange(setup_.speed, RangeSign::Unsigned, "speed");
        case FitnessCharacteristic::InclineRange:
            return readRange(setup_.incline, RangeSign::Signed, "incline");
        case FitnessCharacteristic::ResistanceRange:
            return readRange(setup_.resistance, RangeSign::Signed, "resistance");
        case FitnessCharacteristic::ControlPoint:
            return readResponse(value);
        case FitnessCharacteristic::Status:
            return readStatus(value);
        default:
            // Data of another machine type is ignored without a log line, because its flags would
            // be read with the wrong field order.
            if (characteristic == dataCharacteristic(setup_.type)) readData(value);
            return;
    }
}

void FitnessMachineLink::readData(std::span<const std::uint8_t> value) {
    const auto reading = decodeReading(setup_.type, value);
    if (!reading) {
        log_.write(std::string(kPrefix) + "a " + std::string(machineTypeName(setup_.type)) +
                   " data value of " + std::to_string(value.size()) +
                   " bytes is shorter than its flags say; dropped");
        return;
    }
    // Merged even before the app has asked for the status, so that the first data frame sent
    // afterwards already holds what came earlier.
    reading_.merge(*reading);
    if (!identified_) return;
    // The frame is built from the merged record, not from this notification alone, so fields that
    // came in an earlier part keep their last values.
    answerApp(dataFrameFor(setup_.type, reading_, {machineRun_, report_.modeKey, report_.safetyKey}));
    // The machine's own start or pause is told once; the app acts on it at once.
    report_.modeKey = ModeKey::Idle;
}

void FitnessMachineLink::readResponse(std::span<const std::uint8_t> value) {
    // An answer is the response code, the op code it answers and the result: 80 02 01 accepts a
    // target speed.
    if (value.size() < 3 || value[0] != kResponseCode) {
        log_.write(std::string(kPrefix) + "a control point answer of " + std::to_string(value.size()) +
                   " bytes is malformed; dropped");
        return;
    }
    const std::uint8_t opCode = value[1];
    const std::uint8_t result = value[2];
    // An answer that comes after its timeout usually ends here, as the slot is then empty or holds
    // a request of another kind.
    if (!inFlight_ || inFlight_->opCode != opCode) {
        log_.write(std::string(kPrefix) + "an answer to " + requestName(opCode) +
                   ", which was not asked; ignored");
        return;
    }
    // The timer must go before the slot is emptied: its callback reads inFlight_ and would
    // otherwise also drop the request sent next.
    scheduler_.cancel(responseTimer_);
    // A copy, because the slot is cleared here while the request may still have to be queued again
    // below.
    const Request answered = *inFlight_;
    inFlight_.reset();
    if (result == kSuccess) {
        if (opCode == kRequestControl)
            control_ = Control::Granted;
        else
            regainingControl_ = false;
    } else if (opCode == kRequestControl) {
        control_ = Control::Refused;
        // Whatever still waits would need the control just refused; queue() also turns away new
        // requests while this state lasts.
        pending_.clear();
        log_.write(std::string(kPrefix) + "the machine refused control (" + resultName(result) +
                   "); nothing more is asked of it on this connection");
    } else {
        std::string outcome = "; it is asked again when the app's value changes";
        if (result == kNotSupported) {
            // Only this op code is barred, so a machine without an incline target, for example,
            // still gets its speed and run state.
            unsupported_.push_back(opCode);
            outcome = "; it is not asked again on this connection";
        } else if (result == kControlNotPermitted && !regainingControl_) {
            // The machine let go of the app: control is asked for again and the request
            // repeated, once, so that a machine that keeps refusing is not asked forever.
            regainingControl_ = true;
            control_ = Control::NotAsked;
            // Pushed in reverse: the request for control goes on last and so ends up in front of
            // the request that is to be repeated.
            pending_.push_front(answered);
            pending_.push_front({kRequestControl, {}});
            outcome = "; control is asked for again and the request repeated once";
        }
        log_.write(std::string(kPrefix) + "the machine refused " + requestName(opCode) + " (" +
                   resultName(result) + ")" + outcome);
    }
    sendNext();
}

void FitnessMachineLink::readStatus(std::span<const std::uint8_t> value) {
    if (value.empty()) {
        log_.write(std::string(kPrefix) + "an empty status value; dropped");
        return;
    }
    auto ranOnMachine = [this](RunState state) {
        // setRunState() has already stored a state that the app asked for, so the machine's
        // confirmation of it finds no difference here. Only a change that began on the machine is
        // reported to the app as a held mode key.
        if (state != machineRun_) report_.modeKey = ModeKey::Held;
        machineRun_ = state;
        if (state == RunState::Stopped) sentSpeed_ = sentIncline_ = sentResistance_ = std::nullopt;
    };
    switch (value[0]) {
        case kStatusReset:
            // With control back at not asked, queue() puts a new request for control in the queue
            // before the next request it adds.
            control_ = Control::NotAsked;
            machineRun_ = RunState::Stopped;
            sentSpeed_ = sentIncline_ = sentResistance_ = std::nullopt;
            return;
        case kStatusStoppedOrPaused:
            if (value.size() < 2 || (value[1] != kStop && value[1] != kPause)) {
                log_.write(std::string(kPrefix) + "a stop or pause status without its reason; dropped");
                return;
            }
            return ranOnMachine(value[1] == kStop ? RunState::Stopped : RunState::Paused);
        case kStatusSafetyKey:
            // Stopping by the safety key does not go through ranOnMachine(), so it shows in the
            // frame's safety key flag and not as a mode key press.
            report_.safetyKey = SafetyKeyState::Pulled;
            machineRun_ = RunState::Stopped;
            sentSpeed_ = sentIncline_ = sentResistance_ = std::nullopt;
            return;
        case kStatusStarted:
            // No status handled here says that the key is back, so a start is taken as the sign of
            // it.
            report_.safetyKey = SafetyKeyState::InPlace;
            return ranOnMachine(RunState::Running);
        case kStatusControlLost:
            // The run state and the remembered targets stay, since losing control does not by
            // itself stop the machine.
            control_ = Control::NotAsked;
            return;
        default:
            // Target changes made on the machine stay the machine's: the app's next target
            // goes out only when the app changes it.
            return;
    }
}

void FitnessMachineLink::fromApp(std::span<const std::uint8_t> frame) {
    if (frame.size() >= kShortestUserFrame && frame[0] == kStatusLead) {
        identified_ = true;
        // Answered from what has been received so far; a range that has not arrived is filled with
        // its default. From here on data values are passed to the app as well.
        answerApp(statusFrameFor(setup_));
        if (control_ == Control::NotAsked) queue({kRequestControl, {}});
        return;
    }
    if (frame.size() == kControlLength && frame[0] == kDataLead) {
        takeControlFrame(frame[1], frame[2], frame[3]);
        return;
    }
    log_.write(std::string(kPrefix) + "a frame of " + std::to_string(frame.size()) +
               " bytes from the app has no meaning for it; not sent");
}

void FitnessMachineLink::takeControlFrame(std::uint8_t control, std::uint8_t first, std::uint8_t second) {
    // Only the run state bits are compared, so other bits in the control byte do not matter. A
    // state that is neither paused nor running counts as stopped.
    const std::uint8_t run = control & kRunStateBits;
    if (run == kRunStatePaused) return setRunState(RunState::Paused);
    if (run != kRunStateRunning) return setRunState(RunState::Stopped);
    // Set before the targets, so that when nothing is waiting the start is queued ahead of them.
    setRunState(RunState::Running);
    // The targets count only in a frame that says running: the stop and pause frames carry
    // zeros. The frame's speed is in tenths of a km/h, since the console said metric.
    if (setup_.type == MachineType::Treadmill) {
        // Tenths become the hundredths the service uses: a frame byte of 55, or 5.5 km/h, is sent
        // as 550. Incline goes from whole percents to tenths, so 3 is sent as 30.
        if (setup_.features.takesSpeed())
            setTarget(sentSpeed_, first * 10, {kSetTargetSpeed, littleEndian16(first * 10)});
        if (setup_.features.takesIncline())
            setTarget(sentIncline_, second * 10, {kSetTargetInclination, littleEndian16(second * 10)});
    } else if (setup_.features.takesResistance()) {
        // Level 12 is sent as 120; from level 26 on the product no longer fits in the byte and 255
        // is sent.
        const auto tenths = static_cast<std::uint8_t>(std::min(first * 10, kMostResistanceTenths));
        // The level as the app gave it is remembered, not the capped byte, so going from 26 to 30
        // sends 255 once more.
        setTarget(sentResistance_, first, {kSetTargetResistance, {tenths}});
    }
}

void FitnessMachineLink::setRunState(RunState wanted) {
    // The state is compared with what the machine is believed to do, so an app that repeats the
    // same control frame causes no further requests.
    if (wanted == machineRun_) return;
    // A machine that stands still has nothing to pause.
    if (wanted == RunState::Paused && machineRun_ == RunState::Stopped) return;
    // Stored before the machine has answered, so that repeated frames and the machine's own
    // confirmation both find the state already reached.
    machineRun_ = wanted;
    switch (wanted) {
        case RunState::Running:
            return queue({kStartOrResume, {}});
        case RunState::Paused:
            return queue({kStopOrPause, {kPause}});
        case RunState::Stopped:
            // A stopped machine forgets its targets, so they go out again at the next start.
            sentSpeed_ = sentIncline_ = sentResistance_ = std::nullopt;
            return queue({kStopOrPause, {kStop}});
    }
}

void FitnessMachineLink::setTarget(std::optional<int>& sent, int value, Request request) {
    // The value counts as sent once it is handed to the queue, not when it is accepted. A refused
    // target therefore waits until the app's value changes or the memory of it is cleared by a
    // stop or reset.
    if (sent == value) return;
    sent = value;
    queue(std::move(request));
}

void FitnessMachineLink::queue(Request request) {
    if (control_ == Control::Refused) return;
    if (std::find(unsupported_.begin(), unsupported_.end(), request.opCode) != unsupported_.end()) return;
    auto asksControl = [](const Request& waiting) { return waiting.opCode == kRequestControl; };
    // Looks at the request in flight as well as the waiting ones, so that several requests made
    // before the answer share a single request for control.
    const bool controlAsked =
        (inFlight_ && asksControl(*inFlight_)) || std::any_of(pending_.begin(), pending_.end(), asksControl);
    if (control_ == Control::NotAsked && !controlAsked && request.opCode != kRequestControl)
        pending_.push_back({kRequestControl, {}});
    // A newer target or run state replaces one of its kind that has not gone out yet, so
    // that a machine that is slow to answer never has a backlog to work through.
    if (replacesWaiting(request.opCode)) {
        // If a speed of 500 waits and 600 is asked for, 600 takes over its place in the queue. A
        // stop replaces a waiting start in the same way, but a request already in flight is left
        // alone.
        auto same = [&](const Request& waiting) { return kindOf(waiting.opCode) == kindOf(request.opCode); };
        if (auto waiting = std::find_if(pending_.begin(), pending_.end(), same); waiting != pending_.end()) {
            *waiting = std::move(request);
            return sendNext();
        }
    }
    if (request.opCode != kRequestControl || !controlAsked) pending_.push_back(std::move(request));
    sendNext();
}

void FitnessMachineLink::sendNext() {
    // Does nothing while an answer is outstanding, so callers may call it after any change to the
    // queue; the answer or the timeout calls it again.
    if (inFlight_ || pending_.empty()) return;
    inFlight_ = pending_.front();
    pending_.pop_front();
    // Sized once and filled, rather than grown by an insert, which GCC's optimiser misreads
    // as writing past a one-byte buffer.
    std::vector<std::uint8_t> bytes(1 + inFlight_->parameter.size());
    // The op code comes first, then its parameter: a target of 5.5 km/h goes out as 02 26 02.
    bytes[0] = inFlight_->opCode;
    std::copy(inFlight_->parameter.begin(), inFlight_->parameter.end(), bytes.begin() + 1);
    // Without this timer a machine that never answers would block the queue for good. A request
    // that times out is dropped, not repeated.
    responseTimer_ = lifetime_.after(kResponseTimeoutMs, [this] {
        log_.write(std::string(kPrefix) + "no answer to " + requestName(inFlight_->opCode) +
                   "; the next request goes");
        inFlight_.reset();
        sendNext();
    });
    // Called last, when the slot and the timer are in place, so that an answer arriving during the
    // call is matched to this request.
    if (onControlPoint) onControlPoint(bytes);
}

void FitnessMachineLink::answerApp(std::vector<std::uint8_t> frame) {
    // Sent from a zero-delay timer, so that the app's handler does not run inside fromApp() or
    // readData() while they are still changing state. The callback owns the frame, and onFrame is
    // looked up only when it runs.
    lifetime_.after(0, [this, frame = std::move(frame)] {
        if (onFrame) onFrame(frame);
    });
}

}  // namespace pacelink::link
