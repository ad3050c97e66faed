/*
 * Turns the app's hex frames into changes of a simulated machine and builds the status and data
 * frames that answer them. A frame passes checkedBytes and receive, changes the physics and sets a
 * timer; the answer is built when that fires and then meets the faults in send. Key presses and
 * text commands work on the same physics and set counters, which applyControl reads to hold back
 * the app's values and dataFrame counts down. Time moves in catchUp alone, so it must run before
 * the physics are changed or read.
 */
#include "sim/SimulatedConsole.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>

namespace pacelink::sim {

namespace {

// The console writes and checks its frames with its own code below, not with the app's
// frame and hex helpers, on purpose: it is the independent second reading of the framing
// rule that the tests compare the app against, so one mistake cannot hide in both ends.
constexpr std::uint8_t kStatusLead = 0x40;
// Each lead byte serves both directions: 20 opens the control frame and the data answer, 40 the
// user frame and the status answer.
constexpr std::uint8_t kDataLead = 0x20;
constexpr std::uint8_t kMetricUnits = 0x04;
constexpr std::uint8_t kImperialUnits = 0x02;

// Flag byte A.
constexpr std::uint8_t kDistanceInTenths = 0x80;
constexpr std::uint8_t kSafetyKeyIn = 0x40;
constexpr std::uint8_t kNoWatts = 0x20;
constexpr std::uint8_t kMainIsRpm = 0x10;

// The control byte, which flag byte B repeats for the console's own keys.
constexpr std::uint8_t kModeKey = 0x80;
constexpr std::uint8_t kSpeedOrResistanceKey = 0x40;
constexpr std::uint8_t kInclineKey = 0x20;
// Both bits set is none of the three states; applyControl then leaves run state and targets alone.
constexpr std::uint8_t kRunBits = 0x03;
constexpr std::uint8_t kRunning = 0x01;
constexpr std::uint8_t kPaused = 0x02;
constexpr std::uint8_t kStopped = 0x00;

constexpr int kMaxDecimal = 9999;
// Four digits whose first is 0 or 1 leave the top three bits of the first byte at 0.
constexpr int kMaxWatts = 1999;
// Lead, 00, 9A and a weight of at most three bytes; a longer user frame is noise.
constexpr std::size_t kMaxUserBodyBytes = 6;

// Gives the body without its checksum, or nothing for a text that is no frame. For 40009A502A the
// sum 40 + 00 + 9A + 50 is 12A, whose low byte matches the closing 2A. The least length of four
// digits guarantees one body byte, which receive relies on when it reads body[0].
std::optional<std::vector<std::uint8_t>> checkedBytes(const std::string& hex) {
    if (hex.size() < 4 || hex.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        // from_chars stops without an error at the first character it cannot use, so of "4G" it
        // would take the 4; only the end pointer shows that.
        if (error != std::errc() || end != hex.data() + i + 2) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) sum += bytes[i];
    if ((sum & 0xFF) != bytes.back()) return std::nullopt;
    bytes.pop_back();
    return bytes;
}

// An offset of 0 gives the right checksum; send passes 1 for a corrupt frame, which spoils the sum
// but leaves the body intact.
std::string hexText(const std::vector<std::uint8_t>& body, std::uint8_t checksumOffset) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    unsigned sum = 0;
    const auto put = [&text](std::uint8_t byte) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    };
    for (std::uint8_t byte : body) {
        put(byte);
        sum += byte;
    }
    put(static_cast<std::uint8_t>(sum + checksumOffset));
    return text;
}

// Writes a number of 0 to 9999 as four decimal digits, one per hex digit, into two bytes.
void putDecimal(std::vector<std::uint8_t>& bytes, int value) {
    value = std::clamp(value, 0, kMaxDecimal);
    // 1234 becomes the bytes 12 34 in hex, and 57 becomes 00 57.
    bytes.push_back(static_cast<std::uint8_t>((value / 1000) << 4 | (value / 100 % 10)));
    bytes.push_back(static_cast<std::uint8_t>((value / 10 % 10) << 4 | (value % 10)));
}

