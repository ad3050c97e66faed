/*
 * Runs the screen for programs of 20 segments that a user draws by finger, stores and then plays
 * on a machine. Creation reads the stored lists, builds the workout screen and lays an editor over
 * it; closing the editor redraws the bars from the values and saves them. During the run the clock
 * moves segment_ on, and switchTargets turns that segment's values into the machine's targets.
 * Console readings and slider moves come back through hooks in state_. The three value lists,
 * segment_, duration_ and the ready_ and editing_ flags are the shared state, so the order of
 * steps in create matters.
 */
#include "app/scene/customProgram.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/plugins/LedText.h"
#include "app/plugins/ProgramClock.h"
#include "app/plugins/ProgramSegments.h"
#include "app/plugins/tools.h"
#include "engine/link/Hex.h"
#include "engine/widgets/Notify.h"

namespace pacelink::scene {

namespace {

// Alpha of the black shade; at 0.3 the bars stay visible through it while the user draws.
constexpr double kEditorDim = 0.3;
// Share of the screen height at which the start icon is centred: y is 96 on a screen 480 high.
constexpr double kEditorIconShare = 0.2;
// The icon is made at 96 and scaled by half, so it shows at 48.
constexpr double kEditorIconScale = 0.5;
constexpr double kStartIconSize = 96;
constexpr const char* kSpeedSlider = "SLIDER_SPEED";
constexpr const char* kInclineSlider = "SLIDER_INCLINE";
constexpr const char* kResistanceSlider = "SLIDER_RESISTANCE";
constexpr const char* kNotSaved =
    "The user program could not be saved; it runs, but it will be drawn anew next time.";
// Indexed by program id minus one; defaultMinutes guards the range.
constexpr std::array<int, 4> kDefaultMinutes = {20, 30, 40, 30};

using plugins::BarRow;
using plugins::ProgramBars;

// The handle is weak: when the text object is already gone, the update is silently dropped.
void setText(const display::Handle<display::Text>& handle, const std::string& text) {
    if (const auto shown = handle.lock()) shown->text = text;
}

// A number in the plain form the lists are written in, read the same way whatever the
// process's locale says about decimal points.
std::optional<double> numberIn(std::string_view piece) {
    // The whole piece has to be a number. "5x" fails because parsing stops before the end, and "
    // 5" fails because from_chars skips no blanks. "inf" and "nan" do parse, so the isfinite test
    // is what turns them away.
    double value = 0;
    const char* end = piece.data() + piece.size();
    const auto [stop, error] = std::from_chars(piece.data(), end, value, std::chars_format::general);
    if (piece.empty() || error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

// Counterpart of readValuesFromDB. The comma goes in front of each number but the first, so 3 and
// 3.5 give "3,3.5" and the reader finds no extra piece at the end.
std::string createValuesStrToDB(const plugins::ProfileRow& list) {
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) text += ',';
        text += plugins::numberToText(list[i]);
    }
    return text;
}

// Reads by position, so a bad piece costs its own segment and does not shift the others: "5,x,7"
// gives 5, 0, 7 and then zeros, with complete false. With 21 pieces the first 20 are read, and
// complete is false because of the count alone.
ReadList readValuesFromDB(std::string_view text) {
    ReadList read;
    const std::vector<std::string> pieces = plugins::split(text, ",");
    read.complete = pieces.size() == read.values.size();
    for (std::size_t i = 0; i < read.values.size() && i < pieces.size(); ++i) {
        const std::optional<double> value = numberIn(pieces[i]);
        if (!value) read.complete = false;
        read.values[i] = value.value_or(0);
    }
    return read;
}

// Measures x from the left edge of the row and counts whole pitches: a distance of 2.5 pitches
// floors to 2 and gives bar 3. Both edges are excluded, and the negated test also turns away NaN.
// Callers subtract 1 to index the lists.
std::optional<int> barAt(double x, double screenW) {
    const double d = x - ProgramBars::rowLeft(screenW);
    if (!(d > 0 && d < ProgramBars::kRowWidth)) return std::nullopt;
    return static_cast<int>(std::floor(d / ProgramBars::kPitch)) + 1;
}

// y grows downwards, so the fraction is counted up from the foot: with foot 300 and length 100, y
// 225 gives 0.75. Both ends are excluded, so a row of length 0 matches no y and the division is
// not reached.
std::optional<double> fractionAt(double y, ProgramBars::Place place) {
    if (!(y > place.foot - place.length && y < place.foot)) return std::nullopt;
    return (place.foot - y) / place.length;
}

// Rounds the share of the range to tenths, then adds the minimum. With a range of 1 to 16, a
// fraction of 0.5 gives floor(75.5) = 75 tenths, which is 7.5 + 1 = 8.5.
double speedAt(double fraction, double minSpeed, double maxSpeed) {
    const double tenths = std::floor(fraction * (maxSpeed - minSpeed) * 10 + 0.5);
    // Held to one decimal, so that the sum carries no binary noise into the stored list.
    return plugins::halvesUp((tenths / 10 + minSpeed) * 10) / 10;
}

// Rounds the offset before adding low, so a negative minimum rounds the same way as a positive
// one. With -3 to 12, a fraction of 0.37 gives floor(5.55 + 0.5) = 6, then 3. Fractions close to 0
// or 1 round to low or high, so both ends can be reached by finger.
int wholeAt(double fraction, int low, int high) {
    return static_cast<int>(std::floor(fraction * (high - low) + 0.5)) + low;
}

// Ids count from 1, so id 3 reads index 2 and gives 40. An id outside 1 to 4 falls back to 20,
// which includes the 0 that readStoredProgram sets when no program is chosen.
int CustomProgram::defaultMinutes(int num) {
    if (num < 1 || num > static_cast<int>(kDefaultMinutes.size())) return kDefaultMinutes[0];
    return kDefaultMinutes[static_cast<std::size_t>(num - 1)];
}

bool CustomProgram::isTreadmill() const {
    return state_.device == app::kDevTreadmill;
}

// Width of the machine's range for a row, used by redrawBar as the divisor. It can be 0 when both
// limits are equal, so callers that divide must check.
double CustomProgram::span(BarRow row) const {
    switch (row) {
        case BarRow::Speed:
            return state_.maxSpeed - state_.minSpeed;
        case BarRow::Incline:
            return state_.maxIncline - state_.minIncline;
        case BarRow::Resistance:
            break;
    }
    return state_.maxResistance - state_.minResistance;
}

// The numbered steps depend on each other: the stored id sets the default length, the length feeds
// the pause overlay, and the bar group exists after createPlayUI. Resetting lifetime_ first cuts
// off callbacks and timers of an earlier build. ready_ stays false until the end so that sliders
// reporting during the build change nothing.
void CustomProgram::create(display::Group& view) {
    lifetime_.reset();
    ready_ = false;
    editing_ = false;
    segment_ = 1;
    // 1. The stored drawing.
    readStoredProgram();
    // 2. The start and control hooks come first, since the sliders report while built.
    state_.sendStartCommand = lifetime_.bind([this] {
        // The loopSpeak hook is looked up when the timer fires, not when the user starts, so a
        // hook replaced in those three seconds is the one that runs.
        lifetime_.after(kPollAfterStartMs, [this] { app::callHook(state_.loopSpeak); });
        // From here on onDurationChanged refuses a new length.
        state_.isStart = true;
        play_.countForStart();
    });
    installControlHooks();
    // 3. The shared workout screen.
    const std::string key = state_.programData ? state_.programData->name : std::string();
    play_.createPlayUI(key, view, "green");
    // 4. The length.
    loadProgramDatas();
    // 5. The bars with the drawing.
    const auto bars = play_.ui().programBarsGroup.lock();
    bars_ = plugins::ProgramBars{};
    if (isTreadmill()) {
        createTreaDeviceBars(*bars);
        updateTreaDeviceBars();
    } else {
        createOtherDeviceBars(*bars);
        updateOtherDeviceBars();
    }
    // 6. The progress line, the clock and the pause overlay's duration control.
    createProgressLine(*bars);
    state_.readTime = lifetime_.bind([this](int elapsed) { readTime(elapsed); });
    arrangePauseOverlay();
    // 7. The readings that a program judges by its segments.
    installReadings();
    // 8. to 10. Ready, then the editor over the hidden overlays.
    ready_ = true;
    // Both overlays stay hidden while the user draws; closeEditor brings the pause overlay back.
    if (const auto pause = play_.ui().pauseGroup.lock()) pause->isVisible = false;
    if (const auto counter = play_.ui().counterGroup.lock()) counter->isVisible = false;
    openEditor(view);
}

void CustomProgram::readStoredProgram() {
    // Without a chosen program the id is 0, and that same id is used for reading, for the default
    // length and for saving.
    num_ = state_.programData ? state_.programData->id : 0;
    // Cleared before the lookup, so that a program without a row starts with zeros instead of the
    // values of an earlier build.
    speeds_ = {};
    inclines_ = {};
    resistances_ = {};
    const std::optional<plugins::CustomRow> row = database_.getCustom(num_, kStoredUnitKey);
    // Remembered because saveCustom chooses between updating the row and inserting one.
    hasStoredRow_ = row.has_value();
    if (!row) {
        log_.write("User program " + std::to_string(num_) +
                   " has no stored row; it starts empty and is added when saved");
        return;
    }
    // An incomplete list is logged but still used: its readable numbers are taken and the screen
    // opens as usual.
    const auto read = [&](const std::string& text, plugins::ProfileRow& into, const char* column) {
        const ReadList list = readValuesFromDB(text);
        into = list.values;
        if (!list.complete) {
            log_.write("User program " + std::to_string(num_) + ": " + column + " \"" + text +
                       "\" is not 20 numbers; the missing ones read as 0");
        }
    };
    read(row->Inclines, inclines_, "Inclines");
    read(row->Speeds, speeds_, "Speeds");
    read(row->Resistances, resistances_, "Resistances");
}

void CustomProgram::installControlHooks() {
    // The ready_ test protects the stored drawing. segment_ is 1 during the build, so a slider
    // reporting its initial value would otherwise overwrite the first segment that was just read.
    state_.SLIDER_SPEED_OnChange = lifetime_.bind([this](double speed) {
        if (ready_) drawSpeedBarsValue(speed);
    });
    state_.SLIDER_INCLINE_OnChange = lifetime_.bind([this](int incline) {
        if (ready_) drawInclineBarsValue(incline);
    });
    state_.SLIDER_RESISTANCE_OnChange = lifetime_.bind([this](int resistance) {
        if (ready_) drawResistanceBarsValue(resistance);
    });
}

void CustomProgram::loadProgramDatas() {
    // Kept in seconds: program 2 gets 30 * 60 = 1800. The duration control works in minutes, so
    // values are converted on the way in and out.
    duration_ = defaultMinutes(num_) * 60;
}

void CustomProgram::createTreaDeviceBars(display::Group& group) {
    // Both rows share one callback, which brings up the sliders; it is bound to lifetime_ because
    // it captures this.
    const auto reveal = lifetime_.bind([this] { play_.showSliders(); });
    bars_.createRow(group, BarRow::Speed, state_.screenW, state_.screenH, reveal);
    bars_.createRow(group, BarRow::Incline, state_.screenW, state_.screenH, reveal);
}

void CustomProgram::createOtherDeviceBars(display::Group& group) {
    bars_.createRow(group, BarRow::Resistance, state_.screenW, state_.screenH,
                    lifetime_.bind([this] { play_.showSliders(); }));
}

// Draws value divided by span: with a span of 15, a value of 6 fills 0.4 of the bar. A span of 0
// draws an empty bar, which avoids dividing by zero.
void CustomProgram::redrawBar(BarRow row, int segment, double value) {
    const double whole = span(row);
    bars_.setFill(row, segment, whole > 0 ? value / whole : 0);
}

void CustomProgram::redraw(BarRow row, const plugins::ProfileRow& values) {
    for (int n = 1; n <= plugins::kSegments; ++n) redrawBar(row, n, values[static_cast<std::size_t>(n - 1)]);
}

// Brings the treadmill readouts, sliders and all bars in line with the lists. Readouts and sliders
// take the first segment, since a run begins there. Used after loading and again when the editor
// closes, where it replaces the raw finger heights.
void CustomProgram::updateTreaDeviceBars() {
    // The controls only move here: a stored value outside the machine's range stays as
    // drawn, and the link holds what it sends to the range.
    setText(state_.values.cmdSpeed, plugins::UIBase::cmdSpeedString(speeds_[0]));
    setText(state_.values.cmdIncline, plugins::numberToText(inclines_[0]));
    play_.setSliderValue(kSpeedSlider, speeds_[0], widgets::Notify::No);
    play_.setSliderValue(kInclineSlider, inclines_[0], widgets::Notify::No);
    redraw(BarRow::Speed, speeds_);
    redraw(BarRow::Incline, inclines_);
}

void CustomProgram::updateOtherDeviceBars() {
    setText(state_.values.cmdResistance, plugins::numberToText(resistances_[0]));
    play_.setSliderValue(kResistanceSlider, resistances_[0], widgets::Notify::No);
    redraw(BarRow::Resistance, resistances_);
}

// Changes the segment now running, not the one under a finger: segment 5 writes index 4. The
// change lives in memory alone, because saving happens when the editor closes.
void CustomProgram::drawSpeedBarsValue(double value) {
    speeds_[static_cast<std::size_t>(segment_ - 1)] = value;
    redrawBar(BarRow::Speed, segment_, value);
}

void CustomProgram::drawInclineBarsValue(int value) {
    inclines_[static_cast<std::size_t>(segment_ - 1)] = value;
    redrawBar(BarRow::Incline, segment_, value);
}

void CustomProgram::drawResistanceBarsValue(int value) {
    resistances_[static_cast<std::size_t>(segment_ - 1)] = value;
    redrawBar(BarRow::Resistance, segment_, value);
}

// The line spans the rows this machine shows: from the top of the speed row to the foot of the
// incline row on a treadmill, or just the height of the resistance row elsewhere.
void CustomProgram::createProgressLine(display::Group& group) {
    const auto top = ProgramBars::placeOf(isTreadmill() ? BarRow::Speed : BarRow::Resistance, state_.screenH);
    const auto bottom = ProgramBars::placeOf(isTreadmill() ? BarRow::Incline : BarRow::Resistance, state_.screenH);
    bars_.createLine(group, state_.screenW, top.foot - top.length, bottom.foot);
}

// Reads duration_, so loadProgramDatas must have run; 1200 seconds is handed over as 20 minutes.
void CustomProgram::arrangePauseOverlay() {
    durationControl_.createOnPauseOverlay(
        play_.ui(), toolkit_, plugins::DurationControl::kProgramOverlay,
        {i18n_.str("time"), i18n_.str("min"), state_.ledFont}, duration_ / 60,
        lifetime_.bind([this](int minutes) { onDurationChanged(minutes); }));
}

// Choosing 25 before the start stores 1500 and shows 25. The same choice after the start leaves
// 1200 in place and shows 20 again.
void CustomProgram::onDurationChanged(int minutes) {
    // Once the program has started its length stands: the control goes back to it.
    if (!state_.isStart) duration_ = minutes * 60;
    durationControl_.show(duration_ / 60);
}

void CustomProgram::installReadings() {
    state_.readSpeed = lifetime_.bind([this](double speed) { readSpeed(speed); });
    state_.readIncline = lifetime_.bind([this](const std::string& hex) { readIncline(hex); });
    state_.readResistance = lifetime_.bind([this](const std::string& hex) { readResistance(hex); });
}

void CustomProgram::openEditor(display::Group& view) {
    editing_ = true;
    auto editor = std::make_shared<display::Group>();
    editor->name = "editorLayer";
    // Over every layer but the title bar, whose back arrow must still lead away from a
    // drawing the user does not want to keep.
    const auto nav = play_.ui().navGroup.lock();
    // Inserting at the title bar's index puts the editor directly beneath it; without a title bar
    // the editor goes on top of everything.
    view.insert(nav ? view.indexOf(nav.get()) : view.numChildren(), editor);
    auto shade = editor->make<display::Rect>(state_.screenW, state_.screenH);
    shade->name = "editorShade";
    shade->fill = {0, 0, 0, 1};
    shade->alpha = kEditorDim;
    shade->x = state_.screenW / 2;
    shade->y = state_.screenH / 2;
    // The layer takes every touch, so that nothing under it reacts while the user draws.
    shade->addTouchListener([draw = lifetime_.bind([this](double x, double y) { drawAt(x, y); })](
                                const display::TouchEvent& event) {
        // Handling Moved as well as Began lets one stroke across the row set a whole series of
        // bars.
        if (event.phase == display::TouchPhase::Began || event.phase == display::TouchPhase::Moved) {
            draw(event.x, event.y);
        }
        return true;
    });
    // Taps are delivered separately from touches, so they need a listener of their own to be kept
    // from the workout screen below.
    shade->addTapListener([](const display::TapEvent&) { return true; });
    auto start = editor->make<display::Image>("icon/start.png", kStartIconSize, kStartIconSize);
    start->name = "editStartBtn";
    start->xScale = start->yScale = kEditorIconScale;
    start->x = state_.screenW / 2;
    start->y = state_.screenH * kEditorIconShare;
    // Keeps a touch on the icon from reaching the shade, where it would count as drawing.
    start->addTouchListener([](const display::TouchEvent&) { return true; });
    start->addTapListener([leave = lifetime_.bind([this] {
        if (state_.canTouch) closeEditor();
    })](const display::TapEvent&) {
        leave();
        return true;
    });
    // A weak handle: the view owns the layer, and closeEditor removes it through this.
    editor_ = editor;
}

// Turns one finger position into a bar height, a readout and a list value. The column chooses the
// segment and each row tests y for itself, so a touch outside the rows changes nothing. Halfway up
// a speed row of 1 to 16 stores 8.5. For the first bar the value also goes to the shared state and
// the slider, because the run starts with that segment.
void CustomProgram::drawAt(double x, double y) {
    if (!editing_) return;
    const std::optional<int> bar = barAt(x, state_.screenW);
    if (!bar) return;
    const auto i = static_cast<std::size_t>(*bar - 1);
    const auto fractionIn = [&](BarRow row) {
        const std::optional<double> f = fractionAt(y, ProgramBars::placeOf(row, state_.screenH));
        // The raw finger fraction until the editor closes; value over span after that.
        if (f) bars_.setFill(row, *bar, *f);
        return f;
    };
    if (isTreadmill()) {
        if (const std::optional<double> f = fractionIn(BarRow::Speed)) {
            const double speed = speedAt(*f, state_.minSpeed, state_.maxSpeed);
            setText(state_.values.cmdSpeed, plugins::UIBase::cmdSpeedString(speed));
            speeds_[i] = speed;
            if (*bar == 1) {
                state_.speed = speed;
                play_.setSliderValue(kSpeedSlider, speed, widgets::Notify::Yes);
            }
        }
        if (const std::optional<double> f = fractionIn(BarRow::Incline)) {
            const int incline = wholeAt(*f, state_.minIncline, state_.maxIncline);
            setText(state_.values.cmdIncline, plugins::numberToText(incline));
            inclines_[i] = incline;
            if (*bar == 1) {
                state_.incline = incline;
                play_.setSliderValue(kInclineSlider, incline, widgets::Notify::Yes);
            }
        }
        return;
    }
    if (const std::optional<double> f = fractionIn(BarRow::Resistance)) {
        const int resistance = wholeAt(*f, state_.minResistance, state_.maxResistance);
        setText(state_.values.cmdResistance, plugins::numberToText(resistance));
        resistances_[i] = resistance;
        if (*bar == 1) {
            state_.resistance = resistance;
            play_.setSliderValue(kResistanceSlider, resistance, widgets::Notify::Yes);
        }
    }
}

// Clearing editing_ first makes a second tap do nothing and stops drawAt, so the drawing is saved
// once. The bars are redrawn before saving, and a refused save does not keep the user from
// starting.
void CustomProgram::closeEditor() {
    if (!editing_) return;
    editing_ = false;
    if (const auto pause = play_.ui().pauseGroup.lock()) pause->isVisible = true;
    if (const auto editor = editor_.lock()) editor->removeSelf();
    if (isTreadmill()) {
        updateTreaDeviceBars();
    } else {
        updateOtherDeviceBars();
    }
    saveCustom();
}

// Writes all three lists whatever the machine is: a treadmill save carries the resistances along
// as they were read, so they survive in the row.
void CustomProgram::saveCustom() {
    const std::string speeds = createValuesStrToDB(speeds_);
    const std::string inclines = createValuesStrToDB(inclines_);
    const std::string resistances = createValuesStrToDB(resistances_);
    const plugins::WriteResult result =
        hasStoredRow_ ? database_.saveCustom(num_, kStoredUnitKey, speeds, inclines, resistances)
                      : database_.insertCustom(num_, kStoredUnitKey, speeds, inclines, resistances);
    if (result) {
        // After a successful insert the row exists, so a later save has to update it. On failure
        // the flag keeps its value and the next attempt takes the same path.
        hasStoredRow_ = true;
        return;
    }
    log_.write("User program " + std::to_string(num_) + " could not be saved: " + result.error);
    alerts_.show(i18n_.str("sorry"), kNotSaved, {"OK"}, [](int) {});
}

// Hands segment_ and the bars to the shared program clock. switchTargets reads segment_, so the
// new segment must be set before the callback runs.
void CustomProgram::readTime(int elapsed) {
    plugins::tickProgramClock(elapsed, duration_, segment_, state_, play_, bars_, [this] { switchTargets(); });
}

// Takes the targets from the drawing for the current segment; segment 3 reads index 2. The sliders
// are moved with notification here, unlike in the update methods, which move them quietly.
void CustomProgram::switchTargets() {
    // No frame goes out here: the next periodic control frame carries the new targets.
    const auto i = static_cast<std::size_t>(segment_ - 1);
    if (isTreadmill()) {
        state_.speed = speeds_[i];
        setText(play_.values().speed, plugins::toLedString(speeds_[i]));
        setText(state_.values.cmdSpeed, plugins::UIBase::cmdSpeedString(speeds_[i]));
        play_.setSliderValue(kSpeedSlider, speeds_[i], widgets::Notify::Yes);
        state_.cmdIncline = static_cast<int>(inclines_[i]);
        setText(state_.values.cmdIncline, plugins::numberToText(inclines_[i]));
        play_.setSliderValue(kInclineSlider, inclines_[i], widgets::Notify::Yes);
        return;
    }
    state_.cmdResistance = static_cast<int>(resistances_[i]);
    setText(state_.values.cmdResistance, plugins::numberToText(resistances_[i]));
    play_.setSliderValue(kResistanceSlider, resistances_[i], widgets::Notify::Yes);
}

// Shared gate of the three readings: while it is false, what the console reports does not replace
// a target or a readout.
bool CustomProgram::settled() const { return plugins::isClearOfSegmentEnd(state_.time, duration_); }

void CustomProgram::readSpeed(double speed) {
    auto& s = state_;
    // Converts from the console's unit to the app's and rounds to a tenth, so 4.97 becomes 5. It
    // is stored before the checks below, so state_.speed follows the readings even when nothing on
    // screen changes.
    s.speed = plugins::halvesUp(app::consoleToApp(speed, s.isGetMetric, s.setting.isMetric) * 10) / 10;
    if (!settled()) return;
    const bool treadmill = isTreadmill();
    // The range applies to treadmills alone; other machines have their speed shown whatever it is.
    if (treadmill && (s.speed < s.minSpeed || s.speed > s.maxSpeed)) return;
    setText(play_.values().speed, plugins::toLedString(s.speed));
    // The commanded speed follows the console when isClickBtnSpeed is set and the rounded values
    // differ, so a repeated reading does not move the slider again.
    if (treadmill && s.isClickBtnSpeed && s.cmdSpeed != s.speed) {
        s.cmdSpeed = s.speed;
        setText(s.values.cmdSpeed, plugins::UIBase::cmdSpeedString(s.speed));
        play_.setSliderValue(kSpeedSlider, s.speed, widgets::Notify::Yes);
    }
}

void CustomProgram::readIncline(const std::string& hexDigits) {
    const std::optional<int> value = link::readingValue(hexDigits);
    if (!value) {
        log_.write("readIncline: not hex digits: " + hexDigits);
        return;
    }
    auto& s = state_;
    if (!settled() || s.shows.mType || *value < s.minIncline || *value > s.maxIncline ||
        *value == s.cmdIncline) {
        return;
    }
    // The target is taken over even if isClickBtnIncline is not set; that flag decides whether the
    // readout and slider follow.
    s.cmdIncline = *value;
    if (!s.isClickBtnIncline) return;
    setText(s.values.cmdIncline, plugins::numberToText(*value));
    play_.setSliderValue(kInclineSlider, *value, widgets::Notify::Yes);
}

void CustomProgram::readResistance(const std::string& hexDigits) {
    const std::optional<int> value = link::readingValue(hexDigits);
    if (!value) {
        log_.write("readResistance: not hex digits: " + hexDigits);
        return;
    }
    auto& s = state_;
    // Stricter than readIncline: without isClickBtnResistance the target itself stays as it is. In
    // return mType blocks just the display here, after the target has been stored, whereas for the
    // incline it blocks both.
    if (!settled() || !s.isClickBtnResistance || *value < s.minResistance || *value > s.maxResistance ||
        *value == s.cmdResistance) {
        return;
    }
    s.cmdResistance = *value;
    if (s.shows.mType) return;
    setText(s.values.cmdResistance, plugins::numberToText(*value));
    play_.setSliderValue(kResistanceSlider, *value, widgets::Notify::Yes);
}

void CustomProgram::show(scenegraph::Phase phase) {
    if (phase != scenegraph::Phase::Did) return;
    // Unlike a preset, the screen stays quiet: nothing polls until the user starts.
    lifetime_.after(kSettleMs, [this] { ui_.hideOtherScene(); });
}

void CustomProgram::hide(scenegraph::Phase phase) {
    if (phase == scenegraph::Phase::Did) scenes_.removeHidden(scenegraph::RemoveMode::KeepModules);
}

// The lifetime is reset as the last step; the hooks and timers capture this, and the reset is what
// keeps them from running afterwards.
void CustomProgram::destroy() {
    play_.playViewDestroy();
    durationControl_.destroy(toolkit_);
    lifetime_.reset();
}

}  // namespace pacelink::scene
