/*
 * Looks up what a device kind reports and accepts, converts values between console and app units,
 * and picks a content area from model and pixel size. These functions work from their arguments
 * and constant tables alone. Only getShowTable changes anything, storing the looked-up flags in
 * the application state.
 */
#include "app/config.h"

#include <algorithm>

namespace pacelink::app {

namespace {

// The flags are filled by position, and all are bool, so reordering the fields of Shows would
// shift their meanings without a compile error.
struct ShowRow {
    std::string_view device;
    Shows shows;
};

// speed, count, rpm, dis, cal, heart, watt, cmdSpeed, cmdResistance, cmdIncline, program, mType
constexpr std::array<ShowRow, 9> kShowTable = {{
    {kDevTreadmill, {true, false, false, true, true, true, false, true, false, true, true, false}},
    {kDevBike, {true, false, true, true, true, true, true, false, true, false, true, false}},
    {kDevElliptical, {true, false, true, true, true, true, true, false, true, false, true, false}},
    {kDevStepper, {false, true, true, true, true, true, true, false, true, false, true, false}},
    {kDevManualStepper, {false, true, true, true, true, true, false, false, false, false, false, true}},
    {kDevManualBike, {true, false, true, true, true, true, false, false, false, false, false, true}},
    {kDevManualElliptical, {true, false, true, true, true, true, false, false, false, false, false, true}},
    {kDevRower, {false, true, true, true, true, true, false, false, true, false, true, false}},
    {kDevManualRower, {false, true, true, true, true, true, false, false, false, false, false, true}},
}};

// Phones whose long side exceeds this many pixels get the taller of the two iPhone areas.
constexpr int kTallIphonePixels = 960;
// Wider screens than this long-to-short ratio get the wide Android area.
constexpr double kWideRatio = 1.72;

}  // namespace

// These are the same four kinds whose rows set count and clear speed; keep both in step.
bool isCountDevice(std::string_view device) {
    return device == kDevStepper || device == kDevManualStepper || device == kDevRower ||
           device == kDevManualRower;
}

Shows showsFor(std::string_view device) {
    for (const ShowRow& row : kShowTable) {
        if (row.device == device) return row.shows;
    }
    return {};
}

// The flags are a stored copy, so after device changes they stay those of the old kind until this
// runs.
void getShowTable(AppState& state) {
    state.shows = showsFor(state.device);
}

double consoleToApp(double value, int consoleUnits, int appUnits) {
    if (consoleUnits == appUnits) return value;
    // With a metric console and an imperial app, 16 becomes about 9.94.
    if (consoleUnits == kMetric && appUnits == kImperial) return value / kKmPerMile;
    if (consoleUnits == kImperial && appUnits == kMetric) return value * kKmPerMile;
    // A unit code other than the two known ones leaves the value unconverted.
    return value;
}

double appToConsole(double value, int consoleUnits, int appUnits) {
    if (consoleUnits == appUnits) return value;
    if (consoleUnits == kMetric && appUnits == kImperial) return value * kKmPerMile;
    if (consoleUnits == kImperial && appUnits == kMetric) return value / kKmPerMile;
    return value;
}

ContentArea contentArea(std::string_view model, int pixelLong, int pixelShort) {
    const int longSide = std::max(pixelLong, pixelShort);
    const int shortSide = std::min(pixelLong, pixelShort);
    // Must come before the "iP" test, which an iPad model would also match.
    if (model.starts_with("iPad")) return {480, 360};
    if (model.starts_with("iP")) {
        return longSide > kTallIphonePixels ? ContentArea{568, 320} : ContentArea{480, 320};
    }
    // 1920 by 1080 gives 1.78 and the wide area, 1280 by 800 gives 1.6 and the default; a zero
    // short side skips the division.
    if (shortSide > 0 && static_cast<double>(longSide) / shortSide > kWideRatio) return {570, 320};
    return {512, 320};
}

}  // namespace pacelink::app
