// The history screen through the scripted driver: the date range with its pickers, the
// search, the cells of a record, and the deletion of ticked records. The records are put
// straight into the store with the save times a test needs; the clock is pinned.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/plugins/database.h"
#include "app/scene/history.h"
#include "support/DriverSession.h"

using pacelink::plugins::HistoryRow;
using pacelink::testing::DriverSession;

namespace {

// A Tuesday, so that a week back is Tuesday 3 March.
constexpr const char* kWall = "2026-03-10 12:00:00";

// A record of `user` saved at `savetime` (UTC), with plain values for the rest.
HistoryRow record(const std::string& user, const std::string& savetime) {
    HistoryRow row;
    row.unitType = "1";
    row.programeName = "quick";
    row.distance = "1.5";
    row.time = "600";
    row.calories = "42";
    row.speed = "9";
    row.step = "0";
    row.rpm = "0";
    row.watt = "0";
    row.heart = "96";
    row.device = "DEV_Treadmill";
    row.savetime = savetime;
    row.currentUserId = user;
    return row;
}

class HistorySession {
public:
    explicit HistorySession(std::vector<std::string> args = {"--wall", kWall, "--tz", "UTC"})
        : session(std::move(args)) {
        session.run("advance 5000\n");
    }

    std::int64_t add(const std::string& user, const std::string& savetime) {
        return add(record(user, savetime));
    }

    std::int64_t add(const HistoryRow& row) {
        EXPECT_TRUE(session.app().database().insertHistory(row));
        return session.app().database().dumpTable("history").back()["id"].get<std::int64_t>();
    }

    // Makes users up to `id` exist and makes `id` the current one.
    void becomeUser(std::int64_t id) {
        auto& store = session.app().database();
        while (store.users().front().id < id) ASSERT_TRUE(store.addNewUser());
        ASSERT_TRUE(store.setCurrentUserId(id));
    }

    void open() {
        // History starts opposite the centred entry, out of a finger's reach: the carousel
        // turns one neighbour at a time, and a tap on the centred entry opens it.
        session.run(
            "tap maps\nadvance 2000\ntap setting\nadvance 2000\ntap history\nadvance 2000\n"
            "tap history\nadvance 1500\n");
        ASSERT_EQ(session.app().scenes.currentName(), "history");
    }

    // Chooses a day of the month that the picker opens at, by the date button's picker.
    void choose(const std::string& bound, int day) {
        session.run("tap BTN_" + bound + "\ntap CALENDAR_" + bound + "_DAY_" + std::to_string(day) + "\n");
    }

    void search() { session.run("tap BTN_SEARCH\n"); }

    // The ids of the records the list shows, top to bottom, read off the screen.
    std::vector<std::int64_t> shownIds() {
        std::vector<std::pair<double, std::int64_t>> found;
        const std::string prefix = "CELL_";
        const std::string suffix = "_program";
        const nlohmann::json screen = session.dump("screen");
        for (const auto& text : screen["texts"]) {
            const std::string name = text["name"];
            if (!name.starts_with(prefix) || !name.ends_with(suffix)) continue;
            const std::string id = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
            found.emplace_back(text["y"].get<double>(), std::stoll(id));
        }
        std::sort(found.begin(), found.end());
        std::vector<std::int64_t> ids;
        for (const auto& [y, id] : found) ids.push_back(id);
        return ids;
    }

    // Every id the last search listed, also those scrolled out of sight.
    std::vector<std::int64_t> listedIds() {
        auto* screen = dynamic_cast<pacelink::scene::History*>(session.app().scenes.current());
        return screen ? screen->listedIds() : std::vector<std::int64_t>{};
    }

    std::vector<std::int64_t> storedIds() {
        std::vector<std::int64_t> ids;
        for (const auto& row : session.app().database().dumpTable("history")) ids.push_back(row["id"]);
        return ids;
    }

    bool ticked(std::int64_t id) {
        auto box =
            session.app().toolkit().find<pacelink::widgets::TickBox>("DEL_CHK_" + std::to_string(id)).lock();
        return box && box->isChecked();
    }

    std::string cell(std::int64_t id, const std::string& key) {
        return session.textOf("CELL_" + std::to_string(id) + "_" + key);
    }

    DriverSession session;
};

using Ids = std::vector<std::int64_t>;

}  // namespace

