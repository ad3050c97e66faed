// The cloud account service's answers, fed arbitrary text.
//
// The first line of the input is a password, the rest an answer. The answer goes to the
// three parsers on their own, then as the 200 answer of each of the three requests, the
// login and the profile sent with that password. What comes out must be well-formed, and
// the password must never reach the log: each request's log line is exactly its masked
// form, whatever the password holds.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "app/plugins/tools.h"
#include "app/plugins/wex.h"
#include "engine/headless/DiskFiles.h"
#include "engine/headless/RecordingLog.h"
#include "engine/headless/ScriptedHttp.h"

namespace pacelink::fuzz {
namespace {

using plugins::Wex;

constexpr std::string_view kSite = "http://127.0.0.1/";
constexpr std::string_view kUserName = "fuzzuser";
constexpr std::string_view kAccountId = "4711";

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "fuzz: the cloud answers broke their contract: %s\n", what.c_str());
    std::abort();
}

bool isAmount(double value) {
    return std::isfinite(value) && value >= 0;
}

void checkParsers(std::string_view answer) {
    virtualports::RecordingLog log;
    if (const std::optional<plugins::WexLogin> login = Wex::parseLogin(answer)) {
        if (login->outcome != plugins::WexOutcome::Answered) broken("a parsed login that was not answered");
        if (login->accountId && login->accountId->empty()) broken("a login with an empty account id");
    }
    if (const std::optional<plugins::WexProfile> profile = Wex::parseProfile(answer)) {
        if (profile->nickname.empty()) broken("a profile with no nickname");
        if (!isAmount(profile->age) || !isAmount(profile->weightLb) || !isAmount(profile->heightIn)) {
            broken("a profile with an age, weight or height that is no amount");
        }
    }
    for (const plugins::PlannedWorkout& workout : Wex::parseWorkouts(answer, log)) {
        if (workout.date.empty() || workout.name.empty() || workout.minutesText.empty()) {
            broken("a planned workout with an empty field");
        }
        if (!isAmount(workout.minutes) || workout.minutes * 60 > std::numeric_limits<int>::max()) {
            broken("a planned workout whose length is no amount of whole seconds");
        }
    }
}

// The one "Wex request" line of the log must be exactly `expected`.
void checkRequestLine(const virtualports::RecordingLog& log, const std::string& expected) {
    int requests = 0;
    for (const std::string& line : log.lines) {
        if (line.rfind("Wex request: ", 0) != 0) continue;
        ++requests;
        if (line != "Wex request: " + expected) broken("the request was logged as \"" + line + "\"");
    }
    if (requests != 1) broken("the request was logged " + std::to_string(requests) + " times");
}

void checkRequests(const std::string& password, const std::string& answer) {
    // Only downloads touch the files, and these requests make none.
    static const TemporaryTree tree("pacelink-fuzz-wex");
    static virtualports::DiskFiles files(tree.directories());
    virtualports::RecordingLog log;
    ports::ErrorGuard guard(log);
    virtualports::ScriptedHttp http(guard, files);
    Wex wex(http, log, std::string(kSite));
    int answered = 0;

    wex.login(std::string(kUserName), password, [&](const plugins::WexLogin&) { ++answered; });
    http.answer(200, answer);
    checkRequestLine(log, "GET " + std::string(kSite) + "login.asp?lname=" + std::string(kUserName) +
                              "&password=***");

    log.lines.clear();
    wex.accountProfile(std::string(kAccountId), std::string(kUserName), password,
                       [&](const plugins::WexProfileAnswer&) { ++answered; });
    http.answer(200, answer);
    checkRequestLine(log, "POST " + std::string(kSite) + "wexuser.asp?id=" + std::string(kAccountId) +
                              " body username=" + std::string(kUserName) + "&password=***");

    wex.plannedWorkouts(std::string(kAccountId), [&](const plugins::WexWorkouts&) { ++answered; });
    http.answer(200, answer);

    if (answered != 3) broken("a callback ran " + std::to_string(answered) + " times for three requests");
    for (const std::string& line : log.lines) abortOnUnhandledError(line);
}

}  // namespace
}  // namespace pacelink::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pacelink::fuzz::preferMemoryForTemporaryFolders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pacelink::fuzz;
    const std::string_view input = asText(data, size);
    const std::size_t newline = input.find('\n');
    const std::string password(input.substr(0, newline));
    const std::string answer(newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1));
    checkParsers(answer);
    checkRequests(password, answer);
    return 0;
}
