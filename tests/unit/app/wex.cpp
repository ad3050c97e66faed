#include "app/plugins/wex.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/headless/DiskFiles.h"
#include "engine/headless/RecordingLog.h"
#include "engine/headless/ScriptedHttp.h"

namespace pacelink::plugins {
namespace {

constexpr std::string_view kSite = "http://wex.test/";
constexpr std::string_view kPassword = "S3cret!x";

class WexTest : public ::testing::Test {
protected:
    WexTest()
        : root_(virtualports::makeTemporaryDirectory("pacelink-wex")),
          files_({root_ + "/resource", root_ + "/documents", root_ + "/tmp"}),
          guard_(log_),
          http_(guard_, files_),
          wex_(http_, log_, std::string(kSite)) {}
    ~WexTest() override { std::filesystem::remove_all(root_); }

    const ports::HttpRequest& lastRequest() const { return http_.requests.back(); }

    bool logMentions(std::string_view part) const { return log_.contains(std::string(part)); }

    std::string root_;
    virtualports::DiskFiles files_;
    virtualports::RecordingLog log_;
    ports::ErrorGuard guard_;
    virtualports::ScriptedHttp http_;
    Wex wex_;
};

TEST_F(WexTest, LoginIsAGetWithTheEncodedNameAndPassword) {
    std::vector<WexLogin> answers;
    wex_.login("bob smith", "p&ss|w\xC3\xB6rd", [&](const WexLogin& answer) { answers.push_back(answer); });
    EXPECT_EQ(lastRequest().method, ports::HttpMethod::Get);
    EXPECT_EQ(lastRequest().url, "http://wex.test/login.asp?lname=bob+smith&password=p%26ss%7Cw%C3%B6rd");
    EXPECT_EQ(lastRequest().timeoutMs, Wex::kTimeoutMs);
    EXPECT_TRUE(answers.empty());

    http_.answer(200, "success:12345");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].outcome, WexOutcome::Answered);
    EXPECT_EQ(answers[0].accountId, std::optional<std::string>("12345"));
}

TEST(WexAnswers, LoginAnswersGiveTheIdFromTheNinthCharacter) {
    struct Case {
        std::string answer;
        std::optional<WexLogin> login;
    };
    const Case cases[] = {
        {"fail", WexLogin{WexOutcome::Answered, std::nullopt}},
        {"fail\r\n", WexLogin{WexOutcome::Answered, std::nullopt}},
        {"LOGINOK_42", WexLogin{WexOutcome::Answered, "42"}},
        {"failure:99\n", WexLogin{WexOutcome::Answered, "99"}},
        {"12345678", WexLogin{WexOutcome::Answered, ""}},
        {"1234567", std::nullopt},
        {"FAIL", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::optional<WexLogin> login = Wex::parseLogin(c.answer);
        ASSERT_EQ(login.has_value(), c.login.has_value());
        if (login) {
            EXPECT_EQ(login->accountId, c.login->accountId);
        }
    }
}

TEST(WexAnswers, OnlyHttpsOrThisMachineKeepsThePasswordOffTheWire) {
    struct Case {
        std::string site;
        bool inClear;
    };
    const Case cases[] = {
        {"https://wex.example/", false},
        {"HTTPS://wex.example/", false},
        {"http://wex.example/", true},
        {"http://127.0.0.1:8080/", false},
        {"http://localhost/", false},
        {"http://LocalHost:80/", false},
        {"http://[::1]:8080/", false},
        {"http://bob:pw@localhost/", false},
        {"http://localhost.example/", true},
        {"http://127.0.0.1.example/", true},
        {"http://localhost@wex.example/", true},
        {"http://[::1/", true},
        {"httpsx://wex.example/", true},
        {"wex.example/", true},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        EXPECT_EQ(Wex::sendsInClear(c.site), c.inClear);
    }
}

TEST_F(WexTest, AnUnreadableLoginAnswerIsAFailure) {
    std::vector<WexLogin> answers;
    wex_.login("bob", "pw", [&](const WexLogin& answer) { answers.push_back(answer); });
    http_.answer(200, "short");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].outcome, WexOutcome::Failed);
    EXPECT_TRUE(logMentions("no account id"));
}