TEST(History, OpensOnTheLastWeekWithNoListUntilASearch) {
    HistorySession history;
    history.add("1", "2026-03-09 10:00:00");
    history.open();
    EXPECT_EQ(history.session.textOf("title"), "History");
    EXPECT_EQ(history.session.textOf("BTN_START_LABEL"), "2026-03-03");
    EXPECT_EQ(history.session.textOf("dateSeparator"), "~");
    EXPECT_EQ(history.session.textOf("BTN_END_LABEL"), "2026-03-10");
    EXPECT_EQ(history.session.textOf("HEAD_program"), "<none>");
    EXPECT_EQ(history.session.textOf("CALENDAR_START_TITLE"), "<none>");

    history.search();
    const std::vector<std::pair<std::string, std::string>> headings = {
        {"program", "Programs"},  {"distance", "Distance"},      {"time", "Time"},
        {"calories", "Calories"}, {"avgspeed", "Average speed"}, {"rpm", "RPM"},
        {"watt", "Watts"},        {"heart", "Heart Rate"},       {"device", "Device"}};
    for (const auto& [key, text] : headings) EXPECT_EQ(history.session.textOf("HEAD_" + key), text);
    EXPECT_EQ(history.shownIds(), Ids{1});
}

TEST(History, APickerOpensAtTheButtonsDateAndClosesOnADay) {
    HistorySession history;
    history.open();
    history.session.run("tap BTN_START\n");
    EXPECT_EQ(history.session.textOf("CALENDAR_START_TITLE"), "March 2026");
    // The month buttons only move the view; the day sets the date and closes the picker.
    history.session.run("tap CALENDAR_START_PREV_MONTH\n");
    EXPECT_EQ(history.session.textOf("BTN_START_LABEL"), "2026-03-03");
    history.session.run("tap CALENDAR_START_DAY_27\n");
    EXPECT_EQ(history.session.textOf("BTN_START_LABEL"), "2026-02-27");
    EXPECT_EQ(history.session.textOf("CALENDAR_START_TITLE"), "<none>");
    history.session.run("tap BTN_START\n");
    EXPECT_EQ(history.session.textOf("CALENDAR_START_TITLE"), "February 2026");
}

TEST(History, TheRangeTakesWholeDaysInEitherOrder) {
    // The start on the 5th and the end on the 7th, chosen in both orders: the records of
    // the 5th from midnight through the last second of the 7th are in, none beside them.
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "start after end" : "start before end");
        HistorySession history;
        history.add("1", "2026-03-04 23:59:59");
        const std::int64_t first = history.add("1", "2026-03-05 00:00:00");
        const std::int64_t middle = history.add("1", "2026-03-06 12:00:00");
        const std::int64_t last = history.add("1", "2026-03-07 23:59:59");
        history.add("1", "2026-03-08 00:00:00");
        history.open();
        history.choose("START", swapped ? 7 : 5);
        history.choose("END", swapped ? 5 : 7);
        history.search();
        EXPECT_EQ(history.shownIds(), (Ids{last, middle, first}));
    }
}

TEST(History, TheLastDayStaysInWhenTheClocksGoBackOnIt) {
    // On 25 October 2026 Berlin's day has 25 hours: a day after its midnight is still the
    // 25th, yet the whole of the 25th belongs to the range.
    HistorySession history({"--wall", "2026-10-27 12:00:00", "--tz", "Europe/Berlin"});
    const std::int64_t evening = history.add("1", "2026-10-25 20:00:00");
    history.add("1", "2026-10-26 00:00:00");
    history.open();
    history.choose("START", 25);
    history.choose("END", 25);
    history.search();
    EXPECT_EQ(history.shownIds(), Ids{evening});
}

TEST(History, OnlyTheCurrentUsersRecordsAreListed) {
    // Ids that share digits with the current one, as text or as a number, never match it.
    for (const std::int64_t user : {2, 12}) {
        SCOPED_TRACE(user);
        HistorySession history;
        history.becomeUser(12);
        history.becomeUser(user);
        std::vector<std::int64_t> own;
        for (const std::string holder : {"2", "12", "22", "1", "20", "02", "2 "}) {
            const std::int64_t id = history.add(holder, "2026-03-09 10:00:00");
            if (holder == std::to_string(user)) own.push_back(id);
        }
        history.open();
        history.search();
        EXPECT_EQ(history.listedIds(), own);
        EXPECT_EQ(history.shownIds(), own);
    }
}