// Rounds to the nearest whole number and stops at the ends of a byte: 300 gives 255, not the 44 a
// plain cast would leave, and a negative value gives 0.
std::uint8_t byteOf(double value) {
    return static_cast<std::uint8_t>(std::clamp<long>(std::lround(value), 0, 255));
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Takes a text only as a whole: "12x", "+5", a negative number and one too large for an int all
// give nothing.
std::optional<int> wholeNumber(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

std::optional<Switch> onOff(const std::string& text) {
    if (text == "on") return Switch::On;
    if (text == "off") return Switch::Off;
    return std::nullopt;
}

}  // namespace

// Members are built in the order the header declares them, so config_ must stay ahead of physics_,
// which reads the fitted copy. Physics and status frame thus work from the same limits.
SimulatedConsole::SimulatedConsole(ports::Scheduler& scheduler, const Config& config)
    : scheduler_(scheduler),
      config_([&config] {
          Config fitted = config;
          fitted.limits = fitToBytes(config.limits);
          return fitted;
      }()),
      physics_(config_),
      lastMs_(scheduler.nowMs()),
      lifetime_(scheduler) {}

// Runs the physics for the time since the last call: a gap of 250 ms is one step of 0.25 s. If the
// clock goes back nothing moves, and lastMs_ keeps the later time so that no stretch is simulated
// twice.
void SimulatedConsole::catchUp() {
    const std::int64_t now = scheduler_.nowMs();
    if (now > lastMs_) physics_.advance(static_cast<double>(now - lastMs_) / 1000.0);
    lastMs_ = std::max(lastMs_, now);
}

void SimulatedConsole::receive(const std::string& hex) {
    const auto bytes = checkedBytes(hex);
    if (!bytes) {
        ++ignoredFrames_;
        return;
    }
    const std::vector<std::uint8_t>& body = *bytes;
    // The time up to now still belongs to the old targets and weight, so it is settled before the
    // frame is applied.
    catchUp();
    if (body[0] == kStatusLead && body.size() >= 4 && body.size() <= kMaxUserBodyBytes && body[1] == 0x00 &&
        body[2] == 0x9A) {
        int weight = 0;
        // High byte first: 50 is 80 kg, and 01 2C is 256 + 44 = 300 kg.
        for (std::size_t i = 3; i < body.size(); ++i) weight = weight << 8 | body[i];
        physics_.setWeight(weight);
        answerLater(Answer::Status);
    } else if (body[0] == kDataLead && body.size() == 4) {
        applyControl(body[1], body[2], body[3]);
        answerLater(Answer::Data);
    } else {
        ++ignoredFrames_;
    }
}

// Run state and targets are gated apart. The test before the targets looks at the frame's own run
// bits, not at the state reached, so targets are also taken while the mode key's counter runs or a
// pulled safety key keeps the machine paused.
void SimulatedConsole::applyControl(std::uint8_t control, std::uint8_t a, std::uint8_t b) {
    const std::uint8_t run = control & kRunBits;
    if (modeFrames_ == 0 && run != kRunBits) {
        RunState state = run == kRunning  ? RunState::Running
                         : run == kPaused ? RunState::Paused
                                          : RunState::Stopped;
        if (state == RunState::Running && safetyKey_ == SafetyKey::Pulled) state = RunState::Paused;
        physics_.setRunState(state);
    }
    if (run != kRunning) return;
    if (config_.kind == Kind::Treadmill) {
        if (speedFrames_ == 0) physics_.setTargetSpeed(a);
        if (inclineFrames_ == 0) physics_.setTargetIncline(b);
    } else if (traits(config_.kind).runsPrograms && resistanceFrames_ == 0) {
        physics_.setTargetResistance(a);
    }
}

// The answer is built when the timer fires, so a key pressed within the delay already shows in it.
// Each request sets its own timer; two quick requests give two answers.
void SimulatedConsole::answerLater(Answer answer) {
    lifetime_.after(kAnswerDelayMs, [this, answer] {
        catchUp();
        // The frame is built before send looks at the faults, so a silenced or dropped data answer
        // still uses up one frame of the key counters.
        send(answer == Answer::Status ? statusFrame() : dataFrame());
    });
}

std::vector<std::uint8_t> SimulatedConsole::statusFrame() const {
    const Limits& limits = config_.limits;
    const bool treadmill = config_.kind == Kind::Treadmill;
    return {kStatusLead,
            config_.units == Units::Metric ? kMetricUnits : kImperialUnits,
            traits(config_.kind).code,
            static_cast<std::uint8_t>(treadmill ? limits.speedMax : limits.resistanceMax),
            static_cast<std::uint8_t>(treadmill ? limits.speedMin : limits.resistanceMin),
            static_cast<std::uint8_t>(limits.inclineMax),
            static_cast<std::uint8_t>(limits.inclineMin),
            0x00};
}

// Packs keys and run state into one byte: a pause just made with the mode key gives 80 + 02 = 82.
// Speed and resistance can share a bit because press allows no kind both.
std::uint8_t SimulatedConsole::keyState() const {
    std::uint8_t state = 0;
    if (modeFrames_ > 0) state |= kModeKey;
    if (speedFrames_ > 0 || resistanceFrames_ > 0) state |= kSpeedOrResistanceKey;
    if (inclineFrames_ > 0) state |= kInclineKey;
    switch (physics_.runState()) {
        case RunState::Running:
            return state | kRunning;
        case RunState::Paused:
            return state | kPaused;
        case RunState::Stopped:
            return state | kStopped;
    }
    return state;
}

// Call this once per answer and not just to look, since it counts the pressed keys down. The body
// has eleven bytes in either form: watts take two, and so do key state and level.
std::vector<std::uint8_t> SimulatedConsole::dataFrame() {
    const KindTraits& kind = traits(config_.kind);
    const bool treadmill = config_.kind == Kind::Treadmill;
    const bool rpm = !treadmill && config_.mainValue == MainValue::Rpm;
    const int hundredths = static_cast<int>(std::floor(physics_.distance() * 100.0));
    // 12.345 goes out as 1234 hundredths. From 100 on the flag is set and tenths are sent, so
    // 123.45 is 1234 as well; past 999.9 putDecimal holds the value at 9999.
    const bool inTenths = hundredths > kMaxDecimal;

    std::uint8_t flagA = 0;
    if (inTenths) flagA |= kDistanceInTenths;
    if (treadmill && safetyKey_ == SafetyKey::Inserted) flagA |= kSafetyKeyIn;
    if (!kind.givesWatts) flagA |= kNoWatts;
    if (rpm) flagA |= kMainIsRpm;

    std::vector<std::uint8_t> body{kDataLead, flagA};
    if (rpm) {
        putDecimal(body, static_cast<int>(std::lround(physics_.cadence())));
    } else if (kind.countsSteps) {
        // Steps wrap instead of sticking at the top: 12345 goes out as 2345. The remainder is
        // taken before the cast, as a large count might not fit an int.
        putDecimal(body, static_cast<int>(std::fmod(std::floor(physics_.count()), kMaxDecimal + 1.0)));
    } else {
        const long speed = std::lround(physics_.speed());
        if (speed == 0 && config_.idleSpeed == IdleSpeed::NoSpeedMarker) {
            // These bytes are not decimal digits, so they cannot be mistaken for a speed.
            body.insert(body.end(), {0xAA, 0xAE});
        } else {
            putDecimal(body, static_cast<int>(speed));
        }
    }
    putDecimal(body, inTenths ? static_cast<int>(std::floor(physics_.distance() * 10.0)) : hundredths);
    putDecimal(body, static_cast<int>(std::floor(physics_.calories())));
    body.push_back(byteOf(physics_.heartRate()));

    const bool keyUp = modeFrames_ > 0 || speedFrames_ > 0 || inclineFrames_ > 0 || resistanceFrames_ > 0;
    if (kind.givesWatts && !keyUp) {
        putDecimal(body, std::min(kMaxWatts, static_cast<int>(std::lround(physics_.watts()))));
    } else {
        body.push_back(keyState());
        body.push_back(byteOf(treadmill ? physics_.incline() : physics_.resistance()));
    }

    // Counting down after the body is written makes one press show in three data frames, which see
    // 3, 2 and 1. If each answer leaves before the next control frame comes, the app's value is
    // passed over three times and taken the fourth.
    for (int* frames : {&modeFrames_, &speedFrames_, &inclineFrames_, &resistanceFrames_}) {
        if (*frames > 0) --*frames;
    }
    return body;
}

// Counted drops go first and take no draw. A rate of 0.25 drops draws below 1073741824; at 1.0 the
// bound lies above the largest draw, so every answer is dropped.
bool SimulatedConsole::dropsThisAnswer() {
    if (dropNext_ > 0) {
        --dropNext_;
        return true;
    }
    // Compares the raw 32-bit draw so the same seed drops the same answers on every library.
    return dropRate_ > 0.0 && static_cast<double>(dropDraws_()) < dropRate_ * 4294967296.0;
}

void SimulatedConsole::send(const std::vector<std::uint8_t>& body) {
    // Silence is tested first, so the answers it holds back do not use up counted drops.
    if (silence_ == Switch::On || dropsThisAnswer()) return;
    const auto stillHere = lifetime_.bind([] { return true; });
    const int copies = duplicate_ == Switch::On ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
        std::uint8_t offset = 0;
        // Counted per copy: with duplicates on and one corrupt frame due, the first copy goes out
        // wrong and the second right.
        if (corruptNext_ > 0) {
            --corruptNext_;
            offset = 1;
        }
        // The sink is copied first: it may destroy this console, and with it `onFrame`.
        const auto sink = onFrame;
        if (sink) sink(hexText(body, offset));
        // No member may be touched after the sink has run until this check passes; a second round
        // would read corruptNext_.
        if (!stillHere()) return;
    }
}

