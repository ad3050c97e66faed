// Scrolling lists and calendar pickers.

#include <string>
#include <vector>

#include "WidgetFixture.h"

namespace pacelink::widgets::testing {
namespace {

using display::Point;
using display::TouchPhase;

// Drives a scrolling list and a calendar picker through real stage touches and checks what they
// show and report. ScrollListTest builds lists whose row callback appends to `tapped`, and
// CalendarTest builds pickers whose select callback appends to `selected`, so a test compares
// those records with where the finger went. Expected touch positions come from the same viewport
// figures the list is built with, or from the bounds of a named object. Time stands still unless a
// test advances the scheduler, so checks made straight after a touch see the state at that
// instant.
class ScrollListTest : public WidgetFixture {
protected:
    // A viewport 400 by 200 centred on the stage: from y 60 to 260, rows 40 high.
    static constexpr double kTop = kHeight / 2 - 100;
    static constexpr double kRow = 40;

    // Rows are added after the list exists, and each has a text "row N" that lets a test ask the
    // stage whether that row is showing. At 40 a row, five fill the viewport, so ten rows leave
    // 200 units to scroll and three leave none.
    std::shared_ptr<ScrollList> makeList(int rows, ScrollBar bar = ScrollBar::None) {
        ScrollListOptions options;
        options.name = "LST_HISTORY";
        options.x = kWidth / 2;
        options.y = kHeight / 2;
        options.width = 400;
        options.height = 200;
        options.rowHeight = kRow;
        options.scrollBar = bar;
        options.onRowTap = [this](std::size_t index) { tapped.push_back(index); };
        // The toolkit returns a handle that has to be locked; the shared pointer passed on lets a
        // test keep using the list.
        auto list = toolkit.newScrollList(scene, options).lock();
        for (int i = 0; i < rows; ++i) {
            auto text = std::make_shared<display::Text>("row " + std::to_string(i), "", 14);
            text->x = 60;
            text->y = kRow / 2;
            list->addRow(text);
        }
        return list;
    }

    // The centre of row `index` on screen when the list is scrolled by `offset`.
    static Point rowCentre(int index, double offset = 0) {
        // Row 2 unscrolled gives 60 + 80 + 20 = 160, the middle of the stage. Scrolled by 80, row
        // 4 has that same centre: 60 + 160 + 20 - 80.
        return {kWidth / 2, kTop + kRow * index + kRow / 2 - offset};
    }

    // An icon at the left of row `index`, as high as `height`, that counts the touches
    // beginning on it.
    std::shared_ptr<display::Rect> countingIcon(ScrollList& list, std::size_t index, double height) {
        // The icon belongs to the row's own group, so its position is relative to the row and it
        // travels with the row when the list scrolls.
        auto icon = list.row(index)->make<display::Rect>(30, height);
        icon->x = 20;
        icon->y = kRow / 2;
        icon->addTouchListener([this](const display::TouchEvent& event) {
            if (event.phase == TouchPhase::Began) ++iconTouches;
            // Returning true claims the touch, which is why a tap on the icon leaves `tapped`
            // empty.
            return true;
        });
        return icon;
    }
    // The icon's x on the stage: the viewport's left edge at 84 plus 20 within the row gives 104.
    static constexpr double kIconX = kWidth / 2 - 200 + 20;

