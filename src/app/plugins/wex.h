#pragma once
// The maker's cloud account service: log in, read the account's profile, read the
// workouts planned for the account. Each request appends its endpoint and form-encoded
// query to the base address `site` (which ends in "/").
//
// Contract:
// - Thread: requests are made and answered on the event thread. Each callback runs exactly
//   once, after the call that made the request has returned.
// - Ownership: the HTTP port and the log are borrowed and must outlive every pending
//   request; the callbacks hold nothing of this object, so it may go before its answers.
// - A transport failure, a time-out or an answer other than 200 reaches the callback as
//   WexOutcome::Failed, and a log line names it. No log line ever holds a password or a
//   key in the clear: every URL and body is masked before it is logged.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ports/Http.h"
#include "engine/ports/Log.h"

namespace pacelink::plugins {

enum class WexOutcome { Answered, Failed };

struct WexLogin {
    WexOutcome outcome = WexOutcome::Failed;
    // Nothing when the service said "fail", that is wrong credentials.
    std::optional<std::string> accountId;
};

enum class WexSex { Male, Female };

struct WexProfile {
    std::string nickname;
    double age = 0;
    WexSex sex = WexSex::Female;
    double weightLb = 0;
    double heightIn = 0;

    bool operator==(const WexProfile&) const = default;
};

struct WexProfileAnswer {
    WexOutcome outcome = WexOutcome::Failed;
    // Nothing for an empty answer (no profile) and for one that cannot be read.
    std::optional<WexProfile> profile;
};

// One line of the planned workouts, with its fields as the service wrote them: the date is
// kept as text because a screen matches it against dates written in the service's own form.
struct PlannedWorkout {
    std::string date;
    std::string name;
    std::string minutesText;
    double minutes = 0;

    bool operator==(const PlannedWorkout&) const = default;
};

struct WexWorkouts {
    WexOutcome outcome = WexOutcome::Failed;
    std::vector<PlannedWorkout> workouts;
};

class Wex {
public:
    static constexpr int kTimeoutMs = 15000;

    Wex(ports::Http& http, ports::Log& log, std::string site);

    void login(const std::string& userName, const std::string& password,
               std::function<void(const WexLogin&)> onDone);
    void accountProfile(const std::string& accountId, const std::string& userName,
                        const std::string& password, std::function<void(const WexProfileAnswer&)> onDone);
    void plannedWorkouts(const std::string& wexUserId, std::function<void(const WexWorkouts&)> onDone);

    // The readings of the three answers' texts, on their own for the callers' tests.
    // An answer shorter than the eight skipped characters gives nothing; one of exactly
    // eight gives the empty account id.
    static std::optional<WexLogin> parseLogin(std::string_view answer);
    static std::optional<WexProfile> parseProfile(std::string_view answer);
    // Empty fields of a line are dropped before its fields are counted. A line with fewer
    // than three fields left, or whose third is not a number of minutes that whole seconds
    // can hold, is skipped and logged; fields after the third are ignored.
    static std::vector<PlannedWorkout> parseWorkouts(std::string_view answer, ports::Log& log);
    // True when requests to `site` would carry the password unencrypted: any address but
    // an https one, except those on this machine (127.0.0.1, localhost, [::1]), which never
    // leave it. The empty address, with which the service is not configured, sends nothing.
    static bool sendsInClear(std::string_view site);

private:
    // Sends the request and hands the body of a 200 answer on, or nothing on any failure.
    void send(ports::HttpRequest request, std::function<void(std::optional<std::string>)> onBody);

    ports::Http& http_;
    ports::Log& log_;
    std::string site_;
};

}  // namespace pacelink::plugins