// A press changes the physics at once and sets the counter that keeps applyControl from
// overwriting it. A refused key returns its text before the counter is set, so the app's values
// stay in force.
std::string SimulatedConsole::press(Key key) {
    catchUp();
    const bool treadmill = config_.kind == Kind::Treadmill;
    switch (key) {
        case Key::Mode:
            if (safetyKey_ == SafetyKey::Pulled) return "the safety key is pulled; insert it first";
            // Paused and stopped both lead to running; this key cannot bring the console to
            // stopped.
            physics_.setRunState(physics_.runState() == RunState::Running ? RunState::Paused
                                                                          : RunState::Running);
            modeFrames_ = kKeyFrames;
            return "";
        case Key::SpeedUp:
        case Key::SpeedDown:
            if (!treadmill) return "only a treadmill has speed keys";
            physics_.setTargetSpeed(physics_.targetSpeed() + (key == Key::SpeedUp ? 1 : -1));
            speedFrames_ = kKeyFrames;
            return "";
        case Key::InclineUp:
        case Key::InclineDown:
            if (!treadmill) return "only a treadmill has incline keys";
            physics_.setTargetIncline(physics_.targetIncline() + (key == Key::InclineUp ? 1 : -1));
            inclineFrames_ = kKeyFrames;
            return "";
        case Key::ResistanceUp:
        case Key::ResistanceDown:
            if (treadmill) return "a treadmill has no resistance keys";
            physics_.setTargetResistance(physics_.targetResistance() + (key == Key::ResistanceUp ? 1 : -1));
            resistanceFrames_ = kKeyFrames;
            return "";
    }
    return "unknown key";
}

