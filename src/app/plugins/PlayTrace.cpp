// The workout trace, a line every five seconds, and the history record written when a
// workout is left or when the console starts its distance over.

#include <array>
#include <cstdio>

#include "app/main.h"
#include "app/plugins/HistorySaver.h"
#include "app/plugins/PlayDelegate.h"
#include "app/plugins/WorkoutJournal.h"
#include "app/plugins/database.h"
#include "app/plugins/tools.h"

namespace pacelink::plugins {

namespace {

constexpr double kSecondsPerHour = 3600;

// The last two characters of "0" followed by the number.
std::string twoDigits(long long value) {
    std::string text = std::to_string(value);
    if (text.size() < 2) text.insert(text.begin(), '0');
    return text.substr(text.size() - 2);
}

std::string machineLetter(const std::string& device) {
    if (device == app::kDevBike) return "B";
    if (device == app::kDevStepper) return "S";
    if (device == app::kDevElliptical) return "E";
    return "T";
}

}  // namespace

std::string traceNumber(double value) {
    std::string text = numberToText(halvesUp(value * 10) / 10);
    if (value < 10) text.insert(text.begin(), '0');
    return text;
}

namespace {

// The trace line with the given run-state mark ("P" paused, "S" stopped, "" running).
std::string markedTraceLine(const app::AppState& s, const ports::LocalTime& now, const char* state) {
    std::array<char, 32> date{};
    std::snprintf(date.data(), date.size(), "%02d/%02d/%04d", now.month, now.day, now.year);
    std::array<char, 32> clock{};
    std::snprintf(clock.data(), clock.size(), "%02d:%02d:%02d", now.hour, now.minute, now.second);
    // Three digits of watts: the text of watts plus 1000 without its first character.
    const std::string watts = numberToText(s.watt + 1000).substr(1);
    std::string line;
    line.reserve(64);
    line.append(date.data()).append(",").append(clock.data()).append(",");
    line.append(machineLetter(s.device)).append(",");
    line.append(numberToText(s.heart)).append(",");
    line.append(numberToText(s.cal)).append(",");
    line.append(numberToText(s.step)).append(",");
    line.append(traceNumber(s.speed)).append(",");
    line.append(traceNumber(s.distance)).append(",");
    line.append(watts).append(",");
    line.append(state).append(",");
    line.append(s.isGetMetric == app::kMetric ? "M" : "E");
    line.append("\r\n");
    return line;
}

}  // namespace

std::string traceLine(const app::AppState& s, const ports::LocalTime& now) {
    return markedTraceLine(s, now, s.isPause ? "P" : s.isEnd ? "S" : "");
}

std::string closingTraceLine(const app::AppState& s, const ports::LocalTime& now) {
    return markedTraceLine(s, now, s.isPause ? "P" : "S");
}

std::string averageSpeedText(double distance, int seconds) {
    if (seconds == 0) return "0";
    return numberToText(distance / (seconds / kSecondsPerHour));
}

std::string recordDistanceText(double distance) {
    return numberToText(halvesUp(distance * 100) / 100);
}

std::string distanceDisplayText(double distance) {
    const std::string text = numberToText(distance);
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos) return text + ".00";
    if (text.size() - dot - 1 == 1) return text + "0";
    return text;
}

std::string clockText(long long seconds) {
    if (seconds < 0) seconds = 0;
    return twoDigits(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" + twoDigits(seconds % 60);
}

void PlayDelegate::addCurrentStatusToDetailString() {
    app_.state.detail += traceLine(app_.state, app_.ports.clock.localNow());
}

void PlayDelegate::loopWriteHistoryData() {
    if (app_.state.isEnd) return;
    addCurrentStatusToDetailString();
    journalWorkout();
    afterInWorkout(kTraceMs, [this] { loopWriteHistoryData(); });
}

void PlayDelegate::journalWorkout() {
    const auto& s = app_.state;
    if (s.time <= kShortestSavedSeconds) return;
    // Exactly what saveGameData would write now: it stops the workout first, so its own
    // last line carries the stopped mark.
    const std::string detail = s.detail + closingTraceLine(s, app_.ports.clock.localNow());
    app_.journal().record(journalWorkout_,
                          historyRow({s.distance, s.time, s.cal, s.step, s.rpm, s.watt, s.heart, detail}));
}

void PlayDelegate::saveGameData() {
    saved_ = true;
    stopGame();
    const auto& s = app_.state;
    auto& journal = app_.journal();
    const std::int64_t workout = journalWorkout_;
    if (s.time <= kShortestSavedSeconds) {
        journal.forget(workout);
        return;
    }
    addCurrentStatusToDetailString();
    // The journal goes only once the record is in the store, which a store in use delays.
    insertHistory(historyRow({s.distance, s.time, s.cal, s.step, s.rpm, s.watt, s.heart, s.detail}),
                  [&journal, workout] { journal.forget(workout); });
}

void PlayDelegate::saveOnQuit() {
    if (workout_ && !saved_) saveGameData();
}

void PlayDelegate::saveBreakingGameData() {
    const auto& s = app_.state;
    if (s.time <= kShortestSavedSeconds) return;
    addCurrentStatusToDetailString();
    // The trace stored is the one after the previous frame, without the line just added.
    insertHistory(historyRow({s.Bdistance, s.Btime, s.Bcal, s.Bstep, s.Brpm, s.Bwatt, s.Bheart, s.Bdetail}));
}

HistoryRow PlayDelegate::historyRow(const Figures& figures) const {
    const auto& s = app_.state;
    HistoryRow row;
    row.unitType = std::to_string(s.setting.isMetric);
    row.programeName = s.programeName;
    row.distance = recordDistanceText(figures.distance);
    row.time = std::to_string(figures.time);
    row.calories = std::to_string(figures.cal);
    row.speed = averageSpeedText(figures.distance, figures.time);
    row.step = std::to_string(figures.step);
    row.rpm = std::to_string(figures.rpm);
    row.watt = std::to_string(figures.watt);
    row.heart = std::to_string(figures.heart);
    row.detail = figures.detail;
    row.device = s.device;
    row.savetime = utcDateTimeText(app_.ports.clock.wallSeconds());
    const std::optional<UserRow> user = app_.database().getCurrentUser();
    row.currentUserId = std::to_string(user ? user->id : s.user.id);
    return row;
}

void PlayDelegate::insertHistory(const HistoryRow& row, std::function<void()> onWritten) {
    app_.historySaver().save(row, std::move(onWritten));
}

}  // namespace pacelink::plugins
