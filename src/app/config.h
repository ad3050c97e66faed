#pragma once
// The application state and the fixed tables around it: device kinds and their capability
// table `shows`, the two unit systems and the conversion across the link, and the content
// area chosen for the phone model.
//
// Contract:
// - Thread: the state is read and written on the event thread only, so nothing locks.
// - Ownership: the app owns one AppState for the whole run. Display objects of the current
//   screen are held through weak handles, so a timer that outlives its screen finds them
//   expired and does nothing with them.
// - Hooks: the named operations are the std::function slots of AppHooks, a base of the
//   state, so that `state.readSpeed` names them; AppHooks.h says who installs and who calls
//   each one.
// - The workout: the fields a workout screen resets are those of WorkoutState, also a base,
//   and the reset is one assignment from its defaults (`state.workout() = {}`), so that a
//   field added there cannot be left out of it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppHooks.h"
#include "app/plugins/database.h"
#include "app/plugins/route.h"
#include "engine/display/Object.h"
#include "engine/display/Shapes.h"

namespace pacelink::app {

// Device kinds. The texts are also string-table keys and the device column of a history row.
inline constexpr std::string_view kDevTreadmill = "DEV_Treadmill";
inline constexpr std::string_view kDevBike = "DEV_Bike";
inline constexpr std::string_view kDevElliptical = "DEV_Elliptical";
inline constexpr std::string_view kDevStepper = "DEV_Stepper";
inline constexpr std::string_view kDevManualStepper = "DEV_ManualStepper";
inline constexpr std::string_view kDevManualBike = "DEV_ManualBike";
inline constexpr std::string_view kDevManualElliptical = "DEV_ManualElliptical";
inline constexpr std::string_view kDevRower = "DEV_Rower";
inline constexpr std::string_view kDevManualRower = "DEV_ManualRower";

inline constexpr std::array<std::string_view, 9> kDeviceKinds = {
    kDevTreadmill,        kDevBike,  kDevElliptical, kDevStepper, kDevManualStepper, kDevManualBike,
    kDevManualElliptical, kDevRower, kDevManualRower};

// The kinds whose console reports a stroke or step count where others report speed.
bool isCountDevice(std::string_view device);

// What the current machine reports and accepts. A device text outside the nine kinds
// gives every flag false.
struct Shows {
    bool speed = false;
    bool count = false;
    bool rpm = false;
    bool dis = false;
    bool cal = false;
    bool heart = false;
    bool watt = false;
    bool cmdSpeed = false;
    bool cmdResistance = false;
    bool cmdIncline = false;
    bool program = false;
    bool mType = false;

    bool operator==(const Shows&) const = default;
};

Shows showsFor(std::string_view device);

// Unit systems, as `isGetMetric` and the settings' `isMetric` hold them.
inline constexpr int kMetric = 1;
inline constexpr int kImperial = 2;
inline constexpr double kKmPerMile = 1.609344;
inline constexpr double kKgToLbs = 2.20462262;
inline constexpr double kCmToInch = 0.393700787;

// A speed or distance from the console's units into the app's, and back.
double consoleToApp(double value, int consoleUnits, int appUnits);
double appToConsole(double value, int consoleUnits, int appUnits);

// The content area, landscape: `screenW` is the long side and `screenH` the short one.
struct ContentArea {
    double screenW = 0;
    double screenH = 0;

    bool operator==(const ContentArea&) const = default;
};

// Chosen by the phone model and its physical pixel size, first matching rule wins. The
// two sides may be given in either order.
ContentArea contentArea(std::string_view model, int pixelLong, int pixelShort);

// Where the map services are reached: deployment settings, never written in the source.
// The keys go out in query strings, so the scheme stays https unless a deployment points
// the app at a stand-in on loopback.
struct MapServices {
    std::string scheme = "https";
    std::string googleHost = "maps.googleapis.com";
    std::string googleKey;  // sent as "key"
    std::string baiduHost = "api.map.baidu.com";
    std::string baiduKey;  // sent as "ak"