    std::vector<std::size_t> tapped;
    int iconTouches = 0;
};

TEST_F(ScrollListTest, DraggingScrollsWithinTheContent) {
    struct Case {
        const char* name;
        int rows;
        double start;  // offset before the drag
        double dy;     // finger movement, negative is up
        double expected;
    };
    const Case cases[] = {
        {"up by two rows", 10, 0, -80, 80},
        {"up past the end stops at the last row", 10, 0, -500, 200},
        {"down past the top stops at the top", 10, 120, 300, 0},
        {"down a little", 10, 120, 50, 70},
        {"content shorter than the viewport does not move", 3, 0, -120, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tapped.clear();
        auto list = makeList(c.rows);
        list->scrollTo(c.start);
        // The finger starts near the edge it will move away from, at 250 for an upward drag and 70
        // for a downward one, so that it goes down inside the viewport, which spans 60 to 260.
        Point from{kWidth / 2, c.dy < 0 ? 250.0 : 70.0};
        drag(from, {from.x, from.y + c.dy}, 10);
        // The offset moves against the finger and is then clamped: 120 with a movement of 50 gives
        // 70, while 120 with 300 would give -180 and ends at 0. The whole movement counts, with
        // nothing lost to recognising the drag.
        EXPECT_DOUBLE_EQ(list->offset(), c.expected);
        EXPECT_TRUE(tapped.empty());
        // No time has passed since the finger lifted, so the list has to come to rest with the
        // lift itself.
        EXPECT_FALSE(list->isScrolling());
    }
}

TEST_F(ScrollListTest, ScrollingFromCodeIsClamped) {
    auto list = makeList(10);
    list->scrollTo(-30);
    EXPECT_DOUBLE_EQ(list->offset(), 0);
    list->scrollTo(1000);
    EXPECT_DOUBLE_EQ(list->offset(), list->maxOffset());
    // Ten rows of 40 make 400 units of content, less the 200 of the viewport.
    EXPECT_DOUBLE_EQ(list->maxOffset(), 200);
    list->scrollToTop();
    EXPECT_DOUBLE_EQ(list->offset(), 0);
}

TEST_F(ScrollListTest, ATapNamesTheRowUnderTheFinger) {
    addFloor();
    auto list = makeList(10);
    Point second = rowCentre(2);
    tap(second.x, second.y);
    // The second tap lands on the same spot, but after scrolling by two rows it must name row 4
    // instead of row 2.
    list->scrollTo(80);
    tap(second.x, second.y);
    // Row 6 now covers y 220 to 260, just inside the viewport. The number in the area's name
    // counts from 0, like the index given to the callback.
    tapNamed("LST_HISTORY_ROW_6_AREA");
    EXPECT_EQ(tapped, (std::vector<std::size_t>{2, 4, 6}));
    // The floor lies under the list, so a sum of zero shows that neither the touches nor the taps
    // fell through.
    EXPECT_EQ(floorTouches + floorTaps, 0);
}

TEST_F(ScrollListTest, ARowObjectThatListensForTapsTakesTheTap) {
    addFloor();
    auto list = makeList(10);
    int iconTaps = 0;
    // The icon sits at 370 within the row, which is 454 on the stage, well clear of the tap at the
    // row's middle further down.
    auto icon = list->row(1)->make<display::Rect>(30, 30);
    icon->name = "ROW1_ICON";
    icon->x = 370;
    icon->y = kRow / 2;
    icon->addTapListener([&](const display::TapEvent&) {
        ++iconTaps;
        return true;
    });
    tapNamed("ROW1_ICON");
    EXPECT_EQ(iconTaps, 1);
    EXPECT_TRUE(tapped.empty());
    // Elsewhere in the same row, the row itself is tapped.
    tap(kWidth / 2, rowCentre(1).y);
    EXPECT_EQ(tapped, std::vector<std::size_t>{1});
    EXPECT_EQ(iconTaps, 1);
    EXPECT_EQ(floorTouches + floorTaps, 0);
}

TEST_F(ScrollListTest, RowsOutsideTheViewportAreHiddenAndTakeNoTouches) {
    auto list = makeList(10);
    // An icon in row 5, which lies just below the viewport until the list scrolls.
    countingIcon(*list, 5, 30);
    // Row 5 starts at y 260, exactly where the viewport ends. Sharing only the edge counts as
    // being outside.
    EXPECT_EQ(stage.findByText("row 5"), nullptr);
    EXPECT_NE(stage.findByText("row 4"), nullptr);
    // The icon's place works out at y 280, below the viewport, so a hidden row must not react even
    // when the finger is right on it.
    tap(kIconX, rowCentre(5).y);
    EXPECT_EQ(iconTouches, 0);

    list->scrollTo(200);
    // At offset 200, row 4 covers 20 to 60 and ends exactly at the top edge, the mirror image of
    // row 5 before scrolling.
    EXPECT_EQ(stage.findByText("row 4"), nullptr);
    EXPECT_NE(stage.findByText("row 5"), nullptr);
    tap(kIconX, rowCentre(5, 200).y);
    EXPECT_EQ(iconTouches, 1);
    EXPECT_TRUE(tapped.empty());
}

TEST_F(ScrollListTest, ARowCutByTheViewportsEdgeShowsAndTakesTouchesOnlyInside) {
    auto list = makeList(10);
    list->scrollTo(20);  // row 5 now reaches 20 units below the viewport
    // The icon is as high as the row and covers y 240 to 280, so the viewport's edge at 260 cuts
    // it in half and both taps, at 270 and 250, lie on the icon.
    const auto icon = countingIcon(*list, 5, 40);
    const double bottom = kTop + 200;
    tap(kIconX, bottom + 10);  // on the icon, but below the viewport
    EXPECT_EQ(iconTouches, 0);
    tap(kIconX, bottom - 10);
    EXPECT_EQ(iconTouches, 1);
    const display::Bounds shown = icon->contentBounds();
    // The bounds are those of the visible part: 260, not the icon's full reach to 280.
    EXPECT_DOUBLE_EQ(shown.yMax, bottom);
}

TEST_F(ScrollListTest, AButtonInARowWorksAndADragOnItScrollsInstead) {
    auto list = makeList(10);
    int releases = 0;
    ButtonOptions options;
    options.name = "ROW3_DELETE";
    options.width = 40;
    options.height = 30;
    options.x = 370;
    options.y = kRow / 2;
    options.onRelease = [&] { ++releases; };
    auto button = toolkit.newButton(*list->row(3), options).lock();

    tapNamed("ROW3_DELETE");
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(tapped.empty());

    Point on = centreOf("ROW3_DELETE");
    // The touch is sent by hand because the button's state has to be checked between the phases.
    stage.touch(TouchPhase::Began, on.x, on.y);
    EXPECT_TRUE(button->isPressed());
    stage.touch(TouchPhase::Moved, on.x, on.y - 30);
    // After 30 units of movement the list has taken the finger over, and the button gives up its
    // press.
    EXPECT_FALSE(button->isPressed());
    stage.touch(TouchPhase::Moved, on.x, on.y - 60);
    // The finger returns to where it began and lifts on the button. A press that was only
    // suspended would fire here, so the unchanged count shows it was cancelled for good, and the
    // offset follows the finger back to 0.
    stage.touch(TouchPhase::Moved, on.x, on.y);
    stage.touch(TouchPhase::Ended, on.x, on.y);
    EXPECT_EQ(releases, 1);
    EXPECT_DOUBLE_EQ(list->offset(), 0);
    EXPECT_TRUE(tapped.empty());
}

TEST_F(ScrollListTest, ScrollBarShowsWhileScrollingAndHidesAfter) {
    auto list = makeList(10, ScrollBar::WhileScrolling);
    EXPECT_FALSE(list->isScrollBarShown());
    stage.touch(TouchPhase::Began, kWidth / 2, 240);
    stage.touch(TouchPhase::Moved, kWidth / 2, 200);
    EXPECT_TRUE(list->isScrollBarShown());
    stage.touch(TouchPhase::Ended, kWidth / 2, 200);
    // The clock stood still during the touches, so the linger time counts from the instant of the
    // lift. One millisecond short of it the bar must still show, and the next one hides it.
    scheduler.advance(ScrollList::kScrollBarLingerMs - 1);
    EXPECT_TRUE(list->isScrollBarShown());
    scheduler.advance(1);
    EXPECT_FALSE(list->isScrollBarShown());

    auto plain = makeList(10, ScrollBar::None);
    drag({kWidth / 2, 240}, {kWidth / 2, 200});
    // No time has passed since this drag, so a bar that had appeared would still be lingering and
    // would be caught.
    EXPECT_FALSE(plain->isScrollBarShown());
}

TEST_F(ScrollListTest, ClearEmptiesAndReturnsToTheTop) {
    auto list = makeList(10);
    list->scrollTo(120);
    list->clear();
    EXPECT_EQ(list->rowCount(), 0u);
    EXPECT_DOUBLE_EQ(list->offset(), 0);
    EXPECT_EQ(stage.findByText("row 3"), nullptr);
    // With offset 0 this is where row 0 used to be; a tap there must not report a row that is
    // gone.
    Point first = rowCentre(0);
    tap(first.x, first.y);
    EXPECT_TRUE(tapped.empty());
}

// Pickers stand at the centre of the stage, and each date reported by a tap is kept as {year,
// month, day} with months counted from 1.
class CalendarTest : public WidgetFixture {
protected:
    std::shared_ptr<CalendarPicker> makePicker(int year, int month, int day) {
        CalendarPickerOptions options;
        options.name = "CALENDAR_START";
        // Sunday comes first, matching the weekday numbers of the grid test, where 0 is Sunday.
        options.weekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        options.months = {"January", "February", "March",     "April",   "May",      "June",
                          "July",    "August",   "September", "October", "November", "December"};
        options.year = year;
        options.month = month;
        options.day = day;
        options.x = kWidth / 2;
        options.y = kHeight / 2;
        options.onSelect = [this](int y, int m, int d) { selected.push_back({y, m, d}); };
        return toolkit.newCalendarPicker(scene, options).lock();
    }
    std::vector<std::vector<int>> selected;
};

// The month on view and the selected date are separate: the controls move the first, and the
// second must stay on the 15th of the starting month. Thirteen steps on from December 2016 cross
// two year ends and arrive at January 2018.
TEST_F(CalendarTest, MonthAndYearControlsCrossYearBoundaries) {
    struct Case {
        const char* name;
        int year, month;
        std::vector<const char*> taps;
        int shownYear, shownMonth;
        const char* title;
    };
    const Case cases[] = {
        {"December to January", 2016, 12, {"_NEXT_MONTH"}, 2017, 1, "January 2017"},
        {"January back to December", 2016, 1, {"_PREV_MONTH"}, 2015, 12, "December 2015"},
        {"a year on", 2016, 2, {"_NEXT_YEAR"}, 2017, 2, "February 2017"},
        {"a year back", 2016, 2, {"_PREV_YEAR"}, 2015, 2, "February 2015"},
        {"thirteen months on",
         2016,
         12,
         {"_NEXT_MONTH", "_NEXT_MONTH", "_NEXT_MONTH", "_NEXT_MONTH", "_NEXT_MONTH", "_NEXT_MONTH",
          "_NEXT_MONTH", "_NEXT_MONTH", "_NEXT_MONTH", "_NEXT_MONTH", "_NEXT_MONTH", "_NEXT_MONTH",
          "_NEXT_MONTH"},
         2018,
         1,
         "January 2018"},
        {"there and back",
         2016,
         1,
         {"_PREV_MONTH", "_NEXT_MONTH", "_PREV_YEAR", "_NEXT_YEAR"},
         2016,
         1,
         "January 2016"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        selected.clear();
        auto picker = makePicker(c.year, c.month, 15);
        for (const char* control : c.taps) tapNamed(std::string("CALENDAR_START") + control);
        EXPECT_EQ(picker->shownYear(), c.shownYear);
        EXPECT_EQ(picker->shownMonth(), c.shownMonth);
        EXPECT_EQ(picker->title(), c.title);
        EXPECT_NE(stage.findByText(c.title), nullptr);
        // Moving the view selects nothing.
        EXPECT_TRUE(selected.empty());
        EXPECT_EQ(picker->selectedYear(), c.year);
        EXPECT_EQ(picker->selectedMonth(), c.month);
    }
}

// The cases include a leap February and an ordinary one, and months that start in the first column
// (Sunday) and in the last (Saturday).
TEST_F(CalendarTest, TheGridHasTheMonthsDaysUnderTheirWeekdays) {
    struct Case {
        int year, month;
        int days;
        int firstWeekday;  // 0 is Sunday
    };
    const Case cases[] = {
        {2016, 2, 29, 1}, {2015, 2, 28, 0}, {2016, 3, 31, 2}, {2000, 1, 31, 6}, {2016, 4, 30, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
        makePicker(c.year, c.month, 1);
        EXPECT_EQ(CalendarPicker::daysInMonth(c.year, c.month), c.days);
        EXPECT_EQ(CalendarPicker::weekday(c.year, c.month, 1), c.firstWeekday);
        EXPECT_NE(stage.findByName("CALENDAR_START_DAY_" + std::to_string(c.days)), nullptr);
        // The second case needs day 29 to be absent although the picker before it, under the same
        // name, had one. A lookup must therefore no longer find the earlier picker's days.
        EXPECT_EQ(stage.findByName("CALENDAR_START_DAY_" + std::to_string(c.days + 1)), nullptr);
        // Day 1 stands under its weekday's name.
        Point first = centreOf("CALENDAR_START_DAY_1");
        // Header names count from 1 while weekdays count from 0: 1 February 2016 is a Monday,
        // weekday 1, and belongs under WEEKDAY_2.
        Point header = centreOf("CALENDAR_START_WEEKDAY_" + std::to_string(c.firstWeekday + 1));
        EXPECT_NEAR(first.x, header.x, 1e-6);
    }
}

TEST_F(CalendarTest, TappingADaySelectsIt) {
    auto picker = makePicker(2016, 12, 15);
    tapNamed("CALENDAR_START_NEXT_MONTH");
    // The day is taken from the month on view, January 2017, not from the December in which the
    // picker opened.
    tapNamed("CALENDAR_START_DAY_7");
    EXPECT_EQ(selected, (std::vector<std::vector<int>>{{2017, 1, 7}}));
    EXPECT_EQ(picker->selectedYear(), 2017);
    EXPECT_EQ(picker->selectedMonth(), 1);
    EXPECT_EQ(picker->selectedDay(), 7);
    // A date from code moves the view and selects, without reporting.
    picker->setDate(2016, 2, 31);
    EXPECT_EQ(picker->selectedDay(), 29);
    EXPECT_EQ(picker->title(), "February 2016");
    EXPECT_EQ(selected.size(), 1u);
}

}  // namespace
}  // namespace pacelink::widgets::testing
