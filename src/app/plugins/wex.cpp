#include "app/plugins/wex.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "app/plugins/tools.h"

namespace pacelink::plugins {

namespace {

// The login answer starts with eight characters of its own before the account id.
constexpr std::size_t kLoginPrefixLength = 8;
constexpr std::string_view kLoginFailed = "fail";
constexpr std::size_t kProfileFields = 10;
constexpr int kHttpOk = 200;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<double> parseAmount(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value < 0) {
        return std::nullopt;
    }
    return value;
}

// The largest planned length whose seconds still fit the app's whole-second run time.
constexpr double kMaxMinutes = std::numeric_limits<int>::max() / 60;

// The service leaves fields empty at will, and its readers count only those with text.
std::vector<std::string> nonEmptyFields(std::string_view text) {
    std::vector<std::string> fields;
    for (const std::string& field : split(text, ",")) {
        const std::string_view value = trimmed(field);
        if (!value.empty()) fields.emplace_back(value);
    }
    return fields;
}

std::optional<PlannedWorkout> parseWorkoutLine(std::string_view line) {
    const std::vector<std::string> fields = nonEmptyFields(line);
    if (fields.size() < 3) return std::nullopt;
    const std::optional<double> minutes = parseAmount(fields[2]);
    if (!minutes || *minutes > kMaxMinutes) return std::nullopt;
    return PlannedWorkout{fields[0], fields[1], fields[2], *minutes};
}

std::string describe(const ports::HttpRequest& request) {
    std::string text =
        (request.method == ports::HttpMethod::Get ? "GET " : "POST ") + maskSecrets(request.url);
    if (!request.body.empty()) text += " body " + maskSecrets(request.body);
    return text;
}

}  // namespace

Wex::Wex(ports::Http& http, ports::Log& log, std::string site)
    : http_(http), log_(log), site_(std::move(site)) {}

void Wex::login(const std::string& userName, const std::string& password,
                std::function<void(const WexLogin&)> onDone) {
    ports::HttpRequest request;
    request.url = site_ + "login.asp?lname=" + urlEncode(userName) + "&password=" + urlEncode(password);
    send(std::move(request), [log = &log_, onDone = std::move(onDone)](std::optional<std::string> body) {
        std::optional<WexLogin> answer = body ? parseLogin(*body) : std::nullopt;
        if (body && !answer) log->write("Wex login: the answer holds no account id");
        onDone(answer.value_or(WexLogin{}));
    });
}

void Wex::accountProfile(const std::string& accountId, const std::string& userName,
                         const std::string& password, std::function<void(const WexProfileAnswer&)> onDone) {
    ports::HttpRequest request;
    request.method = ports::HttpMethod::Post;
    request.url = site_ + "wexuser.asp?id=" + urlEncode(accountId);
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept-Language", "utf-8"}};
    request.body = "username=" + urlEncode(userName) + "&password=" + urlEncode(password);
    send(std::move(request), [log = &log_, onDone = std::move(onDone)](std::optional<std::string> body) {
        WexProfileAnswer answer;
        if (body) {
            answer.outcome = WexOutcome::Answered;
            answer.profile = parseProfile(*body);
            if (!answer.profile && !trimmed(*body).empty()) {
                log->write("Wex profile: the answer cannot be read");
            }
        }
        onDone(answer);
    });
}

void Wex::plannedWorkouts(const std::string& wexUserId, std::function<void(const WexWorkouts&)> onDone) {
    ports::HttpRequest request;
    request.url = site_ + "workout.asp?id=" + urlEncode(wexUserId);
    send(std::move(request), [log = &log_, onDone = std::move(onDone)](std::optional<std::string> body) {
        WexWorkouts answer;
        if (body) {
            answer.outcome = WexOutcome::Answered;
            answer.workouts = parseWorkouts(*body, *log);
        }
        onDone(answer);
    });
}

std::optional<WexLogin> Wex::parseLogin(std::string_view answer) {
    const std::string_view text = trimmed(answer);
    if (text == kLoginFailed) return WexLogin{WexOutcome::Answered, std::nullopt};
    // An answer of just the eight characters names no account, yet it is a success: the
    // profile request then goes out with the empty id.
    if (text.size() < kLoginPrefixLength) return std::nullopt;
    return WexLogin{WexOutcome::Answered, std::string(text.substr(kLoginPrefixLength))};
}

std::optional<WexProfile> Wex::parseProfile(std::string_view answer) {
    const std::vector<std::string> fields = nonEmptyFields(answer);
    if (fields.size() < kProfileFields) return std::nullopt;
    const std::optional<double> age = parseAmount(fields[3]);
    const std::optional<double> weight = parseAmount(fields[7]);
    const std::optional<double> height = parseAmount(fields[9]);
    if (!age || !weight || !height) return std::nullopt;
    return WexProfile{fields[1], *age, fields[5] == "male" ? WexSex::Male : WexSex::Female, *weight, *height};
}

bool Wex::sendsInClear(std::string_view site) {
    if (site.empty()) return false;
    const auto sameWord = [](std::string_view text, std::string_view word) {
        return text.size() == word.size() && starts(text, word);
    };
    const std::size_t schemeEnd = site.find("://");
    if (schemeEnd != std::string_view::npos && sameWord(site.substr(0, schemeEnd), "https")) return false;
    std::string_view authority = schemeEnd == std::string_view::npos ? site : site.substr(schemeEnd + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::size_t hostEnd = authority.find(':');
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        hostEnd = close == std::string_view::npos ? close : close + 1;
    }
    const std::string_view host = authority.substr(0, hostEnd);
    return !sameWord(host, "127.0.0.1") && !sameWord(host, "localhost") && !sameWord(host, "[::1]");
}

std::vector<PlannedWorkout> Wex::parseWorkouts(std::string_view answer, ports::Log& log) {
    std::vector<PlannedWorkout> workouts;
    std::size_t from = 0;
    while (from <= answer.size()) {
        const std::size_t end = std::min(answer.find_first_of("\r\n", from), answer.size());
        const std::string_view line = trimmed(answer.substr(from, end - from));
        from = end + 1;
        if (line.empty()) continue;
        if (std::optional<PlannedWorkout> workout = parseWorkoutLine(line)) {
            workouts.push_back(std::move(*workout));
        } else {
            log.write("Wex workouts: skipped the line \"" + std::string(line) + "\"");
        }
    }
    return workouts;
}

void Wex::send(ports::HttpRequest request, std::function<void(std::optional<std::string>)> onBody) {
    request.timeoutMs = kTimeoutMs;
    const std::string described = describe(request);
    log_.debug("Wex request: " + described);
    http_.send(request,
               [log = &log_, described, onBody = std::move(onBody)](const ports::HttpResponse& response) {
                   if (response.outcome == ports::HttpOutcome::Answered && response.status == kHttpOk) {
                       onBody(response.body);
                       return;
                   }
                   std::string reason;
                   switch (response.outcome) {
                       case ports::HttpOutcome::Answered:
                           reason = "status " + std::to_string(response.status);
                           break;
                       case ports::HttpOutcome::TimedOut:
                           reason = "timed out";
                           break;
                       case ports::HttpOutcome::Failed:
                           reason = "transport error " + maskSecrets(response.error);
                           break;
                   }
                   log->write("Wex request failed: " + described + ": " + reason);
                   onBody(std::nullopt);
               });
}

}  // namespace pacelink::plugins
