#include "app/scene/calendar.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/plugins/tools.h"

namespace pacelink::scene {

namespace {

constexpr std::int64_t kDaySeconds = 86400;
constexpr double kTopBar = 34;
constexpr double kRowHeight = 64;
constexpr double kPictureX = 44;
constexpr double kTextX = 92;
// The quick start's picture is round and a program's icon three by two, so each keeps its
// own shape at the same height.
constexpr double kPictureHeight = 44;
constexpr double kQuickPictureWidth = 44;
constexpr double kProgramPictureWidth = 66;
constexpr double kGoWidth = 64;
constexpr double kGoHeight = 32;
constexpr const char* kWalk = "Walk";
constexpr const char* kMinutesSuffix = "  mins";

// The service names its workouts in its own words; each names one preset program. Several
// names share a preset where the service tells apart what the console runs alike.
constexpr std::array<std::pair<std::string_view, int>, 19> kNameTable = {{
    {"Long Slow Distance", 0},
    {"Short Interval", 1},
    {"Sprint Intervals", 1},
    {"Moderate Intensity/Moderate Duration", 2},
    {"Moderate Interval", 2},
    {"Long Intervals", 3},
    {"Negative Intervals - Short Duration", 4},
    {"Negative Intervals - Long Duration", 5},
    {"Fartlek/ Speed Play", 6},
    {"Uphill Climb", 7},
    {"Pyramid Climb", 8},
    {"Plateau Climb", 9},
    {"Ladder", 10},
    {"Uphill Interval", 11},
    {"Steady Pace", 12},
    {"Long Slow Distance- 2", 13},
    {"Cardio Run", 14},
    {"Short Interval-2", 15},
    {"Uphill Walk", 16},
}};

int runTimeSeconds(double minutes) { return static_cast<int>(plugins::halvesUp(minutes * 60)); }

}  // namespace

std::optional<int> Calendar::searchIdByProgrameName(std::string_view name) {
    for (const auto& [workoutName, id] : kNameTable) {
        if (workoutName == name) return id;
    }
    return std::nullopt;
}

std::vector<std::string> Calendar::windowDates(const ports::Clock& clock) {
    // Whole days of seconds from now, so each date is the local date at this time of day.
    const std::int64_t now = clock.wallSeconds();
    std::vector<std::string> dates;
    for (int i = 0; i < kWindowDays; ++i) {
        const ports::LocalTime local = clock.toLocal(now + (i - kDaysBefore) * kDaySeconds);
        dates.push_back(std::to_string(local.month) + "/" + std::to_string(local.day) + "/" +
                        std::to_string(local.year));
    }
    return dates;
}

void Calendar::create(display::Group& view) {
    lifetime_.reset();
    ui_.createBackground(view, kBackground);
    ui_.navbar(view, i18n_.str("calendar"), "theme_5");

    widgets::ScrollListOptions options;
    options.name = kList;
    options.width = state_.screenW;
    options.height = state_.screenH - kTopBar;
    options.x = state_.screenW / 2;
    options.y = kTopBar + options.height / 2;
    options.rowHeight = kRowHeight;
    options.scrollBar = widgets::ScrollBar::WhileScrolling;
    list_ = toolkit_.newScrollList(view, options);

    // The store, not a copy, says which profile is current and whether it is linked, as the
    // settings screen may have changed either just before.
    const std::string wexUserId = database_.getCurrentUser().value_or(plugins::UserRow{}).wexUserId;
    if (wexUserId.empty()) {
        alert_.show("Wex", i18n_.str("pleaselogin"), {"OK"}, [](int) {});
        return;
    }
    wex_.plannedWorkouts(wexUserId, lifetime_.bind([this](const plugins::WexWorkouts& answer) { answered(answer); }));
}

void Calendar::answered(const plugins::WexWorkouts& answer) {
    if (answer.outcome == plugins::WexOutcome::Failed) {
        alert_.show("Wex", i18n_.str("networkerror"), {"OK"}, [](int) {});
        return;
    }
    const std::vector<std::string> dates = windowDates(clock_);
    const std::string prefix = state_.device == app::kDevTreadmill ? "trea_" : "pro_";
    for (const plugins::PlannedWorkout& workout : answer.workouts) {
        // The service's own form only: a date written with leading zeros is another text.
        if (std::find(dates.begin(), dates.end(), workout.date) == dates.end()) continue;
        const int seconds = runTimeSeconds(workout.minutes);
        if (workout.name == kWalk) {
            addRow(workout, {"menu/quick.png", kQuickPictureWidth}, i18n_.str("quick"),
                   Start{"quick", {"quick", 0}, seconds});
            continue;
        }
        const std::optional<int> id = searchIdByProgrameName(workout.name);
        if (!id) {
            log_.write("Calendar: no program is named \"" + workout.name + "\"");
            continue;
        }
        const std::string key = prefix + std::to_string(*id);
        addRow(workout, {"images/program/icons/" + key + ".png", kProgramPictureWidth}, i18n_.str(key),
               Start{"normalProgram", {key, *id}, seconds});
    }
}

void Calendar::addRow(const plugins::PlannedWorkout& workout, const Picture& picture, const std::string& label,
                      Start start) {
    auto list = list_.lock();
    if (!list) return;
    auto row = list->addRow();
    const std::string number = std::to_string(list->rowCount());

    auto image = row->make<display::Image>(picture.path, picture.width, kPictureHeight);
    image->name = "CALENDAR_PICTURE_" + number;
    image->x = kPictureX;
    image->y = kRowHeight / 2;

    auto title = row->make<display::Text>(label, "", 16);
    title->name = "CALENDAR_LABEL_" + number;
    title->anchorX = 0;
    title->align = display::TextAlign::Left;
    title->x = kTextX;
    title->y = kRowHeight / 2 - 11;

    auto when = row->make<display::Text>(workout.date + "  " + workout.minutesText + kMinutesSuffix, "", 13);
    when->name = "CALENDAR_TIME_" + number;
    when->anchorX = 0;
    when->align = display::TextAlign::Left;
    when->color = {0.85, 0.85, 0.85, 1};
    when->x = kTextX;
    when->y = kRowHeight / 2 + 11;

    auto goButton = row->make<display::Image>("images/go.png", kGoWidth, kGoHeight);
    goButton->name = "BTN_GO_" + number;
    goButton->x = state_.screenW - kGoWidth / 2 - 16;
    goButton->y = kRowHeight / 2;
    goButton->addTapListener(lifetime_.bind([this, start = std::move(start)](const display::TapEvent&) {
        go(start);
        return true;
    }));
}

void Calendar::go(const Start& start) {
    if (!state_.canTouch) return;
    state_.programData = start.program;
    state_.calendarRunTime = start.runTimeSeconds;
    if (!ui_.hasScene(start.scene)) {
        log_.write("The screen " + start.scene + " is not available in this version");
        return;
    }
    ui_.gotoScene(start.scene);
}

void Calendar::show(scenegraph::Phase phase) {
    if (phase != scenegraph::Phase::Did) return;
    lifetime_.after(kSettleMs, [this] { ui_.hideOtherScene(); });
}

void Calendar::destroy() {
    lifetime_.reset();
    toolkit_.destroy(kList);
}

}  // namespace pacelink::scene
