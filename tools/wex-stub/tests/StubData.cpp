// The stand-in's data file and answers, without a socket: what a file may hold, what each
// request is answered, and how the workout lines' dates are filled in.

#include "StubData.h"

#include <gtest/gtest.h>

namespace pacelink::wexstub {
namespace {

// Day offsets written as the offset itself, so that a filled-in line shows which it was.
std::string offsetDate(int days) { return "D" + std::to_string(days); }

// Mixes a comment, a blank line, one line ending in carriage return and line feed, and extra
// blanks before the second workout's text. Account 7 has neither profile nor workouts, which the
// empty answers further down depend on.
const char* const kData =
    "# two accounts\n"
    "account bob s3cret 42\r\n"
    "\n"
    "account ann pw 7\n"
    "profile 42 1,Bob,2,35,3,male,4,154,5,67\n"
    "workout 42 {today-2},Walk,30\n"
    "workout 42   {today},Uphill Climb,20\n";

TEST(StubData, ReadsAccountsProfilesAndWorkoutsInTheirOrder) {
    std::string problem;
    const std::optional<StubData> data = parseStubData(kData, problem);
    ASSERT_TRUE(data.has_value()) << problem;
    ASSERT_EQ(data->accounts.size(), 2u);
    EXPECT_EQ(data->accounts[0].userName, "bob");
    EXPECT_EQ(data->accounts[0].password, "s3cret");
    // Comparing with "42" also shows that the carriage return at the end of that line is not taken
    // into the id.
    EXPECT_EQ(data->accounts[0].id, "42");
    EXPECT_EQ(data->profiles.at("42"), "1,Bob,2,35,3,male,4,154,5,67");
    // The placeholders are still unfilled here, since dates are put in only when a request is
    // answered; the extra blanks before the second text are gone.
    EXPECT_EQ(data->workouts.at("42"), (std::vector<std::string>{"{today-2},Walk,30", "{today},Uphill Climb,20"}));
}

TEST(StubData, NamesTheLineItCannotRead) {
    const std::pair<std::string, std::string> cases[] = {
        {"account bob s3cret\n", "line 1: an account wants a user name, a password and an id"},
        {"# ok\naccount bob s3cret 42 extra\n", "line 2: an account wants a user name, a password and an id"},
        {"profile 42\n", "line 1: profile wants an account id and a text"},
        {"workout\n", "line 1: workout wants an account id and a text"},
        {"\n\nplan 42 3/7/2016,Walk,30\n", "line 3: unknown entry \"plan\""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        std::string problem;
        EXPECT_FALSE(parseStubData(text, problem).has_value());
        EXPECT_EQ(problem, expected);
    }
}

TEST(StubData, AnswersAsTheServiceDoes) {
    std::string problem;
    // value() throws when the data does not parse, which ends the test before any answer is
    // compared.
    const StubData data = parseStubData(kData, problem).value();
    // The greeting "success:" is eight characters long, so the id starts at offset 8.
    EXPECT_EQ(loginAnswer(data, "bob", "s3cret"), "success:42");
    EXPECT_EQ(loginAnswer(data, "bob", "S3cret"), "fail");
    EXPECT_EQ(loginAnswer(data, "nobody", "s3cret"), "fail");

    EXPECT_EQ(profileAnswer(data, "42", "bob", "s3cret"), "1,Bob,2,35,3,male,4,154,5,67");
    EXPECT_EQ(profileAnswer(data, "42", "bob", "wrong"), "");
    EXPECT_EQ(profileAnswer(data, "42", "ann", "pw"), "");  // another account's id
    EXPECT_EQ(profileAnswer(data, "7", "ann", "pw"), "");   // an account without a profile

    // Each line ends in carriage return and line feed, the last one too, and the file's order is
    // kept. With offsetDate, {today-2} becomes D-2 and {today} becomes D0, so the result does not
    // depend on the day the test runs.
    EXPECT_EQ(workoutAnswer(data, "42", offsetDate), "D-2,Walk,30\r\nD0,Uphill Climb,20\r\n");
    EXPECT_EQ(workoutAnswer(data, "7", offsetDate), "");
}

TEST(StubData, FillsInOnlyWellFormedDatePlaceholders) {
    // A placeholder is filled only when it is complete: {today+4} gives D4, while a missing
    // number, another operator or a missing closing brace leaves the text as it stood. 99999999999
    // does not fit a 32-bit int and is likewise kept, not cut down to some other day.
    const std::pair<std::string, std::string> cases[] = {
        {"{today},Walk,30", "D0,Walk,30"},
        {"{today+4},Walk,30 {today-12}", "D4,Walk,30 D-12"},
        {"3/7/2016,Walk,30", "3/7/2016,Walk,30"},
        {"{today+},Walk", "{today+},Walk"},
        {"{today*2},Walk", "{today*2},Walk"},
        {"{today+99999999999},Walk", "{today+99999999999},Walk"},
        {"{today+1,Walk", "{today+1,Walk"},
        {"{tomorrow},Walk", "{tomorrow},Walk"},
    };
    for (const auto& [line, filled] : cases) {
        // Adds the input line to a failure's message, as the cases share one assertion.
        SCOPED_TRACE(line);
        EXPECT_EQ(fillDates(line, offsetDate), filled);
    }
}

}  // namespace
}  // namespace pacelink::wexstub
