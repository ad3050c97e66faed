/*
 * Draws a month as a grid of day cells and keeps two dates apart: the selected one and the month
 * shown. Moves from the header controls and `setDate` all end in `showMonth`, which clamps, writes
 * the title and has `layoutDays` rebuild the cells; that in turn ends in `restyle`, which marks
 * the selected day. A finger released on a cell goes through `pick` to `setDate` and then to
 * `onSelect`. Positions are relative to the picker's centre, with y growing downwards.
 */
#include "engine/widgets/CalendarPicker.h"

#include <algorithm>

#include "engine/ports/CivilTime.h"
#include "engine/widgets/Press.h"
#include "engine/widgets/Toolkit.h"

namespace pacelink::widgets {
namespace {
constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;
constexpr int kWeeks = 6;
constexpr double kRowShare = 0.8;  // a row's height as a share of a column's width
}  // namespace

CalendarPicker::CalendarPicker(Toolkit& toolkit, CalendarPickerOptions options)
    : Widget(toolkit, options.name, options.theme),
      onSelect(std::move(options.onSelect)),
      options_(std::move(options)) {
    // The default width of 308 gives columns of 44 and rows of 35.2.
    cell_ = options_.width / 7;
    rowHeight_ = cell_ * kRowShare;
}

// Counts the days from the first of this month to the first of the next, so leap years need no
// case of their own: 1 February to 1 March 2016 is 29. December rolls over into January of the
// next year. The month must be 1 to 12.
int CalendarPicker::daysInMonth(int year, int month) {
    int nextYear = month == 12 ? year + 1 : year;
    int nextMonth = month == 12 ? 1 : month + 1;
    return static_cast<int>(ports::daysFromCivil(nextYear, nextMonth, 1) -
                            ports::daysFromCivil(year, month, 1));
}

int CalendarPicker::weekday(int year, int month, int day) {
    // 1 January 1970 was a Thursday.
    std::int64_t days = ports::daysFromCivil(year, month, day);
    // The remainder of a negative count is negative, so 7 is added before the shift by 4 for
    // Thursday. The day before, 31 December 1969, is -1: -1 + 7 + 4 = 10, and 10 % 7 = 3, a
    // Wednesday.
    return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

void CalendarPicker::buildView() {
    Theme look = theme();
    setPosition(options_.x, options_.y);
    double width = options_.width;
    // Two rows for the header and the weekday names, then six weeks: a month of 31 days that
    // starts on a Saturday fills slots 6 to 36, which reach into the sixth row.
    double height = rowHeight_ * (2 + kWeeks);
    top_ = -height / 2;

    panel_ = view_->make<display::Rect>(width, height);
    panel_->name = name();
    swallowTouches(*panel_);

    title_ = view_->make<display::Text>("", look.font, look.fontSize);
    title_->name = name() + "_TITLE";
    title_->y = top_ + rowHeight_ / 2;
    // `texts_` holds the title and the weekday names for `restyle`; day numbers stay out of it
    // because they are rebuilt with each month.
    texts_.push_back(title_);

    addControl("_PREV_YEAR", "<<", -width / 2 + cell_ * 0.5, &CalendarPicker::previousYear);
    addControl("_PREV_MONTH", "<", -width / 2 + cell_ * 1.5, &CalendarPicker::previousMonth);
    addControl("_NEXT_MONTH", ">", width / 2 - cell_ * 1.5, &CalendarPicker::nextMonth);
    addControl("_NEXT_YEAR", ">>", width / 2 - cell_ * 0.5, &CalendarPicker::nextYear);

    for (int column = 0; column < 7; ++column) {
        // Any number of names other than seven leaves the weekday row blank.
        std::string label =
            options_.weekdays.size() == 7 ? options_.weekdays[static_cast<std::size_t>(column)] : "";
        auto text = view_->make<display::Text>(label, look.font, look.fontSize * 0.8);
        text->name = name() + "_WEEKDAY_" + std::to_string(column + 1);
        text->x = -width / 2 + cell_ * (column + 0.5);
        text->y = top_ + rowHeight_ * 1.5;
        texts_.push_back(text);
    }
    // The day cells have a group of their own, so `layoutDays` can clear them without touching the
    // header. The group and the title must exist before `setDate`, which fills both.
    days_ = view_->make<display::Group>();
    setDate(options_.year, options_.month, options_.day);
}

// `move` is the member function to run on release, so one routine serves the four controls. It
// must run after `top_` is set, as the control's height on the panel comes from it.
void CalendarPicker::addControl(const std::string& suffix, const std::string& text, double x,
                                void (CalendarPicker::*move)()) {
    Theme look = theme();
    auto control = view_->make<display::Rect>(cell_ - 4, rowHeight_ - 4);
    control->name = name() + suffix;
    control->x = x;
    control->y = top_ + rowHeight_ / 2;
    auto label = view_->make<display::Text>(text, look.font, look.fontSize);
    label->name = control->name + "_LABEL";
    label->x = x;
    label->y = control->y;
    controls_.push_back(control);
    auto weak = weakSelf<CalendarPicker>();
    PressActions actions;
    actions.onRelease = [weak, move] {
        if (auto self = weak.lock()) ((*self).*move)();
    };
    attachPress(toolkit_.stage(), control, std::move(actions));
}

void CalendarPicker::setDate(int year, int month, int day) {
    // Year and month are clamped first because the last valid day depends on them: 31 February
    // 2015 becomes 28 February.
    year_ = std::clamp(year, kMinYear, kMaxYear);
    month_ = std::clamp(month, 1, 12);
    day_ = std::clamp(day, 1, daysInMonth(year_, month_));
    showMonth(year_, month_);
}

void CalendarPicker::showMonth(int year, int month) {
    shownYear_ = std::clamp(year, kMinYear, kMaxYear);
    shownMonth_ = std::clamp(month, 1, 12);
    // Without exactly twelve names the title shows the month's number.
    std::string monthName = options_.months.size() == 12
                                ? options_.months[static_cast<std::size_t>(shownMonth_ - 1)]
                                : std::to_string(shownMonth_);
    title_->text = monthName + " " + std::to_string(shownYear_);
    layoutDays();
}

void CalendarPicker::previousMonth() {
    if (shownMonth_ == 1) {
        // In January of the first year there is nowhere to go, and the view stays as it is.
        if (shownYear_ > kMinYear) showMonth(shownYear_ - 1, 12);
    } else {
        showMonth(shownYear_, shownMonth_ - 1);
    }
}

void CalendarPicker::nextMonth() {
    if (shownMonth_ == 12) {
        if (shownYear_ < kMaxYear) showMonth(shownYear_ + 1, 1);
    } else {
        showMonth(shownYear_, shownMonth_ + 1);
    }
}

void CalendarPicker::previousYear() {
    // No check for the limit is needed here: `showMonth` clamps year 0 back to 1 and shows the
    // same month again.
    showMonth(shownYear_ - 1, shownMonth_);
}

void CalendarPicker::nextYear() {
    showMonth(shownYear_ + 1, shownMonth_);
}

void CalendarPicker::layoutDays() {
    days_->removeAll();
    Theme look = theme();
    int first = weekday(shownYear_, shownMonth_, 1);
    int count = daysInMonth(shownYear_, shownMonth_);
    auto weak = weakSelf<CalendarPicker>();
    for (int day = 1; day <= count; ++day) {
        // Slots count cells from the top left corner. In a month that starts on a Wednesday (3),
        // day 5 has slot 7: column 0, second week.
        int slot = first + day - 1;
        auto cell = days_->make<display::Rect>(cell_ - 2, rowHeight_ - 2);
        cell->name = name() + "_DAY_" + std::to_string(day);
        cell->x = -options_.width / 2 + cell_ * (slot % 7 + 0.5);
        // `slot / 7` is meant as a whole division, giving the week's row; 2.5 skips the two header
        // rows and reaches the middle of the first week.
        cell->y = top_ + rowHeight_ * (2.5 + slot / 7);
        auto text = days_->make<display::Text>(std::to_string(day), look.font, look.fontSize * 0.9);
        text->name = cell->name + "_LABEL";
        text->x = cell->x;
        text->y = cell->y;
        PressActions actions;
        actions.onRelease = [weak, day] {
            if (auto self = weak.lock()) self->pick(day);
        };
        attachPress(toolkit_.stage(), cell, std::move(actions));
    }
    // The new cells have no theme colours until this runs.
    restyle();
}

// The day is passed by value, since `setDate` removes the very cell whose callback is running.
// `onSelect` gets the date as stored after clamping.
void CalendarPicker::pick(int day) {
    setDate(shownYear_, shownMonth_, day);
    if (auto action = onSelect) action(year_, month_, day_);
}

void CalendarPicker::restyle() {
    if (!panel_) return;
    Theme look = theme();
    stylePanel(*panel_, look, look.boxFill, look.boxStroke, look.cornerRadius);
    for (auto& control : controls_) {
        control->fill = look.buttonFill;
        control->cornerRadius = look.cornerRadius / 2;
    }
    for (auto& text : texts_) text->color = look.boxTitle;
    // Browsing to another month shows no mark, even where that month has the same day number. The
    // full names are compared below, so day 1 does not match day 11.
    bool selectedShown = shownYear_ == year_ && shownMonth_ == month_;
    for (const auto& child : days_->children()) {
        if (child->kind() == display::Kind::Rect) {
            auto& cell = static_cast<display::Rect&>(*child);
            bool selected = selectedShown && cell.name == name() + "_DAY_" + std::to_string(day_);
            cell.fill = selected ? look.buttonFill : look.boxFill;
            cell.cornerRadius = look.cornerRadius / 2;
        } else if (child->kind() == display::Kind::Text) {
            auto& text = static_cast<display::Text&>(*child);
            bool selected = selectedShown && text.name == name() + "_DAY_" + std::to_string(day_) + "_LABEL";
            text.color = selected ? look.buttonLabel : look.boxText;
        }
    }
}

}  // namespace pacelink::widgets
