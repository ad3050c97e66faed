// The workout calendar through the scripted driver: the request for the linked account,
// the seven-day window in local time, the rows for "Walk" and for presets, what each go
// button starts, and the alerts for an unlinked profile and a failed request.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/plugins/UIBase.h"
#include "support/DriverSession.h"
#include "workoutSupport.h"

using pacelink::testing::DriverSession;

namespace {

constexpr const char* kToMenu = "advance 5000\n";
constexpr const char* kAccount = "wex 42";
constexpr const char* kMonday = "2016-03-07 10:00:00";

// A session whose current profile is linked to the account `kAccount` by logging in on the
// settings screen, or left unlinked; `open` then takes the settings screen's calendar
// button, as a user does.
struct CalendarSession {
    enum class Profile { Linked, Unlinked };

    explicit CalendarSession(std::vector<std::string> args = {"--wall", kMonday}, Profile profile = Profile::Linked)
        : session(std::move(args)), profile(profile) {
        session.run(kToMenu);
    }

    // The console of that status frame connects, which names the machine.
    void connect(const std::string& status) {
        session.run("connect\nadvance 3000\nframe " + status + "\nadvance 1000\n");
    }

    // Opens the calendar and gives the events of its building.
    std::vector<nlohmann::json> open() {
        for (int tap = 0; tap < 4 && session.app().scenes.currentName() != "setting"; ++tap) {
            session.run("tap setting\nadvance 2000\n");
        }
        EXPECT_EQ(session.app().scenes.currentName(), "setting");
        // Opening the settings screen while connected pushes the profile behind a wait.
        session.run("advance 5000\n");
        if (profile == Profile::Unlinked) {
            // The settings screen offers the calendar only to a linked profile, so an
            // unlinked one can reach it only by a way in that another screen may add.
            session.app().ui().gotoScene("calendar");
            return session.run("advance 1000\n");
        }
        session.run(std::string("tap \"Login\"\ninput username bob\ninput password pw\ntap btnLogin\n") +
                    "http 200 LOGIN_OK" + kAccount + "\nhttp 200 1,Bob,2,35,3,male,4,154,5,67\n");
        return session.run("tap \"Workout Calendar\"\nadvance 1000\n");
    }

    // The rows' texts, top to bottom: label and time text of each.
    std::vector<std::string> rows() {
        std::vector<std::string> texts;
        for (int n = 1;; ++n) {
            const std::string label = session.textOf("CALENDAR_LABEL_" + std::to_string(n));
            if (label == "<none>") return texts;
            texts.push_back(label + " | " + session.textOf("CALENDAR_TIME_" + std::to_string(n)));
        }
    }

    // The names of the go buttons on the screen, top to bottom.
    std::vector<std::string> goButtons() {
        std::vector<std::string> names;
        const nlohmann::json screen = session.dump("screen");
        for (const auto& control : screen["controls"]) {
            const std::string name = control["name"];
            if (name.rfind("BTN_GO_", 0) == 0) names.push_back(name);
        }
        return names;
    }

    std::vector<nlohmann::json> answer(const std::string& body) { return session.run("http 200 " + body + "\n"); }

    DriverSession session;
    Profile profile;
};

std::vector<nlohmann::json> eventsOf(const std::vector<nlohmann::json>& events, const std::string& kind) {
    std::vector<nlohmann::json> found;
    for (const auto& event : events) {
        if (event.contains(kind)) found.push_back(event[kind]);
    }
    return found;
}

bool logs(const std::vector<nlohmann::json>& events, const std::string& line) {
    const auto lines = DriverSession::valuesOf(events, "log");
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(Calendar, AsksForTheLinkedAccountsWorkoutsUnderTheYellowBackground) {
    CalendarSession calendar;
    const auto events = calendar.open();
    ASSERT_EQ(calendar.session.app().scenes.currentName(), "calendar");
    EXPECT_EQ(calendar.session.textOf("title"), "Workout Calendar");
    const auto requests = eventsOf(events, "request");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "GET");
    EXPECT_EQ(requests[0]["url"], "http://127.0.0.1:8080/workout.asp?id=wex+42");
    auto background = calendar.session.app().ui().background().lock();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->path, "images/bg/yellow.png");
}

TEST(Calendar, TheWindowIsTwoDaysBeforeToFourDaysAfterTheLocalDate) {
    // The same local Monday, 7 March 2016, whichever UTC day it falls on.
    const std::vector<std::string> clocks[] = {
        {"--wall", kMonday},
        {"--wall", "2016-03-07 00:30:00", "--tz", "UTC+8"},
        {"--wall", "2016-03-07 23:30:00", "--tz", "UTC-8"},
    };
    for (const auto& clock : clocks) {
        SCOPED_TRACE(clock[1] + (clock.size() > 2 ? " " + clock[3] : ""));
        CalendarSession calendar(clock);
        calendar.open();
        calendar.answer(
            "3/4/2016,Walk,10\r3/5/2016,Walk,11\r\r3/12/2016,Walk,13\r03/07/2016,Walk,14\r3/11/2016,Walk,12\r"
            "3/7/2016,Walk,15\r3/7/2016,Ladder,16\r3/7/2017,Walk,17");
        EXPECT_EQ(calendar.rows(), (std::vector<std::string>{
                                       "Quick start | 3/5/2016  11  mins",
                                       "Quick start | 3/11/2016  12  mins",
                                       "Quick start | 3/7/2016  15  mins",
                                       "Ladder | 3/7/2016  16  mins",
                                   }));
    }
}

