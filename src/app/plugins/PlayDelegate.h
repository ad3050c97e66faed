#pragma once
// The shared workout screen. Every workout mode (quick start, the programs, the route)
// builds it with `createPlayUI` from its create phase and adapts it only through the named
// hooks of the application state: the start hook `sendStartCommand`, the clock hook
// `readTime`, the three slider hooks and replacements of reading handlers.
//
// Contract:
// - Thread: everything runs on the event thread; taps, timers and the link's calls never
//   overlap, and nothing locks.
// - Ownership: the app owns one delegate for its whole run. The layers and controls of the
//   current screen belong to the mode's root group and the sliders to the toolkit; the
//   delegate holds weak handles only, so a call after the screen is gone changes no display.
// - Hook order: a mode sets its slider hooks before `createPlayUI` (a slider may report
//   while it is built), replaces reading handlers after it (the call installs the
//   defaults), and sets `sendStartCommand` and `readTime` anywhere within its create phase.
//   Hooks are looked up by name at every call.
// - Timers are never cancelled when a screen is left. Those of a workout (the countdown,
//   the clock and trace chains, the heart chart's markers, the touch-gate openers) belong
//   to the workout that set them: they do nothing once that workout has been replaced by
//   a new `createPlayUI` or its screen destroyed. The clock and trace chains also stop at
//   their first run after the workout has ended. The stop frames and the leaving
//   navigation outlive the screen on purpose.
// - A history row that the store fails to insert is logged with the store's error and
//   reported to the user in a native alert; the screen is left all the same.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/plugins/HeartChart.h"
#include "engine/display/Group.h"
#include "engine/display/Shapes.h"
#include "engine/ports/Audio.h"
#include "engine/ports/Clock.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/Scheduler.h"
#include "engine/widgets/Notify.h"

namespace pacelink::app {
class App;
struct AppState;
}  // namespace pacelink::app

namespace pacelink::plugins {

struct HistoryRow;

// The layers of the workout screen from back to front, and the controls that modes move.
struct PlayUi {
    display::Handle<display::Group> bgGroup;
    display::Handle<display::Group> mainGroup;
    display::Handle<display::Group> cmdSpeedGroup;
    display::Handle<display::Group> cmdInclineGroup;
    display::Handle<display::Group> cmdResistanceGroup;
    display::Handle<display::Group> programBarsGroup;
    display::Handle<display::Group> heartChartGroup;
    display::Handle<display::Group> controllerGroup;
    display::Handle<display::Group> treaSlidersGroup;
    display::Handle<display::Group> otherSlidersGroup;
    display::Handle<display::Group> heartButtonGroup;
    display::Handle<display::Group> counterGroup;
    display::Handle<display::Group> safetykeyGroup;
    display::Handle<display::Group> pauseGroup;
    display::Handle<display::Group> navGroup;
    display::Handle<display::Text> counterText;
    display::Handle<display::Text> safetykeyText;
    display::Handle<display::Image> gobackBtn;
    display::Handle<display::Image> startBtn;
    display::Handle<display::Image> restartBtn;
    display::Handle<display::Image> heartBackground;
    // The chart's frame: the markers live in it, clipped to the background picture.
    display::Handle<display::Group> heartChartFrame;
    // The "E N D" text of a mode that ended the workout; empty until then.
    display::Handle<display::Text> endText;
};

// The reading displays, all in LED form, with their captions and unit labels.
struct PlayReadings {
    display::Handle<display::Text> time;
    display::Handle<display::Text> distance;
    display::Handle<display::Text> calories;
    display::Handle<display::Text> speed;
    display::Handle<display::Text> count;
    display::Handle<display::Text> heart;
    display::Handle<display::Text> step;
    display::Handle<display::Text> watt;
    display::Handle<display::Text> rpm;
};

struct PlayUnitLables {
    display::Handle<display::Text> distance;
    display::Handle<display::Text> calories;
    display::Handle<display::Text> speed;
    display::Handle<display::Text> heart;
};

// The trace and the history record, as pure functions of the state.
//
// A trace number: the nearest tenth in its shortest form, with a "0" put in front when
// the value before rounding is below 10 (5 gives "05", 9.97 gives "010").
std::string traceNumber(double value);
// One trace line of eleven fields joined by ",", ending in "\r\n"; `now` is local time.
std::string traceLine(const app::AppState& state, const ports::LocalTime& now);
// The last line that saving adds: the same, marked stopped unless the workout is paused.
std::string closingTraceLine(const app::AppState& state, const ports::LocalTime& now);
// Distance over hours as the full number text; "0" for no time.
std::string averageSpeedText(double distance, int seconds);
// A distance for the history row: at most two decimals, no trailing zeros.
std::string recordDistanceText(double distance);
// The distance display: two decimals always ("1" gives "1.00", "1.5" gives "1.50").
std::string distanceDisplayText(double distance);
// Elapsed or remaining seconds as "HH:MM:SS"; beyond 99 hours only the last two digits of
// the hours remain.
std::string clockText(long long seconds);

class PlayDelegate {
public:
    static constexpr std::int64_t kCountStepMs = 1000;
    static constexpr std::int64_t kCountdownMs = 4000;
    static constexpr std::int64_t kTickMs = 1000;
    static constexpr std::int64_t kTraceMs = 5000;
    static constexpr std::int64_t kStartGateMs = 4000;
    static constexpr std::int64_t kBuildGateMs = 1000;
    static constexpr std::int64_t kPauseFrameMs = 500;
    static constexpr std::int64_t kPauseGateMs = 2000;
    static constexpr std::int64_t kStopFrameMs = 500;
    static constexpr int kStopFrames = 4;
    static constexpr std::int64_t kLeaveMs = 500;
    static constexpr std::int64_t kRouteLeaveMs = 1500;
    static constexpr std::int64_t kSlideUpMs = 800;
    static constexpr std::int64_t kNoticeLayerMs = 600;
    static constexpr std::int64_t kNoticeGateMs = 500;
    static constexpr std::int64_t kSliderHideMs = 4000;
    static constexpr std::int64_t kRouteLockMs = 60000;
    static constexpr std::int64_t kTreadmillCheckerMs = 6000;
    static constexpr std::int64_t kOtherCheckerMs = 11000;
    // A workout of this many seconds or fewer leaves no history row.
    static constexpr int kShortestSavedSeconds = 10;
    static constexpr const char* kStopFrame = "20000000";
    static constexpr const char* kPauseFrame = "20020000";
    static constexpr const char* kSound = "start.wav";

