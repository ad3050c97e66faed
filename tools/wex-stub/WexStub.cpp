/*
 * Serves the answers of StubData.h over an httplib server. The constructor takes over the data,
 * the date function and the log, then registers three handlers; each takes its strings from the
 * request, logs one line and sends the answer as plain text. A refusal is told by the text alone,
 * no handler setting an error status. bind() must succeed before run(), which blocks until stop().
 */
#include "WexStub.h"

#include <ctime>
#include <utility>

namespace pacelink::wexstub {

namespace {

// Typed as time_t so that the product with an int day count is worked out in that type: 30000 days
// are 2592000000 seconds, more than a 32-bit int holds.
constexpr std::time_t kDaySeconds = 86400;

}  // namespace

WexStub::WexStub(StubData data, DateFrom dateFrom, LogLine log)
    : data_(std::move(data)), dateFrom_(std::move(dateFrom)), log_(std::move(log)) {
    route();
}

void WexStub::route() {
    // The handlers capture this and may run at the same time, so the object must outlive the
    // serving and log_ must bear concurrent calls.
    server_.Get("/login.asp", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string userName = request.get_param_value("lname");
        const std::string answer = loginAnswer(data_, userName, request.get_param_value("password"));
        log_("GET /login.asp user \"" + userName + "\": " + (answer == "fail" ? "refused" : "logged in"));
        response.set_content(answer, "text/plain");
    });
    server_.Post("/wexuser.asp", [this](const httplib::Request& request, httplib::Response& response) {
        // The id comes in the query, the credentials in the form-encoded body.
        httplib::Params form;
        // Parsed into its own map, so credentials in the query do not count.
        httplib::detail::parse_query_text(request.body, form);
        const auto field = [&form](const std::string& key) {
            const auto found = form.find(key);
            return found == form.end() ? std::string() : found->second;
        };
        const std::string id = request.get_param_value("id");
        const std::string userName = field("username");
        const std::string answer = profileAnswer(data_, id, userName, field("password"));
        log_("POST /wexuser.asp account \"" + id + "\" user \"" + userName +
             "\": " + (answer.empty() ? "no profile" : "profile"));
        response.set_content(answer, "text/plain");
    });
    server_.Get("/workout.asp", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string id = request.get_param_value("id");
        log_("GET /workout.asp account \"" + id + "\"");
        response.set_content(workoutAnswer(data_, id, dateFrom_), "text/plain");
    });
}

std::optional<int> WexStub::bind(const std::string& address, int port) {
    const bool loopback = address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
    if (!loopback) return std::nullopt;
    if (port == 0) {
        // Gives the port chosen, or a negative number on failure.
        const int bound = server_.bind_to_any_port(address);
        return bound > 0 ? std::optional<int>(bound) : std::nullopt;
    }
    return server_.bind_to_port(address, port) ? std::optional<int>(port) : std::nullopt;
}

void WexStub::run() { server_.listen_after_bind(); }

void WexStub::stop() { server_.stop(); }

std::string localDateFromNow(int days) {
    const std::time_t moment = std::time(nullptr) + days * kDaySeconds;
    std::tm local{};
    localtime_r(&moment, &local);
    // tm_mon counts from 0 and tm_year from 1900: 2, 7 and 116 give "3/7/2016".
    return std::to_string(local.tm_mon + 1) + "/" + std::to_string(local.tm_mday) + "/" +
           std::to_string(local.tm_year + 1900);
}

}  // namespace pacelink::wexstub
