// The reading displays of the workout screen, the default reading handlers that the link
// calls for each data frame, which feed the heart-rate chart (HeartChart).

#include <algorithm>

#include "app/main.h"
#include "app/plugins/LedText.h"
#include "app/plugins/PlayDelegate.h"
#include "app/plugins/PlayShared.h"
#include "app/plugins/UIBase.h"
#include "app/plugins/tools.h"
#include "engine/link/Hex.h"

namespace pacelink::plugins {

namespace {

constexpr double kReadingSize = 26;
constexpr double kUnitSize = 12;
constexpr double kCaptionRise = 26;
constexpr double kUnitGap = 4;
// Captions keep clear of the screen's left edge, however wide their value grows.
constexpr double kLeftMargin = 10;

constexpr std::size_t kFlagBits = 8;

// Exactly eight characters, each '0' or '1'. The two status readers index characters and take
// substr(6, 2) only after this test, so a short string does not reach those reads.
bool isFlagBits(const std::string& bits) {
    return bits.size() == kFlagBits &&
           std::all_of(bits.begin(), bits.end(), [](char c) { return c == '0' || c == '1'; });
}

// The value of decimal digits, or nothing when another character is among them.
std::optional<double> decimalValue(const std::string& digits) {
    // Without this test the loop below would give 0 for an empty string, as if the console had
    // sent a real zero.
    if (digits.empty()) return std::nullopt;
    double value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        // Each digit shifts the earlier ones a place left: "0125" goes 0, 1, 12, 125. A double
        // holds the sum, so a very long string loses precision instead of overflowing an integer.
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

// Builds the displays once, placed by shares of the content size, and keeps handles through which
// the read functions below change the text. Unit names and visibility are settled here, from the
// settings and the shows flags as they stand at this call.
void PlayDelegate::createReadings(display::Group& group) {
    const double width = app_.stage.contentWidth();
    const double height = app_.stage.contentHeight();
    const auto& s = app_.state;
    const bool imperial = s.setting.isMetric == app::kImperial;

    struct Made {
        std::shared_ptr<display::Text> value;
        std::shared_ptr<display::Text> caption;
    };
    // The x share is the value's right edge: with anchorX 1 a longer number grows leftward and the
    // unit beside it can stay put. On content 480 wide the time ends at 0.30 * 480 = 144.
    const auto reading = [&](const char* key, double xShare, double yShare, const std::string& initial,
                             const std::string& caption) {
        auto value = ledFontString(group, initial, width * xShare, height * yShare, s.ledFont);
        value->name = key;
        value->fontSize = kReadingSize;
        value->anchorX = 1;
        value->align = display::TextAlign::Right;
        auto label = group.make<display::Text>(caption, "", kCaptionSize);
        label->name = std::string(key) + "Label";
        label->color = kGrey;
        label->anchorX = 0;
        label->align = display::TextAlign::Left;
        // Lines the caption up with the left edge of the initial text, so the font size has to be
        // set before the bounds are measured. This happens once; the read functions do not move
        // the caption when a longer value arrives.
        label->x = std::max(kLeftMargin, value->x - value->localBounds().width());
        label->y = value->y - kCaptionRise;
        return Made{value, label};
    };
    const auto unit = [&](const Made& made, const char* key, const std::string& text) {
        auto label = group.make<display::Text>(text, "", kUnitSize);
        label->name = std::string(key) + "Unit";
        label->color = kGrey;
        label->anchorX = 0;
        label->align = display::TextAlign::Left;
        label->x = made.value->x + kUnitGap;
        label->y = made.value->y + kUnitGap;
        return label;
    };
    const auto setShown = [](const Made& made, bool shown) {
        made.value->isVisible = shown;
        made.caption->isVisible = shown;
    };

    const Made time = reading("time", 0.30, 0.27, "00:00:00", app_.str("time"));
    values_.time = time.value;

    const Made distance = reading("distance", 0.58, 0.27, "0.00", app_.str("distance"));
    values_.distance = distance.value;
    unitLables_.distance = unit(distance, "distance", imperial ? "mile" : "km");

    const Made calories = reading("calories", 0.86, 0.27, "0", app_.str("calories"));
    values_.calories = calories.value;
    unitLables_.calories = unit(calories, "calories", "cal");

    const Made speed = reading("speed", 0.20, 0.50, "0.0", app_.str("speed"));
    values_.speed = speed.value;
    auto speedUnit = unit(speed, "speed", imperial ? "mph" : "km/h");
    unitLables_.speed = speedUnit;
    setShown(speed, s.shows.speed);
    // The unit is not part of Made, so setShown does not reach it and it needs its own line.
    speedUnit->isVisible = s.shows.speed;

    // The count takes the place of the speed on the machines that report one.
    const Made count = reading("count", 0.20, 0.50, "0", app_.str("count"));
    values_.count = count.value;
    setShown(count, s.shows.count);

    const Made heart = reading("heart", 0.46, 0.50, "0", app_.str("heart"));
    values_.heart = heart.value;
    unitLables_.heart = unit(heart, "heart", "bpm");

    // No reading feeds the steps; the display exists, empty and hidden.
    const Made step = reading("step", 0.20, 0.50, "", app_.str("step"));
    values_.step = step.value;
    setShown(step, false);

    const Made watt = reading("watt", 0.68, 0.50, "0", app_.str("watt"));
    values_.watt = watt.value;
    setShown(watt, s.shows.watt);
    // The watt display and its caption are also put in the shared state, where code without access
    // to values_ can reach them.
    app_.state.values.watt = watt.value;
    app_.state.values.wattLabel = watt.caption;

    const Made rpm = reading("rpm", 0.90, 0.50, "0", s.shows.count ? "SPM" : app_.str("rpm"));
    values_.rpm = rpm.value;
    setShown(rpm, s.shows.rpm);
}

// Converts from the unit the console reports in (isGetMetric) to the one chosen in the settings
// (isMetric). Distance and speed both pass through here before they are stored.
double PlayDelegate::toAppUnits(double value) const {
    return app::consoleToApp(value, app_.state.isGetMetric, app_.state.setting.isMetric);
}

void PlayDelegate::readStatus2(const std::string& bits) {
    if (!isFlagBits(bits)) {
        app_.ports.log.write("readStatus2: not eight binary digits: " + bits);
        return;
    }
    auto& s = app_.state;
    s.isClickBtnMode = bits[0] == '1';
    s.isClickBtnSpeed = bits[1] == '1';
    s.isClickBtnResistance = bits[1] == '1';
    s.isClickBtnIncline = bits[2] == '1';
    // The flags above are stored first, so they follow every valid frame even with the mode flag
    // off. Pausing and resuming need it on.
    if (!s.isClickBtnMode) return;
    const std::string run = bits.substr(6, 2);
    // The last two characters carry the run state: "10000001" resumes a paused workout, "10000000"
    // and "10000010" pause a running one, and an ending of "11" changes nothing. The isPause tests
    // skip a code that matches the present state.
    if ((run == "00" || run == "10") && !s.isPause) {
        pauseFromConsole();
    } else if (run == "01" && s.isPause) {
        resumeFromConsole();
    }
}

// Digits that cannot be read leave the last distance standing, in the state and on the display. A
// reading below Bdistance, say 0.01 after 1.20, writes a history record from the B figures, not
// from the distance just stored.
void PlayDelegate::readDistance(const std::string& digits, int divisor) {
    const std::optional<double> distance = distanceReading(digits, divisor);
    if (!distance) return;
    auto& s = app_.state;
    s.distance = *distance;
    showDistance(s.distance);
    // The console started its distance over: what it counted so far becomes a record.
    if (s.Bdistance > s.distance) saveBreakingGameData();
}

std::optional<double> PlayDelegate::distanceReading(const std::string& digits, int divisor) const {
    const std::optional<double> value = decimalValue(digits);
    if (!value || divisor <= 0) {
        app_.ports.log.write("readDistance: no distance in \"" + digits + "\" / " + std::to_string(divisor));
        return std::nullopt;
    }
    // Rounding comes before the division, in the console's own small steps: "0123" with divisor
    // 100 gives 1.23 when no conversion is needed. Rounding after it would drop the decimals.
    return halvesUp(toAppUnits(*value)) / divisor;
}

void PlayDelegate::showDistance(double distance) {
    show(values_.distance, toLedString(distanceDisplayText(distance)));
}

void PlayDelegate::readSpeed(double speed) {
    auto& s = app_.state;
    // Keeps one decimal: 5.26 becomes 52.6, then 53, then 5.3. It is stored ahead of the range
    // test, so state.speed changes even when a treadmill reading outside the limits leaves the
    // display and slider alone.
    s.speed = halvesUp(toAppUnits(speed) * 10) / 10;
    const bool treadmill = s.device == app::kDevTreadmill;
    if (treadmill && (s.speed < s.minSpeed || s.speed > s.maxSpeed)) return;
    show(values_.speed, toLedString(s.speed));
    // Comparing with cmdSpeed keeps a steady speed from moving the slider and notifying again on
    // each frame. Storing the new command before the slider call means that whatever the
    // notification runs already finds it in the state.
    if (treadmill && s.isClickBtnSpeed && s.cmdSpeed != s.speed) {
        show(s.values.cmdSpeed, UIBase::cmdSpeedString(s.speed));
        s.cmdSpeed = s.speed;
        setSliderValue("SLIDER_SPEED", s.speed, widgets::Notify::Yes);
    }
}

void PlayDelegate::readCount(int count) {
    app_.state.count = count;
    show(values_.count, toLedString(count));
}

void PlayDelegate::readRpm(int rpm) {
    app_.state.rpm = rpm;
    show(values_.rpm, toLedString(rpm));
}

// The state copy matters beyond the display: the trace line and the history record take their
// calories from it.
void PlayDelegate::readCal(int cal) {
    app_.state.cal = cal;
    show(values_.calories, toLedString(cal));
}

void PlayDelegate::readHeartrate(int /*heartrate*/) {
    auto& s = app_.state;
    // The console's figure wins; the wearable stands in when the console reports none.
    const int source = s.deviceHeartrate > 0 ? s.deviceHeartrate : s.wearHeartrate > 0 ? s.wearHeartrate : 0;
    // Before the start and after the end, the stored figure, the display and the chart all stay as
    // they are. In between, a source of 0 is stored and charted like any other.
    if (!s.isStart || s.isEnd) return;
    s.heart = source;
    show(values_.heart, toLedString(source));
    heartChart_.addMarker(source);
}

void PlayDelegate::readIncline(const std::string& hexDigits) {
    const std::optional<int> value = link::readingValue(hexDigits);
    if (!value) {
        app_.ports.log.write("readIncline: not a hex byte: " + hexDigits);
        return;
    }
    auto& s = app_.state;
    // Both limits are themselves accepted. A value equal to the current command is dropped, so
    // repeated frames do no further work.
    if (s.shows.mType || *value < s.minIncline || *value > s.maxIncline || *value == s.cmdIncline) return;
    // The command is stored whether or not the console flag is set; the flag decides only if the
    // display and slider follow. In readSpeed, by contrast, cmdSpeed changes only with the flag
    // set.
    s.cmdIncline = *value;
    if (!s.isClickBtnIncline) return;
    show(s.values.cmdIncline, numberToText(*value));
    setSliderValue("SLIDER_INCLINE", *value, widgets::Notify::Yes);
}

// Takes the same path as readIncline with the resistance limits. Its console flag comes from the
// same character in readStatus2 as the speed flag.
void PlayDelegate::readResistance(const std::string& hexDigits) {
    const std::optional<int> value = link::readingValue(hexDigits);
    if (!value) {
        app_.ports.log.write("readResistance: not a hex byte: " + hexDigits);
        return;
    }
    auto& s = app_.state;
    if (s.shows.mType || *value < s.minResistance || *value > s.maxResistance || *value == s.cmdResistance)
        return;
    s.cmdResistance = *value;
    if (!s.isClickBtnResistance) return;
    show(s.values.cmdResistance, numberToText(*value));
    setSliderValue("SLIDER_RESISTANCE", *value, widgets::Notify::Yes);
}

void PlayDelegate::readWatt(int watt) {
    app_.state.watt = watt;
    show(values_.watt, toLedString(watt));
}

void PlayDelegate::readStatus(const std::string& bits) {
    auto& s = app_.state;
    // Tested before the format, so other machines and a workout not yet started produce no log
    // line here.
    if (!s.isStart || s.device != app::kDevTreadmill) return;
    if (!isFlagBits(bits)) {
        app_.ports.log.write("readStatus: not eight binary digits: " + bits);
        return;
    }
    if (bits[1] == '0') {
        // A workout already paused gets no safety key message. This also stops the frames that
        // follow from showing the layer again, since the first one sets isPause.
        if (s.isPause) return;
        s.isPause = true;
        show(ui_.safetykeyText, app_.str("safetykeylose"));
        setLayer(ui_.safetykeyGroup, Layer::Show);
    } else if (isShown(ui_.safetykeyGroup)) {
        // With the key back, the pause layer replaces the message and isPause stays true, so the
        // workout does not run on by itself.
        show(ui_.safetykeyText, "");
        setLayer(ui_.safetykeyGroup, Layer::Hide);
        setLayer(ui_.pauseGroup, Layer::Show);
    }
}

}  // namespace pacelink::plugins
