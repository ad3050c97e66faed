#pragma once
// What the local stand-in for the cloud account service knows and how it answers: the
// accounts with their passwords and ids, each account's profile answer and its planned
// workouts, read from a small data file. The answers have the forms the app reads; what
// the real service does beyond them is not imitated.
//
// The data file has one entry a line; blank lines and lines starting with "#" are skipped:
//   account NAME PASSWORD ID   an account (the three without blanks)
//   profile ID TEXT            the profile answer of that account, as the service writes it
//   workout ID TEXT            one planned workout line of that account, in the file's order
// In a workout line, "{today}", "{today+N}" and "{today-N}" stand for the local date N days
// from the moment of the request, written month/day/year without leading zeros, so that a
// file keeps planning the days around whatever day it is served on.
//
// Plain functions on plain values; no thread of their own.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pacelink::wexstub {

struct Account {
    std::string userName;
    std::string password;
    std::string id;
};

struct StubData {
    std::vector<Account> accounts;
    std::map<std::string, std::string> profiles;                  // by account id
    std::map<std::string, std::vector<std::string>> workouts;     // by account id
};

// The date `days` days from now, in the service's form.
using DateFrom = std::function<std::string(int days)>;

// Reads a data file's text; on a line it cannot read returns nothing and says which line
// and why in `problem`.
std::optional<StubData> parseStubData(std::string_view text, std::string& problem);

// "fail" for an unknown name or a wrong password; otherwise eight characters of
// greeting followed by the account id, as the service answers.
std::string loginAnswer(const StubData& data, const std::string& userName, const std::string& password);
// The account's profile text when the id, name and password belong to one account, and
// the empty text (no profile) otherwise.
std::string profileAnswer(const StubData& data, const std::string& id, const std::string& userName,
                          const std::string& password);
// The account's workout lines, dates filled in, joined by carriage return and line feed.
std::string workoutAnswer(const StubData& data, const std::string& id, const DateFrom& dateFrom);

// The date placeholders of one line filled in; anything else is kept as it is.
std::string fillDates(std::string_view line, const DateFrom& dateFrom);

}  // namespace pacelink::wexstub