TEST(History, ARecordsCellsFollowItsUnitsAndTheRoundingRules) {
    struct Case {
        const char* what;
        HistoryRow row;
        std::vector<std::string> cells;  // in the order of the headings
    };
    auto row = [](const char* unit, const char* program, const char* distance, const char* time,
                  const char* speed, const char* device) {
        HistoryRow r = record("1", "2026-03-09 10:00:00");
        r.unitType = unit;
        r.programeName = program;
        r.distance = distance;
        r.time = time;
        r.speed = speed;
        r.device = device;
        return r;
    };
    const std::vector<Case> cases = {
        {"metric, whole kilometres, an hour and more",
         row("1", "quick", "2", "3725", "1.25", "DEV_Treadmill"),
         {"Quick start", "2 KM", "01:02:05", "42", "1.3", "0", "0", "96", "Treadmill"}},
        {"imperial, half a mile, beyond 99 hours",
         row("2", "pro_3", "0.5", "363725", "12.04", "DEV_ManualRower"),
         {"Mountain ride - descent", "0.5 mile", "01:02:05", "42", "12", "0", "0", "96", "m Rower"}},
        {"two decimals kept, halves up, under a minute",
         row("1", "trea_7", "1.456", "59", "8.75", "DEV_Bike"),
         {"Uphill climb", "1.46 KM", "00:00:59", "42", "8.8", "0", "0", "96", "Bike"}},
        {"values that are no numbers are shown as stored",
         row("1", "quick", "far", "long", "fast", "DEV_Bike"),
         {"Quick start", "far KM", "long", "42", "fast", "0", "0", "96", "Bike"}},
        {"a record without a machine",
         row("1", "quick", "1.5", "60", "9", ""),
         {"Quick start", "1.5 KM", "00:01:00", "42", "9", "0", "0", "96", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HistorySession history;
        const std::int64_t id = history.add(c.row);
        history.open();
        history.search();
        for (std::size_t i = 0; i < pacelink::scene::kHistoryColumns.size(); ++i) {
            const std::string key(pacelink::scene::kHistoryColumns[i]);
            EXPECT_EQ(history.cell(id, key), c.cells[i]) << key;
        }
    }
}

TEST(History, ARangeWithoutRecordsShowsTheHeadingsAlone) {
    HistorySession history;
    history.add("1", "2026-03-01 10:00:00");
    history.open();
    history.search();
    EXPECT_EQ(history.session.textOf("HEAD_program"), "Programs");
    EXPECT_TRUE(history.shownIds().empty());
    EXPECT_TRUE(history.listedIds().empty());
}

TEST(History, TheConfirmBoxDeletesTheTickedRecordsOnYesOnly) {
    struct Case {
        const char* button;
        bool deletes;
    };
    for (const Case c : {Case{"Yes", true}, Case{"No", false}}) {
        SCOPED_TRACE(c.button);
        HistorySession history;
        const std::int64_t a = history.add("1", "2026-03-08 10:00:00");
        const std::int64_t b = history.add("1", "2026-03-09 10:00:00");
        const std::int64_t c3 = history.add("1", "2026-03-10 10:00:00");
        history.open();
        history.search();
        history.session.run("tap DEL_CHK_" + std::to_string(a) + "\ntap DEL_CHK_" + std::to_string(c3) +
                            "\n");
        ASSERT_TRUE(history.ticked(a));
        ASSERT_FALSE(history.ticked(b));

        history.session.run("tap BTN_DELETE\n");
        EXPECT_EQ(history.session.textOf("DEL_ALERT_TITLE"), "Are you sure you want to cancel?");
        EXPECT_EQ(history.session.textOf("DEL_ALERT_CAPTION"), "Are you sure you want to delete your data?");
        // The touch gate stays shut while the box is open.
        EXPECT_EQ(history.session.dump("state canTouch")["canTouch"], false);
        history.session.run("tap \"" + std::string(c.button) + "\"\n");
        EXPECT_EQ(history.session.dump("state canTouch")["canTouch"], true);
        EXPECT_EQ(history.session.textOf("DEL_ALERT_TITLE"), "<none>");

        EXPECT_EQ(history.storedIds(), c.deletes ? Ids{b} : (Ids{a, b, c3}));
        EXPECT_EQ(history.shownIds(), c.deletes ? Ids{b} : (Ids{c3, b, a}));
    }
}

TEST(History, SelectAllDeletesOnlyWhatTheLastSearchListed) {
    HistorySession history;
    const std::int64_t before = history.add("1", "2026-03-01 10:00:00");
    const std::int64_t listed1 = history.add("1", "2026-03-08 10:00:00");
    const std::int64_t listed2 = history.add("1", "2026-03-09 10:00:00");
    const std::int64_t otherUser = history.add("2", "2026-03-09 11:00:00");
    history.open();
    history.search();
    // Saved after the search, so not listed, though it falls in the range.
    const std::int64_t later = history.add("1", "2026-03-10 11:00:00");

    history.session.run("tap DEL_CHK_ALL\n");
    EXPECT_TRUE(history.ticked(listed1));
    EXPECT_TRUE(history.ticked(listed2));
    history.session.run("tap DEL_CHK_ALL\n");
    EXPECT_FALSE(history.ticked(listed1));
    history.session.run("tap DEL_CHK_ALL\ntap BTN_DELETE\ntap \"Yes\"\n");

    EXPECT_EQ(history.storedIds(), (Ids{before, otherUser, later}));
    EXPECT_EQ(history.shownIds(), Ids{later});
    EXPECT_FALSE(history.ticked(later));
}

TEST(History, ConfirmingWithNothingTickedDeletesNothingAndShowsTheList) {
    HistorySession history;
    const std::int64_t id = history.add("1", "2026-03-09 10:00:00");
    history.open();
    history.session.run("tap BTN_DELETE\ntap \"Yes\"\n");
    EXPECT_EQ(history.storedIds(), Ids{id});
    EXPECT_EQ(history.shownIds(), Ids{id});
}