    explicit PlayDelegate(app::App& app);
    ~PlayDelegate();
    PlayDelegate(const PlayDelegate&) = delete;
    PlayDelegate& operator=(const PlayDelegate&) = delete;

    // Builds the workout screen into `root`: the workout state, the layers in their order,
    // the capability table, the overlays, the readings, targets and sliders, the connection
    // notice, and the default reading handlers. `backgroundName` picks
    // "images/bg/<name>.png".
    void createPlayUI(const std::string& programKey, display::Group& root, const std::string& backgroundName);

    // The operations the screen offers to the modes and to the link.
    void countForStart();
    // Starts a new clock chain in place of any running one; its first tick comes at once.
    void loopTiming();
    void pauseAction();
    void delayPause();
    void stopGame();
    void saveGameData();
    void saveBreakingGameData();
    // The app is quitting: a workout screen that has not been left yet is saved as leaving
    // it would save it (the stop frames, and the record after more than 10 s), so that
    // quitting never loses a workout. Nothing happens once the screen has been left.
    void saveOnQuit();
    void showSliders();
    void playViewDestroy();

    // The trace: one line now, and one run of the five-second chain.
    void addCurrentStatusToDetailString();
    void loopWriteHistoryData();
    // Keeps what saving now would write in the journal, so a crash loses at most this line's
    // five seconds.
    void journalWorkout();

    // The default reading handlers, in the form the link passes the readings.
    void readStatus2(const std::string& flagBitsB);
    void readDistance(const std::string& digits, int divisor);
    void readSpeed(double speed);
    void readCount(int count);
    void readRpm(int rpm);
    void readCal(int cal);
    void readHeartrate(int heartrate);
    void readIncline(const std::string& hexDigits);
    void readResistance(const std::string& hexDigits);
    void readWatt(int watt);
    void readStatus(const std::string& flagBitsA);
    // The distance of a reading in the user's unit, as the default handler takes it, or
    // nothing (logged) when the digits or the divisor are not a distance.
    std::optional<double> distanceReading(const std::string& digits, int divisor) const;
    // Shows a distance with its two decimals in the distance display, in LED form.
    void showDistance(double distance);
    // Puts the default `readDistance` back into its slot, for modes that keep it.
    void installReadDistance();

