/*
 * Reads a text of accounts, profiles and workout lines into tables and builds the answers to
 * login, profile and workout requests from them. parseStubData comes first and gives either the
 * whole data or nothing and a problem naming the line; the answer functions then only read what it
 * built. Login and profile look the user up by name and password, while workouts go by account id
 * alone. Workout lines are stored with their date placeholders and filled on each request through
 * the caller's dateFrom, so the same data follows the calendar.
 */
#include "StubData.h"

#include <charconv>
#include <sstream>

namespace pacelink::wexstub {

namespace {

// The service greets a good login with eight characters before the account id.
constexpr std::string_view kLoginGreeting = "success:";
// Left open at the end because an offset may stand before the brace, as in "{today+3}".
constexpr std::string_view kToday = "{today";
// Far enough for any plan, near enough that the date arithmetic never overflows.
constexpr int kMaxDayOffset = 36500;

// The next blank-separated word of `rest`, removed from it.
std::string_view nextWord(std::string_view& rest) {
    // The word is a view into the caller's text and is valid only as long as that text. Once
    // nothing is left, every further call gives an empty word, so callers can read several and
    // test the last.
    const std::size_t start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    // find_first_of gives npos when no blank follows, and min turns that into the end of the text.
    const std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// Drops only the blanks in front; those inside and at the end stay part of the text.
std::string_view restOfLine(std::string_view rest) {
    const std::size_t start = rest.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view() : rest.substr(start);
}

// The first match wins. The pointer leads into data.accounts and holds only while that vector is
// unchanged.
const Account* findAccount(const StubData& data, const std::string& userName, const std::string& password) {
    for (const Account& account : data.accounts) {
        if (account.userName == userName && account.password == password) return &account;
    }
    return nullptr;
}

// The day offset of a placeholder's inside, such as "" or "+3" or "-2"; nothing for any
// other text, which then stays in the line as it is.
std::optional<int> dayOffset(std::string_view inside) {
    if (inside.empty()) return 0;
    if (inside.size() < 2 || (inside[0] != '+' && inside[0] != '-')) return std::nullopt;
    int days = 0;
    const char* first = inside.data() + 1;
    const char* last = inside.data() + inside.size();
    const auto [end, error] = std::from_chars(first, last, days);
    // The number must reach the end of the text: "+3" passes, while "+3x" stops early and "+40000"
    // is over the limit, so both stay as plain text.
    if (error != std::errc() || end != last || days > kMaxDayOffset) return std::nullopt;
    return inside[0] == '-' ? -days : days;
}

}  // namespace

std::optional<StubData> parseStubData(std::string_view text, std::string& problem) {
    StubData data;
    std::istringstream lines{std::string(text)};
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        // getline removes only the line feed; a carriage return left here would end up in an id or
        // a text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string_view rest = line;
        const std::string_view kind = nextWord(rest);
        // Skipped lines are still counted, so the numbers in problems match the file. A "#" starts
        // a comment only at the head of a line.
        if (kind.empty() || kind.front() == '#') continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (kind == "account") {
            const std::string_view userName = nextWord(rest);
            const std::string_view password = nextWord(rest);
            const std::string_view id = nextWord(rest);
            // Checking the id is enough to catch any missing word, since the words after a gap are
            // empty too. A password can't contain blanks: the extra word would be refused here.
            if (id.empty() || !restOfLine(rest).empty()) {
                problem = where + "an account wants a user name, a password and an id";
                return std::nullopt;
            }
            data.accounts.push_back({std::string(userName), std::string(password), std::string(id)});
        } else if (kind == "profile" || kind == "workout") {
            const std::string id(nextWord(rest));
            const std::string value(restOfLine(rest));
            if (id.empty() || value.empty()) {
                problem = where + std::string(kind) + " wants an account id and a text";
                return std::nullopt;
            }
            if (kind == "profile") {
                // A second profile for an id replaces the first, whereas workouts add up in file
                // order. The id is not checked against the accounts.
                data.profiles[id] = value;
            } else {
                data.workouts[id].push_back(value);
            }
        } else {
            problem = where + "unknown entry \"" + std::string(kind) + "\"";
            return std::nullopt;
        }
    }
    return data;
}

std::string loginAnswer(const StubData& data, const std::string& userName, const std::string& password) {
    const Account* account = findAccount(data, userName, password);
    return account ? std::string(kLoginGreeting) + account->id : "fail";
}

std::string profileAnswer(const StubData& data, const std::string& id, const std::string& userName,
                          const std::string& password) {
    const Account* account = findAccount(data, userName, password);
    // A failed login, another account's id and an account without a profile all give the same
    // empty answer.
    if (!account || account->id != id) return "";
    const auto profile = data.profiles.find(id);
    return profile == data.profiles.end() ? "" : profile->second;
}

std::string workoutAnswer(const StubData& data, const std::string& id, const DateFrom& dateFrom) {
    const auto lines = data.workouts.find(id);
    if (lines == data.workouts.end()) return "";
    std::string answer;
    // Every line ends in CR LF, the last one included; an id without workouts gives an empty
    // answer.
    for (const std::string& line : lines->second) answer += fillDates(line, dateFrom) + "\r\n";
    return answer;
}

std::string fillDates(std::string_view line, const DateFrom& dateFrom) {
    std::string filled;
    while (!line.empty()) {
        const std::size_t start = line.find(kToday);
        // Passing npos on lets the one test below cover both a missing placeholder and one never
        // closed; the rest is then copied as it stands.
        const std::size_t close = start == std::string_view::npos ? start : line.find('}', start);
        if (close == std::string_view::npos) break;
        filled += line.substr(0, start);
        // In "a {today+1}" start is 2 and close is 10, so 10 - 2 - 6 leaves the two characters
        // "+1".
        const std::string_view inside = line.substr(start + kToday.size(), close - start - kToday.size());
        if (const std::optional<int> days = dayOffset(inside)) {
            filled += dateFrom(*days);
        } else {
            filled += line.substr(start, close + 1 - start);
        }
        // Moves past the brace in either case, so the loop always advances and an inserted date is
        // never searched again.
        line.remove_prefix(close + 1);
    }
    filled += line;
    return filled;
}

}  // namespace pacelink::wexstub
