// The console link of a whole headless app, fed arbitrary text as console frames.
//
// The first byte picks the scene: the machine kind (low nibble, an index into the kinds;
// 9 and above leave the treadmill that a fresh app assumes), the workout state (bits 4 to 6, see WorkoutState) and whether the harness
// appends the right checksum to every frame (bit 7), so that the fuzzer reaches the readings
// without having to find checksums. The rest is cut into lines, each one event of the link:
// "+" connects, "-" disconnects, "~TEXT" is a wearable heart rate, anything else a frame.
// Virtual time moves 100 ms after each line and 5 s at the end, so the control frames, the
// user frame and the workout screen's timers run too.
//
// Starting an app costs far more than an input, so one app serves the whole process, as
// the real one serves a long session. Each input begins back on the menu with the link, the
// machine and the workout as a fresh app has them; the rest (the store, virtual time, the
// timers of screens that are gone) carries over, so a finding that needs earlier inputs
// replays with the corpus rather than alone.
//
// Besides crashes, the harness checks the link's contract: a malformed frame changes
// nothing that can be seen from outside (no frame sent, no timer set), and a reading hook
// is called only with a well-formed reading.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/config.h"
#include "app/main.h"
#include "app/plugins/bluetooth.h"
#include "FuzzSupport.h"

namespace pacelink::fuzz {
namespace {

constexpr std::int64_t kToMenuMs = 3400;
constexpr std::int64_t kSceneSettleMs = 800;
constexpr std::int64_t kBetweenLinesMs = 100;
constexpr std::int64_t kFlushMs = 5000;
constexpr std::uint8_t kFixChecksumsBit = 0x80;
constexpr std::string_view kBits = "01";
constexpr std::string_view kDecimal = "0123456789";
constexpr std::string_view kHex = "0123456789ABCDEF";

enum class WorkoutState {
    None,
    Running,
    Paused,
    Ended,
    KeysHeld,
    // The quick start screen with its own reading handlers, ready and waiting to start.
    QuickReady,
    // The same, started as its start button would.
    QuickStarted,
    // Running with a wearable strap, which the link treats apart from the console.
    RunningWithStrap,
};

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "fuzz: the console link broke its contract: %s\n", what.c_str());
    std::abort();
}

bool allOf(const std::string& text, std::size_t length, std::string_view alphabet) {
    return text.size() == length && std::all_of(text.begin(), text.end(), [&](char c) {
               return alphabet.find(c) != std::string_view::npos;
           });
}

void checkInRange(const char* hook, int value, int low, int high) {
    if (value < low || value > high) broken(std::string(hook) + " got " + std::to_string(value));
}

// Hooks that check what they are given and keep what the link reads back.
void installCheckingHooks(app::AppState& state) {
    state.readStatus2 = [&state](const std::string& bits) {
        if (!allOf(bits, 8, kBits)) broken("readStatus2 got \"" + bits + "\"");
        state.isClickBtnMode = bits[0] == '1';
        state.isClickBtnSpeed = state.isClickBtnResistance = bits[1] == '1';
        state.isClickBtnIncline = bits[2] == '1';
    };
    state.readStatus = [](const std::string& bits) {
        if (!allOf(bits, 8, kBits)) broken("readStatus got \"" + bits + "\"");
    };
    state.readDistance = [&state](const std::string& digits, int divisor) {
        if (!allOf(digits, 4, kDecimal) || (divisor != 10 && divisor != 100)) {
            broken("readDistance got \"" + digits + "\" / " + std::to_string(divisor));
        }
        state.distance = std::stoi(digits) / static_cast<double>(divisor);
    };
    state.readSpeed = [&state](double speed) {
        if (speed != -1.0 && (speed < 0 || speed > 999.9)) broken("readSpeed got " + std::to_string(speed));
        if (speed >= 0) state.speed = speed;
    };
    state.readCount = [&state](int count) {
        checkInRange("readCount", count, 0, 9999);
        state.count = count;
    };
    state.readRpm = [&state](int rpm) {
        checkInRange("readRpm", rpm, 0, 99999);
        state.rpm = rpm;
    };
    state.readCal = [&state](int cal) {
        checkInRange("readCal", cal, 0, 9999);
        state.cal = cal;
    };
    state.readHeartrate = [&state](int heart) {
        checkInRange("readHeartrate", heart, 0, 1000);
        state.heart = heart;
    };
    state.readIncline = [](const std::string& hex) {
        if (!allOf(hex, 2, kHex)) broken("readIncline got \"" + hex + "\"");
    };
    state.readResistance = [](const std::string& hex) {
        if (!allOf(hex, 2, kHex)) broken("readResistance got \"" + hex + "\"");
    };
    state.readWatt = [&state](int watt) {
        checkInRange("readWatt", watt, 0, 9999);
        state.watt = watt;
    };
    state.stopGame = [&state] {
        state.isEnd = true;
        state.isStart = false;
    };
}