    // Shows a clock text, such as clockText gives, in the `time` display in LED form.
    void showTime(const std::string& clock);
    // Moves the named slider, if the screen has it. With `Notify::Yes` the slider's change
    // action shows the slider layer and passes the value on, as the user's move would.
    void setSliderValue(const char* name, double value, widgets::Notify notify);
    // The "E N D" text that a mode shows when it ends the workout by itself, centred above
    // every layer; asking again while it shows adds no second one.
    void showEndText();

    const PlayUi& ui() const { return ui_; }
    const PlayReadings& values() const { return values_; }
    const PlayUnitLables& unitLables() const { return unitLables_; }

private:
    enum class Leave { Back, GoBack, Restart };
    enum class Layer { Show, Hide };

    // Building, in PlayDelegate.cpp.
    void resetWorkoutState(const std::string& programKey);
    void createLayers(display::Group& root);
    void createPauseOverlay(display::Group& group);
    void createCounter(display::Group& group);
    void createSafetyKeyNotice(display::Group& group);
    void createNavBar(display::Group& group);
    void createHeartButton(display::Group& group);
    // The dark panel across the lower part of the screen that the chart and the sliders
    // show on, so that the targets beneath never read through them.
    void createLowerPanel(display::Group& group);
    void showConnectionNotice(display::Group& root);
    // The route screen's dark panels behind the reading row, the targets, watts and cadence.
    void createRoutePanels();
    void installReadings();
    // Whether the chart's markers move: they stand while the workout is paused or its
    // pause overlay shows, and for good once it has ended.
    HeartChart::Motion chartMotion() const;
    // The workout's actions.
    void startAction();
    void leave(Leave kind);
    void armTrace();
    void tick();
    void pauseFromConsole();
    void resumeFromConsole();
    void sendControlFrameLater();
    void openGateAfter(std::int64_t ms);

    // Readings, in PlayReadings.cpp.
    void createReadings(display::Group& group);
    double toAppUnits(double value) const;

    // Controls, in PlayControls.cpp.
    void createTargets();
    void createSliders();
    void onSpeedSlider(double value);
    void onInclineSlider(double value);
    void onResistanceSlider(double value);
    // The release of the incline or resistance slider; the released value does not matter.
    void lockRoute(double value);
    void restartHideTimer();
    void cancelHideTimer();

    // Saving, in PlayTrace.cpp. The figures of one record: those of now, or of the frame
    // before a fall of the distance.
    struct Figures {
        double distance = 0;
        int time = 0;
        int cal = 0;
        int step = 0;
        int rpm = 0;
        int watt = 0;
        int heart = 0;
        std::string detail;
    };
    HistoryRow historyRow(const Figures& figures) const;
    void insertHistory(const HistoryRow& row, std::function<void()> onWritten = {});

    // Runs `fn` after `ms` while the workout that set it is the current one; between
    // workouts nothing is set and 0 is given.
    ports::Scheduler::TimerId afterInWorkout(std::int64_t ms, std::function<void()> fn);
    static void setLayer(const display::Handle<display::Group>& group, Layer layer);
    static bool isShown(const display::Handle<display::Group>& group);

    app::App& app_;
    ports::Audio::SoundId sound_ = 0;
    PlayUi ui_;
    PlayReadings values_;
    PlayUnitLables unitLables_;
    display::Handle<display::Rect> noticeLayer_;
    bool hasStarted_ = false;
    // The current workout has gone through saveGameData.
    bool saved_ = false;
    // The current workout's number in the journal of workouts under way.
    std::int64_t journalWorkout_ = 0;
    ports::Scheduler::TimerId hideSliderTimer_ = 0;
    ports::Scheduler::TimerId canChangeFromMapHighTimer_ = 0;
    HeartChart heartChart_;
    // The timers of the workout on screen, ended when it is replaced or its screen goes.
    std::optional<ports::Lifetime> workout_;
    // The running clock chain, ended by the next one, so that seconds are never counted twice.
    ports::Lifetime clock_;
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::plugins