TEST_F(WexTest, AccountProfileIsAFormPost) {
    std::vector<WexProfileAnswer> answers;
    wex_.accountProfile("42", "bob smith", "p&ss",
                        [&](const WexProfileAnswer& answer) { answers.push_back(answer); });
    EXPECT_EQ(lastRequest().method, ports::HttpMethod::Post);
    EXPECT_EQ(lastRequest().url, "http://wex.test/wexuser.asp?id=42");
    EXPECT_EQ(lastRequest().headers,
              (ports::HttpHeaders{{"Content-Type", "application/x-www-form-urlencoded"},
                                  {"Accept-Language", "utf-8"}}));
    EXPECT_EQ(lastRequest().body, "username=bob+smith&password=p%26ss");

    http_.answer(200, "1,Bob,2,35,3,male,4,154.5,5,67");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].outcome, WexOutcome::Answered);
    EXPECT_EQ(answers[0].profile, (WexProfile{"Bob", 35, WexSex::Male, 154.5, 67}));
}

TEST(WexAnswers, ProfileFieldsSkipEmptyOnes) {
    struct Case {
        std::string answer;
        std::optional<WexProfile> profile;
    };
    const Case cases[] = {
        {"1,Bob,2,35,3,male,4,154.5,5,67", WexProfile{"Bob", 35, WexSex::Male, 154.5, 67}},
        {",1,,Ann,2,29.5,3,female,,4,120,5,64.5,\r\n", WexProfile{"Ann", 29.5, WexSex::Female, 120, 64.5}},
        {"1,Kim,2,40,3,Male,4,150,5,70,extra", WexProfile{"Kim", 40, WexSex::Female, 150, 70}},
        {"", std::nullopt},
        {"1,Bob,2,35,3,male,4,154", std::nullopt},
        {"1,Bob,2,thirty,3,male,4,154,5,67", std::nullopt},
        {"1,Bob,2,35,3,male,4,-1,5,67", std::nullopt},
        {"1,Bob,2,35,3,male,4,154,5,67in", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(Wex::parseProfile(c.answer), c.profile);
    }
}

TEST_F(WexTest, AnEmptyProfileAnswerMeansNoProfile) {
    std::vector<WexProfileAnswer> answers;
    wex_.accountProfile("42", "bob", "pw",
                        [&](const WexProfileAnswer& answer) { answers.push_back(answer); });
    http_.answer(200, "");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].outcome, WexOutcome::Answered);
    EXPECT_EQ(answers[0].profile, std::nullopt);
}

TEST_F(WexTest, PlannedWorkoutsAreAGetForTheAccountId) {
    std::vector<WexWorkouts> answers;
    wex_.plannedWorkouts("u/1", [&](const WexWorkouts& answer) { answers.push_back(answer); });
    EXPECT_EQ(lastRequest().method, ports::HttpMethod::Get);
    EXPECT_EQ(lastRequest().url, "http://wex.test/workout.asp?id=u%2F1");

    http_.answer(200, "1/5/2024,Walk,30\r\n\r\n12/31/2023,Ladder,45.5\rbad line\n\n3/4/2024,Walk,20\n");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].outcome, WexOutcome::Answered);
    EXPECT_EQ(answers[0].workouts, (std::vector<PlannedWorkout>{{"1/5/2024", "Walk", "30", 30},
                                                                {"12/31/2023", "Ladder", "45.5", 45.5},
                                                                {"3/4/2024", "Walk", "20", 20}}));
    EXPECT_TRUE(logMentions("skipped the line \"bad line\""));
}