// Putting the key back starts nothing by itself: the run state stays until the mode key is pressed
// or a control frame says running. No key counter is set here, as the key's position shows in flag
// byte A.
std::string SimulatedConsole::setSafetyKey(SafetyKey position) {
    if (config_.kind != Kind::Treadmill) return "only a treadmill has a safety key";
    catchUp();
    safetyKey_ = position;
    if (position == SafetyKey::Pulled) {
        physics_.haltBelt();
        if (physics_.runState() == RunState::Running) physics_.setRunState(RunState::Paused);
    }
    return "";
}

void SimulatedConsole::setDropRate(double share, std::uint32_t seed) {
    dropRate_ = std::clamp(share, 0.0, 1.0);
    // Seeding restarts the draws even with the seed already in use, so repeating the command
    // repeats the pattern of drops.
    dropDraws_.seed(seed);
}

void SimulatedConsole::clearFaults() {
    dropNext_ = 0;
    dropRate_ = 0.0;
    duplicate_ = Switch::Off;
    corruptNext_ = 0;
    silence_ = Switch::Off;
}

// A match needs the exact number of words, so "key mode now" ends as an unknown command.
std::string SimulatedConsole::command(const std::string& args) {
    std::istringstream in(lowered(args));
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty()) return "sim needs a command; " + help();

    if (words[0] == "key" && words.size() == 2) {
        static const std::vector<std::pair<std::string, Key>> kKeys = {
            {"mode", Key::Mode},
            {"speed+", Key::SpeedUp},
            {"speed-", Key::SpeedDown},
            {"incline+", Key::InclineUp},
            {"incline-", Key::InclineDown},
            {"resistance+", Key::ResistanceUp},
            {"resistance-", Key::ResistanceDown},
        };
        for (const auto& [name, key] : kKeys) {
            if (words[1] == name) return press(key);
        }
        return "unknown key \"" + words[1] + "\"";
    }
    if (words[0] == "safety" && words.size() == 2) {
        if (words[1] == "pull") return setSafetyKey(SafetyKey::Pulled);
        if (words[1] == "insert") return setSafetyKey(SafetyKey::Inserted);
        return "safety takes pull or insert, not \"" + words[1] + "\"";
    }
    if (words[0] == "fault") return faultCommand(words);
    return "unknown sim command \"" + args + "\"";
}

