/*
 * Shows the workouts stored for the user between two chosen days and lets ticked ones be deleted.
 * Date buttons open calendar pickers that set the two moments; the search turns these into a date
 * range, queries the database and rebuilds the list. The list starts empty and is filled by the
 * search icon or after a deletion. listedIds_ links records to their tick boxes, whose names are
 * built from the ids, so it must match the list on screen at all times. While the confirmation box
 * is open, state_.canTouch is false and the screen's own buttons do nothing.
 */
#include "app/scene/history.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/plugins/PlayDelegate.h"
#include "app/plugins/tools.h"
#include "engine/ports/CivilTime.h"

namespace pacelink::scene {

namespace {

constexpr const char* kList = "LST_HISTORY";
constexpr const char* kSelectAll = "DEL_CHK_ALL";
// Followed by the record id, as in DEL_CHK_42. Ids are numbers, so no record's box can share the
// name DEL_CHK_ALL.
constexpr const char* kTickPrefix = "DEL_CHK_";
constexpr const char* kDeleteAlert = "DEL_ALERT";
// Turns a calendar day number into epoch seconds at offset 0; it is not used to step through local
// time.
constexpr std::int64_t kDaySeconds = 86400;

constexpr double kListWidthShare = 0.97;
constexpr double kListHeightShare = 0.65;
constexpr double kRowHeight = 30;
constexpr double kTickColumn = 28;
constexpr double kTickSize = 18;
constexpr double kCellSize = 10;
constexpr double kHeadingSize = 9;
constexpr double kDateRowY = 52;
constexpr double kDateButtonWidth = 108;
constexpr double kDateButtonHeight = 28;
constexpr double kIconSize = 30;
// How wide each column is, relative to the others, in the order of kHistoryColumns: the
// program and machine names are the long texts.
constexpr std::array<double, kHistoryColumns.size()> kColumnWeights = {2.2, 1.3, 1.3, 1,  1.2,
                                                                       0.8, 0.8, 1,   1.6};

// Zero padding gives 2024-03-05, so these texts sort in the same order as the dates. Used both for
// the button labels and for the bounds of the query.
std::string dateText(const ports::LocalTime& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// The key's text, or nothing for a record that names no key.
std::string textOfKey(const std::string& key, const plugins::I18n& i18n) {
    return key.empty() ? std::string() : i18n.str(key);
}

// With 2 decimals "3.14159" becomes 3.14. Text that is no number is shown as stored, so an odd
// record still appears in the list.
std::string rounded(const std::string& stored, int decimals) {
    const std::optional<double> value = plugins::parseNumber(stored);
    return value ? plugins::numberToText(plugins::roundToDecimals(*value, decimals)) : stored;
}

std::string durationText(const std::string& stored) {
    const std::optional<double> seconds = plugins::parseNumber(stored);
    // Seconds beyond what a whole number holds are no workout's; they are shown as stored.
    if (!seconds || std::abs(*seconds) > 1e15) return stored;
    // Part seconds are dropped: 125.9 is shown as the clock text of 125. The limit above keeps the
    // conversion to a whole number in range.
    return plugins::clockText(static_cast<long long>(std::floor(*seconds)));
}

}  // namespace

// The cells must stand in the order of kHistoryColumns, because addCells pairs texts, names and
// widths by index. The unit is a label chosen per record and the distance is not converted; unit
// types other than "2" read as KM.
std::array<std::string, kHistoryColumns.size()> historyCells(const plugins::HistoryRow& row,
                                                             const plugins::I18n& i18n) {
    const char* unit = row.unitType == "2" ? " mile" : " KM";
    return {textOfKey(row.programeName, i18n),
            rounded(row.distance, 2) + unit,
            durationText(row.time),
            row.calories,
            rounded(row.speed, 1),
            row.rpm,
            row.watt,
            row.heart,
            textOfKey(row.device, i18n)};
}

// Accepts the moments in either order, so a start picked later than the end still works. For 10
// May and 3 May 2024 the result is 2024-05-03 to 2024-05-11.
HistoryRange historyRange(const ports::Clock& clock, std::int64_t first, std::int64_t second) {
    const ports::LocalTime lo = clock.toLocal(std::min(first, second));
    const ports::LocalTime hi = clock.toLocal(std::max(first, second));
    // The day after is counted on the calendar rather than as 86,400 seconds later, so
    // that the last day stays in the range when it has 25 hours because a clock goes back.
    const std::int64_t nextDay = ports::daysFromCivil(hi.year, hi.month, hi.day) + 1;
    // Going through the day number lets the calendar carry over: 31 December 2024 plus one day
    // becomes 2025-01-01. Offset 0 matters, since a local offset could move the result to a
    // neighbouring date.
    return {dateText(lo), dateText(ports::civilFromEpoch(nextDay * kDaySeconds, 0))};
}

const char* History::buttonName(Bound bound) {
    return bound == Bound::Start ? "BTN_START" : "BTN_END";
}

const char* History::pickerName(Bound bound) {
    return bound == Bound::Start ? "CALENDAR_START" : "CALENDAR_END";
}

void History::create(display::Group& view) {
    // Ends callbacks of an earlier build before new ones are bound; the old ids go too, as they
    // name boxes of the old list.
    lifetime_.reset();
    listedIds_.clear();
    end_ = clock_.wallSeconds();
    // Set before the date buttons and pickers are built, because both read their first date from
    // these moments.
    start_ = end_ - kWeekSeconds;

    const double width = state_.screenW;
    ui_.createBackground(view, "yellow");
    ui_.navbar(view, i18n_.str("history"), "theme_5");

    // The button's centre lies 54 + 14 = 68 left of the middle, which leaves 14 on each side of
    // the centre for the separator.
    buildDateButton(view, Bound::Start, width / 2 - kDateButtonWidth / 2 - 14, kDateRowY);
    auto tilde = view.make<display::Text>("~", "", 18);
    tilde->name = "dateSeparator";
    tilde->x = width / 2;
    tilde->y = kDateRowY;
    buildDateButton(view, Bound::End, width / 2 + kDateButtonWidth / 2 + 14, kDateRowY);

    auto addIcon = [&](const char* name, const char* image, double x, void (History::*action)()) {
        auto icon = view.make<display::Image>(image, kIconSize, kIconSize);
        icon->name = name;
        icon->x = x;
        icon->y = kDateRowY;
        // The tap counts as handled even while canTouch is false, so it does not pass through to
        // what lies beneath the icon.
        icon->addTapListener(lifetime_.bind([this, action](const display::TapEvent&) {
            if (state_.canTouch) (this->*action)();
            return true;
        }));
    };
    addIcon("BTN_SEARCH", "images/search.png", width - 3 * kIconSize, &History::searchData);
    addIcon("BTN_DELETE", "images/delete.png", width - kIconSize, &History::askDelete);

    // The list goes into a group of its own made before the pickers, so that an open
    // picker always lies above it, however often the list is rebuilt.
    auto holder = view.make<display::Group>();
    holder->name = "historyListArea";
    // A weak handle, since the view owns the group; searchData gives up when it is gone.
    listArea_ = holder;

    buildPicker(view, Bound::Start);
    buildPicker(view, Bound::End);
}

void History::buildDateButton(display::Group& view, Bound bound, double x, double y) {
    widgets::ButtonOptions options;
    options.name = buttonName(bound);
    options.label = dateText(clock_.toLocal(moment(bound)));
    options.theme = state_.theme;
    options.x = x;
    options.y = y;
    options.width = kDateButtonWidth;
    options.height = kDateButtonHeight;
    options.onRelease = lifetime_.bind([this, bound] {
        if (state_.canTouch) openPicker(bound);
    });
    toolkit_.newButton(view, options);
}

// Both pickers are built once, hidden and at the same spot, and then shown on demand by
// openPicker.
void History::buildPicker(display::Group& view, Bound bound) {
    widgets::CalendarPickerOptions options;
    options.name = pickerName(bound);
    // Translation keys are numbered from 1: day1 to day7 and mon1 to mon12.
    for (int day = 1; day <= 7; ++day) options.weekdays.push_back(i18n_.str("day" + std::to_string(day)));
    for (int month = 1; month <= 12; ++month)
        options.months.push_back(i18n_.str("mon" + std::to_string(month)));
    const ports::LocalTime date = clock_.toLocal(moment(bound));
    options.year = date.year;
    options.month = date.month;
    options.day = date.day;
    options.x = state_.screenW / 2;
    options.y = state_.screenH / 2 + 16;
    options.onSelect =
        lifetime_.bind([this, bound](int year, int month, int day) { dayChosen(bound, year, month, day); });
    if (auto picker = toolkit_.newCalendarPicker(view, options).lock()) picker->hide();
}

// The two pickers overlap, so the other one is hidden first. The date is set again at each
// opening, so a picker that was left on another month returns to the chosen day.
void History::openPicker(Bound bound) {
    const Bound other = bound == Bound::Start ? Bound::End : Bound::Start;
    if (auto picker = toolkit_.find<widgets::CalendarPicker>(pickerName(other)).lock()) picker->hide();
    auto picker = toolkit_.find<widgets::CalendarPicker>(pickerName(bound)).lock();
    if (!picker) return;
    const ports::LocalTime date = clock_.toLocal(moment(bound));
    picker->setDate(date.year, date.month, date.day);
    picker->show();
}

// Stores the day in start_ or end_ and updates its button. The time of day has no effect on the
// search, since historyRange keeps the dates alone. The list on screen stays as it was until the
// next search.
void History::dayChosen(Bound bound, int year, int month, int day) {
    ports::LocalTime midnight;
    midnight.year = year;
    midnight.month = month;
    midnight.day = day;
    moment(bound) = clock_.fromLocal(midnight);
    showMoment(bound);
    if (auto picker = toolkit_.find<widgets::CalendarPicker>(pickerName(bound)).lock()) picker->hide();
}

// Reads the label back from the stored moment, so the button shows the day the search will use.
void History::showMoment(Bound bound) {
    if (auto button = toolkit_.find<widgets::Button>(buttonName(bound)).lock()) {
        button->setLabel(dateText(clock_.toLocal(moment(bound))));
    }
}

// Rebuilds the list from scratch. The old one is removed before the new one is made because both
// use the same widget names, and because listedIds_ has to be empty before new ids are added.
void History::searchData() {
    auto holder = listArea_.lock();
    if (!holder) return;
    const HistoryRange range = historyRange(clock_, start_, end_);
    removeList();

    widgets::ScrollListOptions options;
    options.name = kList;
    options.width = state_.screenW * kListWidthShare;
    options.height = state_.screenH * kListHeightShare;
    options.x = state_.screenW / 2;
    // Centred in the room between the date row and the foot of the screen.
    options.y = (kDateRowY + kDateButtonHeight / 2 + state_.screenH) / 2;
    options.rowHeight = kRowHeight;
    options.scrollBar = widgets::ScrollBar::WhileScrolling;
    options.theme = state_.theme;
    auto list = toolkit_.newScrollList(*holder, options).lock();
    if (!list) return;

    addHeading(*list);
    // Falls back to the user held in the shared state when the database names no current user.
    const std::optional<plugins::UserRow> user = database_.getCurrentUser();
    for (const plugins::HistoryRow& row :
         database_.historyInRange(user ? user->id : state_.user.id, range.from, range.to)) {
        // Each listed id must be recorded here: selectAll, tickedIds and removeList find the boxes
        // through it.
        listedIds_.push_back(row.id);
        addRecord(*list, row);
    }
}

// Runs before any record is added, so the headings form the first row. Its tick box passes its
// state on to all record boxes through selectAll.
void History::addHeading(widgets::ScrollList& list) {
    auto row = list.addRow();
    widgets::TickBoxOptions box;
    box.name = kSelectAll;
    box.x = kTickColumn / 2;
    box.y = kRowHeight / 2;
    box.size = kTickSize;
    box.theme = state_.theme;
    box.onChange = lifetime_.bind([this](bool checked) { selectAll(checked); });
    toolkit_.newTickBox(*row, box);
    std::array<std::string, kHistoryColumns.size()> headings;
    for (std::size_t i = 0; i < kHistoryColumns.size(); ++i) headings[i] = i18n_.str(kHistoryColumns[i]);
    addCells(*row, "HEAD_", headings, kHeadingSize);
}

// The id makes the names unique: record 42 gets the box DEL_CHK_42 and cells beginning with
// CELL_42_. The box has no change callback; its state is read when the user deletes.
void History::addRecord(widgets::ScrollList& list, const plugins::HistoryRow& record) {
    auto row = list.addRow();
    const std::string id = std::to_string(record.id);
    widgets::TickBoxOptions box;
    box.name = kTickPrefix + id;
    box.x = kTickColumn / 2;
    box.y = kRowHeight / 2;
    box.size = kTickSize;
    box.theme = state_.theme;
    toolkit_.newTickBox(*row, box);
    addCells(*row, "CELL_" + id + "_", historyCells(record, i18n_), kCellSize);
}

void History::addCells(display::Group& row, const std::string& prefix,
                       const std::array<std::string, kHistoryColumns.size()>& texts, double fontSize) {
    double totalWeight = 0;
    for (const double weight : kColumnWeights) totalWeight += weight;
    // Shares out what the tick column leaves. On a screen 480 wide that is 465.6 - 28 = 437.6 for
    // a total weight of 11.2, about 39 per unit, so the first column is about 86 wide.
    const double unit = (state_.screenW * kListWidthShare - kTickColumn) / totalWeight;
    double left = kTickColumn;
    for (std::size_t i = 0; i < kHistoryColumns.size(); ++i) {
        const double columnWidth = kColumnWeights[i] * unit;
        auto text = row.make<display::Text>(texts[i], "", fontSize);
        text->name = prefix + std::string(kHistoryColumns[i]);
        // Texts are placed by their centre, so half the column width is added to its left edge.
        // Headings and records use the same calculation and therefore line up.
        text->x = left + columnWidth / 2;
        text->y = kRowHeight / 2;
        text->wrapWidth = columnWidth - 2;
        left += columnWidth;
    }
}

void History::selectAll(bool checked) {
    for (const std::int64_t id : listedIds_) {
        if (auto box = toolkit_.find<widgets::TickBox>(kTickPrefix + std::to_string(id)).lock())
            box->setChecked(checked, widgets::Notify::No);
    }
}

void History::askDelete() {
    // Blocks the date buttons and icons while the box is open; the box's callback or destroy lifts
    // the block.
    state_.canTouch = false;
    widgets::ConfirmBoxOptions box;
    box.name = kDeleteAlert;
    box.title = i18n_.str("askDeleteTitle");
    box.caption = i18n_.str("askDeleteHistory");
    box.buttons = {"Yes", "No"};
    box.theme = state_.theme;
    // Buttons count from 1, so 1 is "Yes". Touch is restored for each answer before anything is
    // deleted.
    box.onButton = lifetime_.bind([this](int button) {
        state_.canTouch = true;
        if (button == 1) deleteDatas();
    });
    toolkit_.newConfirmBox(box);
}

// Asks the boxes themselves, so it has to run while the list still exists. A box that can no
// longer be found counts as not ticked.
std::vector<std::int64_t> History::tickedIds() const {
    std::vector<std::int64_t> ticked;
    for (const std::int64_t id : listedIds_) {
        auto box = toolkit_.find<widgets::TickBox>(kTickPrefix + std::to_string(id)).lock();
        if (box && box->isChecked()) ticked.push_back(id);
    }
    return ticked;
}

// The ticked ids are collected once, before the first deletion, and searchData then discards the
// boxes. With nothing ticked this is just a new search.
void History::deleteDatas() {
    // A delete that fails is logged by the store, and the search below lists the record
    // again, so the user sees that it is still there.
    for (const std::int64_t id : tickedIds()) (void)database_.deleteHistory(id);
    searchData();
}

// The ids are needed to name the boxes, so they are cleared after the boxes have been destroyed.
// The first search also comes through here, when no list has been made yet.
void History::removeList() {
    for (const std::int64_t id : listedIds_) toolkit_.destroy(kTickPrefix + std::to_string(id));
    listedIds_.clear();
    toolkit_.destroy(kSelectAll);
    toolkit_.destroy(kList);
}

void History::show(scenegraph::Phase phase) {
    if (phase != scenegraph::Phase::Did) return;
    // Bound to lifetime_, so a screen destroyed before the delay ends does not hide another scene
    // later.
    lifetime_.after(kSettleMs, [this] { ui_.hideOtherScene(); });
}

void History::hide(scenegraph::Phase phase) {
    if (phase == scenegraph::Phase::Did) scenes_.removeHidden(scenegraph::RemoveMode::KeepModules);
}

// The toolkit finds widgets by name, so the list, buttons and pickers are taken out of it one by
// one. Resetting lifetime_ then ends the callbacks that capture this.
void History::destroy() {
    removeList();
    for (const Bound bound : {Bound::Start, Bound::End}) {
        toolkit_.destroy(buttonName(bound));
        toolkit_.destroy(pickerName(bound));
    }
    // A box left open would keep every tap of the app shut out.
    if (toolkit_.close(kDeleteAlert)) state_.canTouch = true;
    lifetime_.reset();
}

}  // namespace pacelink::scene