TEST(Calendar, ShortLinesBadMinutesAndUnknownNamesAddNoRow) {
    CalendarSession calendar;
    calendar.open();
    const auto events = calendar.answer(
        "3/7/2016,,Walk,,35\r3/7/2016,Walk\r3/7/2016,Walk,ten\r3/7/2016,Morning Stretch,20\r"
        "3/7/2016,uphill climb,20\r\r3/8/2016,Walk,25");
    EXPECT_EQ(calendar.rows(), (std::vector<std::string>{
                                   "Quick start | 3/7/2016  35  mins",
                                   "Quick start | 3/8/2016  25  mins",
                               }));
    EXPECT_EQ(calendar.goButtons(), (std::vector<std::string>{"BTN_GO_1", "BTN_GO_2"}));
    EXPECT_TRUE(logs(events, "Calendar: no program is named \"Morning Stretch\""));
    EXPECT_TRUE(logs(events, "Wex workouts: skipped the line \"3/7/2016,Walk,ten\""));
}

TEST(Calendar, AWalkOf30MinutesStartsAQuickStartOf1800Seconds) {
    CalendarSession calendar;
    calendar.open();
    calendar.answer("3/6/2016,Ladder,15\r3/7/2016,Walk,30");
    calendar.session.run("tap BTN_GO_2\nadvance 1000\n");
    auto& state = calendar.session.app().state;
    EXPECT_EQ(calendar.session.app().scenes.currentName(), "quick");
    EXPECT_EQ(state.calendarRunTime, 1800);
    ASSERT_TRUE(state.programData.has_value());
    EXPECT_EQ(state.programData->name, "quick");
}

TEST(Calendar, UphillClimbIsThePresetOfId7UnderTheMachinesPrefix) {
    struct Case {
        std::string name;
        std::string status;  // empty: no console, which counts as a treadmill
        std::string key;
        std::string label;
    };
    const Case cases[] = {
        {"bike", pacelink::testing::kBikeStatus, "pro_7", "Uphill interval"},
        {"treadmill", pacelink::testing::kTreadmillStatus, "trea_7", "Uphill climb"},
        {"no console yet", "", "trea_7", "Uphill climb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarSession calendar;
        if (!c.status.empty()) calendar.connect(c.status);
        calendar.open();
        calendar.answer("3/9/2016,Uphill Climb,20");
        EXPECT_EQ(calendar.rows(), std::vector<std::string>{c.label + " | 3/9/2016  20  mins"});

        // The preset screen opens with what it is handed; the screen itself is its own to test.
        calendar.session.run("tap BTN_GO_1\nadvance 1000\n");
        EXPECT_EQ(calendar.session.app().scenes.currentName(), "normalProgram");
        auto& state = calendar.session.app().state;
        ASSERT_TRUE(state.programData.has_value());
        EXPECT_EQ(state.programData->name, c.key);
        EXPECT_EQ(state.programData->id, 7);
        EXPECT_EQ(state.calendarRunTime, 1200);
        EXPECT_EQ(calendar.session.app().scenes.currentName(), "normalProgram");
    }
}

TEST(Calendar, AFailedRequestShowsTheNetworkAlertAndNoRows) {
    for (const std::string answer : {"http fail", "http timeout", "http 500 oops"}) {
        SCOPED_TRACE(answer);
        CalendarSession calendar;
        calendar.open();
        const auto alerts = eventsOf(calendar.session.run(answer + "\n"), "alert");
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]["title"], "Wex");
        EXPECT_EQ(alerts[0]["message"], "Network error!");
        EXPECT_EQ(alerts[0]["buttons"], nlohmann::json::array({"OK"}));
        EXPECT_TRUE(calendar.rows().empty());
    }
}

TEST(Calendar, AnUnlinkedProfileIsAskedToLogInAndNothingIsSent) {
    CalendarSession calendar({"--wall", kMonday}, CalendarSession::Profile::Unlinked);
    const auto events = calendar.open();
    EXPECT_TRUE(eventsOf(events, "request").empty());
    const auto alerts = eventsOf(events, "alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]["title"], "Wex");
    EXPECT_EQ(alerts[0]["message"], "Please login with Wex account");
    EXPECT_EQ(alerts[0]["buttons"], nlohmann::json::array({"OK"}));
}

TEST(Calendar, AnAnswerAfterTheScreenIsLeftDrawsAndSaysNothing) {
    CalendarSession calendar;
    calendar.open();
    calendar.session.run("tap back\nadvance 1000\n");
    ASSERT_EQ(calendar.session.app().scenes.currentName(), "setting");
    const auto events = calendar.answer("3/7/2016,Walk,30");
    EXPECT_TRUE(eventsOf(events, "alert").empty());
    EXPECT_TRUE(calendar.goButtons().empty());
}