TEST(WexAnswers, PlannedWorkoutFieldsAreCountedAfterDroppingEmptyOnes) {
    struct Case {
        std::string line;
        std::optional<PlannedWorkout> workout;  // nothing: the line is skipped
    };
    const Case cases[] = {
        {"3/7/2016,Walk,35", PlannedWorkout{"3/7/2016", "Walk", "35", 35}},
        {"3/7/2016,,Walk,,35", PlannedWorkout{"3/7/2016", "Walk", "35", 35}},
        {",3/7/2016,Walk,35,", PlannedWorkout{"3/7/2016", "Walk", "35", 35}},
        {"3/7/2016, Uphill Climb ,20", PlannedWorkout{"3/7/2016", "Uphill Climb", "20", 20}},
        {"3/7/2016,Walk,12.5,planned by coach", PlannedWorkout{"3/7/2016", "Walk", "12.5", 12.5}},
        {"03/07/2016,Walk,35", PlannedWorkout{"03/07/2016", "Walk", "35", 35}},
        {"3/7/2016,Walk", std::nullopt},
        {"3/7/2016,,Walk,,", std::nullopt},
        {"3/7/2016,Walk,ten", std::nullopt},
        {"3/7/2016,Walk,35min", std::nullopt},
        {"3/7/2016,Walk,-5", std::nullopt},
        {"3/7/2016,Walk,inf", std::nullopt},
        // Longer than whole seconds in the app's run time can hold.
        {"3/7/2016,Walk,1e300", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        virtualports::RecordingLog log;
        const std::vector<PlannedWorkout> workouts = Wex::parseWorkouts(c.line, log);
        if (c.workout) {
            EXPECT_EQ(workouts, std::vector<PlannedWorkout>{*c.workout});
        } else {
            EXPECT_TRUE(workouts.empty());
            EXPECT_TRUE(log.contains("skipped the line \"" + c.line + "\""));
        }
    }
}

TEST_F(WexTest, EveryRequestReportsTransportFailuresTimeOutsAndOtherStatuses) {
    enum class Failure { TimedOut, Transport, Status };
    const std::pair<std::string, Failure> failures[] = {
        {"time-out", Failure::TimedOut}, {"transport", Failure::Transport}, {"status 500", Failure::Status}};
    for (const auto& [name, failure] : failures) {
        SCOPED_TRACE(name);
        std::vector<WexOutcome> outcomes;
        wex_.login("bob", "pw", [&](const WexLogin& answer) { outcomes.push_back(answer.outcome); });
        wex_.accountProfile("42", "bob", "pw",
                            [&](const WexProfileAnswer& answer) { outcomes.push_back(answer.outcome); });
        wex_.plannedWorkouts("7", [&](const WexWorkouts& answer) { outcomes.push_back(answer.outcome); });
        for (int i = 0; i < 3; ++i) {
            switch (failure) {
                case Failure::TimedOut:
                    http_.fail(ports::HttpOutcome::TimedOut);
                    break;
                case Failure::Transport:
                    http_.fail(ports::HttpOutcome::Failed, "connection refused");
                    break;
                case Failure::Status:
                    http_.answer(500, "fail");
                    break;
            }
        }
        EXPECT_EQ(outcomes, std::vector<WexOutcome>(3, WexOutcome::Failed));
        EXPECT_TRUE(logMentions("Wex request failed: GET http://wex.test/login.asp"));
        EXPECT_TRUE(logMentions("Wex request failed: POST http://wex.test/wexuser.asp"));
        EXPECT_TRUE(logMentions("Wex request failed: GET http://wex.test/workout.asp?id=7"));
        log_.lines.clear();
    }
}

TEST_F(WexTest, TheLogNeverHoldsThePassword) {
    const std::string password(kPassword);
    wex_.login("bob", password, [](const WexLogin&) {});
    wex_.accountProfile("42", "bob", password, [](const WexProfileAnswer&) {});
    wex_.login("bob", password, [](const WexLogin&) {});
    wex_.accountProfile("42", "bob", password, [](const WexProfileAnswer&) {});
    http_.answer(200, "success:42");
    http_.answer(200, "1,Bob,2,35,3,male,4,154,5,67");
    http_.fail(ports::HttpOutcome::Failed,
               "Error transferring http://wex.test/login.asp?lname=bob&password=S3cret%21x - refused");
    http_.answer(403, "");

    ASSERT_FALSE(log_.lines.empty());
    EXPECT_TRUE(logMentions("password=***"));
    for (const std::string& line : log_.lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(line.find("S3cret"), std::string::npos);
    }
}

}  // namespace
}  // namespace pacelink::plugins