// Back on the menu, with what a fresh app has for the link, the machine and the workout.
void resetWorkout(AppWorld& world) {
    app::App& app = *world.app;
    app::AppState& state = app.state;
    const app::AppState fresh;
    app.toolkit().destroy("WIN_DIS_ALERT");
    state.readStatus2 = nullptr;
    state.readDistance = nullptr;
    state.readSpeed = nullptr;
    state.readCount = nullptr;
    state.readRpm = nullptr;
    state.readCal = nullptr;
    state.readHeartrate = nullptr;
    state.readIncline = nullptr;
    state.readStatus = nullptr;
    state.readResistance = nullptr;
    state.readWatt = nullptr;
    state.stopGame = nullptr;
    state.isStart = state.isPause = state.isEnd = false;
    state.isClickBtnMode = state.isClickBtnSpeed = state.isClickBtnIncline = state.isClickBtnResistance = false;
    if (app.scenes.currentName() != "menu") {
        app.scenes.gotoScene("menu", scenegraph::Transition::None);
        world.scheduler.advance(kSceneSettleMs);
    }
    state.isConnected = fresh.isConnected;
    state.isEndDeviceStatusQuery = fresh.isEndDeviceStatusQuery;
    state.isConnectHeartWear = fresh.isConnectHeartWear;
    state.rpmDevice = fresh.rpmDevice;
    state.device = fresh.device;
    state.isGetMetric = fresh.isGetMetric;
    state.minSpeed = fresh.minSpeed;
    state.maxSpeed = fresh.maxSpeed;
    state.minIncline = fresh.minIncline;
    state.maxIncline = fresh.maxIncline;
    state.minResistance = fresh.minResistance;
    state.maxResistance = fresh.maxResistance;
    state.canTouch = fresh.canTouch;
    state.speed = state.cmdSpeed = state.minSpeed;
    state.incline = state.cmdIncline = fresh.incline;
    state.resistance = state.cmdResistance = state.minResistance;
    state.time = state.heart = state.cal = state.step = state.watt = state.rpm = state.count = 0;
    state.distance = 0;
    state.deviceHeartrate = state.wearHeartrate = 0;
    state.Btime = state.Bcal = state.Bstep = state.Brpm = state.Bwatt = state.Bheart = 0;
    state.Bdistance = 0;
    state.detail.clear();
    state.Bdetail.clear();
    app::getShowTable(state);
    world.log.lines.clear();
}

void setUp(AppWorld& world, std::uint8_t scene) {
    app::App& app = *world.app;
    app::AppState& state = app.state;
    resetWorkout(world);

    const std::size_t kind = scene & 0x0F;
    if (kind < app::kDeviceKinds.size()) {
        state.device = std::string(app::kDeviceKinds[kind]);
        app::getShowTable(state);
    }

    const auto workout = static_cast<WorkoutState>((scene >> 4) & 0x07);
    if (workout == WorkoutState::QuickReady || workout == WorkoutState::QuickStarted) {
        state.isConnected = true;
        state.isEndDeviceStatusQuery = true;
        app.scenes.gotoScene("quick", scenegraph::Transition::None);
        world.scheduler.advance(kSceneSettleMs);
        if (workout == WorkoutState::QuickStarted) app::callHook(state.sendStartCommand);
        return;
    }
    if (workout == WorkoutState::None) return;
    installCheckingHooks(state);
    state.isConnected = true;
    state.isStart = true;
    state.isPause = workout == WorkoutState::Paused;
    state.isEnd = workout == WorkoutState::Ended;
    if (workout == WorkoutState::KeysHeld) {
        state.isClickBtnMode = state.isClickBtnSpeed = state.isClickBtnIncline = state.isClickBtnResistance = true;
    }
    if (workout == WorkoutState::RunningWithStrap) state.isConnectHeartWear = true;
}

// The app of the process, started and resting on the menu.
struct MenuWorld : AppWorld {
    MenuWorld() { scheduler.advance(kToMenuMs); }
};

// Whole bytes of hex digits of either case, a status or data lead with the length it
// announces, and a checksum that holds.
bool isWellFormed(std::string frame) {
    for (char& c : frame) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (frame.empty() || frame.size() % 2 != 0 || !allOf(frame, frame.size(), kHex)) return false;
    const bool lengthFits = (frame.starts_with("40") && frame.size() == 18) ||
                            (frame.starts_with("20") && frame.size() == 24);
    return lengthFits && plugins::Bluetooth::checkSumLowByte(frame);
}

void feedFrame(AppWorld& world, plugins::Bluetooth& link, const std::string& frame) {
    if (isWellFormed(frame)) {
        link.readMessage(frame);
        return;
    }
    const std::size_t sent = world.bridge.sent.size();
    const std::size_t timers = world.scheduler.pendingCount();
    link.readMessage(frame);
    if (world.bridge.sent.size() != sent || world.scheduler.pendingCount() != timers) {
        broken("the malformed frame \"" + frame + "\" was acted on");
    }
}

void feedLine(AppWorld& world, plugins::Bluetooth& link, const std::string& line, bool fixChecksums) {
    if (line == "+") {
        link.connecting();
    } else if (line == "-") {
        link.disconnecting();
    } else if (!line.empty() && line.front() == '~') {
        link.readHeartFromWear(line.substr(1));
    } else if (fixChecksums) {
        feedFrame(world, link, line + plugins::Bluetooth::getSumLowByte(line));
    } else {
        feedFrame(world, link, line);
    }
}

}  // namespace
}  // namespace pacelink::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pacelink::fuzz::preferMemoryForTemporaryFolders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pacelink::fuzz;
    if (size == 0) return -1;
    const std::uint8_t scene = data[0];
    static MenuWorld world;
    pacelink::plugins::Bluetooth* link = world.app->bluetooth();
    if (link == nullptr) std::abort();
    setUp(world, scene);
    for (const std::string& line : splitLines(asText(data + 1, size - 1))) {
        feedLine(world, *link, line, (scene & kFixChecksumsBit) != 0);
        world.scheduler.advance(kBetweenLinesMs);
    }
    world.scheduler.advance(kFlushMs);
    return 0;
}