std::string SimulatedConsole::faultCommand(const std::vector<std::string>& words) {
    const std::string what = words.size() > 1 ? words[1] : "";
    if (what == "clear" && words.size() == 2) {
        clearFaults();
        return "";
    }
    if ((what == "drop" || what == "corrupt") && words.size() == 3) {
        // A new count replaces what is left of the old one, so 0 calls off the rest.
        const auto count = wholeNumber(words[2]);
        if (!count) return "fault " + what + " needs a whole number, not \"" + words[2] + "\"";
        if (what == "drop") {
            dropNext(*count);
        } else {
            corruptNext(*count);
        }
        return "";
    }
    if (what == "droprate" && (words.size() == 3 || words.size() == 4)) {
        const auto percent = wholeNumber(words[2]);
        // A seed that is given but unreadable stays empty and is refused below, not replaced by 1.
        const auto seed = words.size() == 4 ? wholeNumber(words[3]) : std::optional<int>(1);
        if (!percent || *percent > 100 || !seed)
            return "fault droprate needs a percentage 0-100 and a whole seed";
        setDropRate(*percent / 100.0, static_cast<std::uint32_t>(*seed));
        return "";
    }
    if ((what == "duplicate" || what == "silence") && words.size() == 3) {
        const auto state = onOff(words[2]);
        if (!state) return "fault " + what + " takes on or off, not \"" + words[2] + "\"";
        if (what == "duplicate") {
            setDuplicate(*state);
        } else {
            setSilence(*state);
        }
        return "";
    }
    return "unknown fault command; " + help();
}

std::string SimulatedConsole::help() {
    return "sim commands:\n"
           "  key mode                      start a console that is not running, pause a running one\n"
           "  key speed+ | key speed-       treadmill: target speed one tenth up or down\n"
           "  key incline+ | key incline-   treadmill: target incline one step up or down\n"
           "  key resistance+ | key resistance-   other machines: resistance one level up or down\n"
           "  safety pull | safety insert   treadmill: pull the safety key (stops the belt) or put it back\n"
           "  fault drop N                  do not send the next N answers\n"
           "  fault droprate P [SEED]       drop each answer with P percent chance (seeded, default seed 1)\n"
           "  fault duplicate on|off        send every answer twice\n"
           "  fault corrupt N               give the next N frames a wrong checksum\n"
           "  fault silence on|off          send no answers at all\n"
           "  fault clear                   end every fault\n";
}

}  // namespace pacelink::sim
