#pragma once
// A console that speaks the app's frame protocol, so that the app runs end to end without
// a machine: in process, in tests and behind the standalone TCP server.
//
// Thread and ownership: everything runs on the event thread of the given scheduler, which
// must outlive the console. Frames from the app come in through `receive`; every answer
// leaves through `onFrame` from a scheduler timer about 100 ms later, never from inside
// `receive` or a key press, so the app may hand frames over from its own send path. The
// console may be destroyed at any moment, also from inside `onFrame`: timers still pending
// then find it gone and do nothing.
//
// The conversation:
// - The user frame 40 00 9A <weight> <sum> is answered with the status frame: units, kind,
//   limits. The weight (kg; a weight of 256 or more takes one more byte) feeds the calories.
// - Each control frame 20 <control> <a> <b> <sum> is answered with one data frame. The run
//   bits of the control byte (01 running, 10 paused, 00 stopped) set the console's state.
//   The targets count only in frames that say running, since the stop and pause frames
//   carry zeros: a treadmill takes the speed in tenths of its unit from <a> and the incline
//   from <b>; a kind that runs programs takes the resistance from <a>; a manual kind keeps
//   the resistance its own keys set.
// - Texts that are not hex, fail their checksum or are no known frame are ignored and only
//   counted.
//
// The console's own keys win over the app for a few frames: a press sets its bit in flag
// byte B for the next `kKeyFrames` data frames, and while that bit is up the control
// frames' run bits (mode key) or the matching target (other keys) are not taken over, as
// those frames still echo the state from before the press.
//
// Watts and key states share bytes 10 and 11. A kind that gives watts sends them there as
// four decimal digits, up to 1999, so the top three bits of flag byte B read 0 and the app
// takes the watts over. While one of its keys is up it sends flag byte B and the resistance
// there instead, and those frames carry no watts reading.

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/ports/Lifetime.h"
#include "engine/ports/Scheduler.h"
#include "sim/ConsoleConfig.h"
#include "sim/ConsolePhysics.h"

namespace pacelink::sim {

enum class Key { Mode, SpeedUp, SpeedDown, InclineUp, InclineDown, ResistanceUp, ResistanceDown };
enum class SafetyKey { Pulled, Inserted };
enum class Switch { Off, On };

class SimulatedConsole {
public:
    static constexpr std::int64_t kAnswerDelayMs = 100;
    static constexpr int kKeyFrames = 3;

    SimulatedConsole(ports::Scheduler& scheduler, const Config& config);

    // Receives each answer as upper-case hex text with its checksum.
    std::function<void(const std::string& hex)> onFrame;

    void receive(const std::string& hex);
    std::size_t ignoredFrames() const { return ignoredFrames_; }

    // Each returns an error text when the machine has no such key, or "" when pressed. The
    // mode key starts a console that is not running and pauses a running one; pulling the
    // safety key stops the belt at once and pauses, and no start is taken until it is back.
    std::string press(Key key);
    std::string setSafetyKey(SafetyKey position);

    // Faults act on answers as they are sent, in this order: silence keeps every answer
    // back; a dropped answer is not sent; a duplicated one is sent twice; a corrupt frame
    // carries a wrong checksum. The drop rate draws from its own seeded generator.
    void dropNext(int answers) { dropNext_ = answers; }
    void setDropRate(double share, std::uint32_t seed);
    void setDuplicate(Switch duplicate) { duplicate_ = duplicate; }
    void corruptNext(int frames) { corruptNext_ = frames; }
    void setSilence(Switch silence) { silence_ = silence; }
    void clearFaults();

    // The scripted driver's "sim ..." command, given the words after "sim", in any letter
    // case. Returns an error text, or "" when the command was carried out. The grammar,
    // which help() spells out for the driver's users:
    //   key mode | key speed+ | key speed- | key incline+ | key incline-
    //   key resistance+ | key resistance-
    //   safety pull | safety insert
    //   fault drop N | fault droprate PERCENT [SEED] | fault corrupt N
    //   fault duplicate on|off | fault silence on|off | fault clear
    std::string command(const std::string& args);
    static std::string help();

    const Config& config() const { return config_; }

private:
    enum class Answer { Status, Data };

    void catchUp();
    void applyControl(std::uint8_t control, std::uint8_t a, std::uint8_t b);
    void answerLater(Answer answer);
    std::vector<std::uint8_t> statusFrame() const;
    std::vector<std::uint8_t> dataFrame();
    std::uint8_t keyState() const;
    bool dropsThisAnswer();
    void send(const std::vector<std::uint8_t>& body);
    std::string faultCommand(const std::vector<std::string>& words);

    ports::Scheduler& scheduler_;
    Config config_;
    ConsolePhysics physics_;
    std::int64_t lastMs_;
    SafetyKey safetyKey_ = SafetyKey::Inserted;
    int modeFrames_ = 0;
    int speedFrames_ = 0;
    int inclineFrames_ = 0;
    int resistanceFrames_ = 0;
    std::size_t ignoredFrames_ = 0;

    int dropNext_ = 0;
    double dropRate_ = 0.0;
    std::mt19937 dropDraws_;
    Switch duplicate_ = Switch::Off;
    int corruptNext_ = 0;
    Switch silence_ = Switch::Off;

    // Last, so that pending answers end before the console they would read.
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::sim