    bool operator==(const MapServices&) const = default;
};

// The program chosen in the picker or the calendar.
struct ProgramData {
    std::string name;  // the program key, such as "trea_3"
    int id = 0;
};

// Displays of the workout screen that the link reads or shows and hides. The three
// targets hold the plain number text that the control frame carries; when a handle is
// empty or expired the frame falls back to the numeric target of the state.
struct WorkoutDisplays {
    display::Handle<display::Text> cmdSpeed;
    display::Handle<display::Text> cmdIncline;
    display::Handle<display::Text> cmdResistance;
    display::Handle<display::Object> watt;
    display::Handle<display::Object> wattLabel;
};

// What a workout screen resets each time it is built: a fresh workout starts from these
// defaults. `programeName` is then set to the program being run.
struct WorkoutState {
    std::string programeName;
    std::string detail;
    int time = 0;
    bool isStart = false;
    bool isPause = false;
    bool isEnd = false;
    bool isClickBtnMode = false;
    bool isClickBtnSpeed = false;
    bool isClickBtnIncline = false;
    bool isClickBtnResistance = false;
    int heart = 0;
    int cal = 0;
    int step = 0;
    double speed = 0;
    double distance = 0;
    int watt = 0;
    int rpm = 0;
    // Unset and 0 read the same everywhere: neither is a heart rate above 0.
    int deviceHeartrate = 0;
    int wearHeartrate = 0;
    bool canChangeFromMapHigh = true;
};

struct AppState : AppHooks, WorkoutState {
    // Before any workout the speed reading stands at the lowest speed, where the targets
    // begin; a workout screen then starts it from 0 with the rest of the workout.
    AppState() { speed = minSpeed; }

    // Deployment and platform.
    std::string site;  // the cloud service's base address, ending in "/"
    MapServices mapServices;
    bool isSim = false;
    std::optional<std::string> mobileType;  // "ios" or "android"; nothing in the simulator
    double screenW = 512;
    double screenH = 320;
    double kgToLbs = kKgToLbs;
    double cmToInch = kCmToInch;

    // Suspend and resume, in whole seconds.
    std::int64_t sleepTime = 0;
    std::optional<std::int64_t> startSleepTime;

    // The link and the machine. The limits are in app units for speed.
    bool isConnected = false;
    bool isEndDeviceStatusQuery = false;
    std::optional<bool> isConnectHeartWear;  // nothing counts as false: the console
    bool rpmDevice = false;
    std::string device{kDevTreadmill};
    int isGetMetric = kMetric;
    double minSpeed = 0.5;
    double maxSpeed = 16;
    int minIncline = -3;
    int maxIncline = 16;
    int minResistance = 1;
    int maxResistance = 16;
    Shows shows = showsFor(kDevTreadmill);

    // The user and the settings row of the store.
    plugins::UserRow user;
    plugins::SettingRow setting;

    // The touch gate.
    bool canTouch = true;

    // Targets and program state.
    int incline = 0;
    int resistance = minResistance;
    double cmdSpeed = minSpeed;
    int cmdIncline = incline;
    int cmdResistance = resistance;

    // The count reading is deliberately left out of the workout reset: a stepper's or a
    // rower's count stays as the console last reported it when a workout screen is built.
    int count = 0;

    // The readings after the previous data frame.
    int Btime = 0;
    int Bcal = 0;
    int Bstep = 0;
    int Brpm = 0;
    int Bwatt = 0;
    int Bheart = 0;
    std::string Bdetail;
    double Bdistance = 0;

    // Navigation and screen furniture.
    std::vector<std::string> sceneTree;
    std::string theme = "theme_1";
    std::string ledFont = "BEBAS.ttf";

    // Menu, calendar and routes.
    std::optional<bool> isBaidu;
    std::optional<int> calendarRunTime;
    std::optional<ProgramData> programData;

    // The route screen. The zoom, the time of the last refresh by distance (wall-clock
    // seconds, kept across route workouts) and the distance text shown last are the
    // system's own state; the route, the query text of the planning page and what the
    // screen shows are kept here too, so that they can be inspected while it exists.
    int zoomLevel = 16;
    std::optional<std::int64_t> lastUpdateMapImageTime;
    std::string oldDistanceText;
    plugins::Route route;
    std::string mapPageQuery;
    std::optional<std::string> mapImage;
    std::optional<std::string> streetImage;
    std::optional<std::string> mapAnimation;

    // Displays of the current screen that others write into.
    display::Handle<display::Text> wearHeartValue;
    WorkoutDisplays values;

    WorkoutState& workout() { return *this; }
};

// Rebuilds `shows` from `device`.
void getShowTable(AppState& state);

}  // namespace pacelink::app
