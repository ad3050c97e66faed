#pragma once
// A month view for picking a day. A header carries the controls "<NAME>_PREV_YEAR",
// "<NAME>_PREV_MONTH", "<NAME>_NEXT_MONTH" and "<NAME>_NEXT_YEAR" around the title
// "<NAME>_TITLE" (month name and year); below it come the weekday names and the day cells
// "<NAME>_DAY_<d>" of the month shown, the weeks starting on the first weekday name given.
// The caller passes the names, already translated: seven weekday names from Sunday and
// twelve month names from January.
//
// The controls only move the view. Releasing a finger on a day selects that date and runs
// `onSelect(year, month, day)`; hiding the picker afterwards is the caller's choice.
// `setDate` from code runs nothing. Dates outside years 1 to 9999 are clamped into them.

#include <functional>
#include <string>
#include <vector>

#include "engine/display/Shapes.h"
#include "engine/widgets/Widget.h"

namespace pacelink::widgets {

struct CalendarPickerOptions {
    std::string name;
    std::vector<std::string> weekdays;  // seven, from Sunday
    std::vector<std::string> months;    // twelve, from January
    int year = 2016, month = 1, day = 1;
    double x = 0, y = 0;  // the centre, in the parent's coordinates
    double width = 308;
    std::string theme;  // empty: the toolkit's default theme
    std::function<void(int, int, int)> onSelect;
};

class CalendarPicker : public Widget {
public:
    CalendarPicker(Toolkit& toolkit, CalendarPickerOptions options);

    // Selects a date and shows its month.
    void setDate(int year, int month, int day);
    void showMonth(int year, int month);
    void previousMonth();
    void nextMonth();
    void previousYear();
    void nextYear();

    int shownYear() const { return shownYear_; }
    int shownMonth() const { return shownMonth_; }
    int selectedYear() const { return year_; }
    int selectedMonth() const { return month_; }
    int selectedDay() const { return day_; }
    const std::string& title() const { return title_->text; }

    static int daysInMonth(int year, int month);
    // 0 for Sunday to 6 for Saturday.
    static int weekday(int year, int month, int day);

    std::function<void(int, int, int)> onSelect;

protected:
    void buildView() override;
    void restyle() override;

private:
    void addControl(const std::string& suffix, const std::string& text, double x,
                    void (CalendarPicker::*move)());
    void layoutDays();
    void pick(int day);

    CalendarPickerOptions options_;
    int year_ = 2016, month_ = 1, day_ = 1;
    int shownYear_ = 2016, shownMonth_ = 1;
    double cell_ = 44, rowHeight_ = 36, top_ = 0;
    std::shared_ptr<display::Rect> panel_;
    std::shared_ptr<display::Text> title_;
    std::vector<std::shared_ptr<display::Rect>> controls_;
    std::vector<std::shared_ptr<display::Text>> texts_;
    std::shared_ptr<display::Group> days_;
};

}  // namespace pacelink::widgets
