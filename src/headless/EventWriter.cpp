/*
 * Writes the driver's events as JSON, one object a line. Alerts and requests are gathered into an
 * object and handed to event, which adds the time from now_; errors are written directly and carry
 * no time. Each line is flushed, so a program reading the output can react to it at once.
 */
#include "headless/EventWriter.h"

#include "app/plugins/tools.h"

namespace pacelink::driver {

namespace {

// Invalid UTF-8 from a peer must not stop the driver; it is written with replacements.
std::string dumpJson(const nlohmann::ordered_json& value) {
    // The indent of -1 keeps the whole object on one line; line breaks inside texts are escaped.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void EventWriter::event(const std::string& key, const nlohmann::ordered_json& value) {
    nlohmann::ordered_json line;
    line["t"] = now_();
    // ordered_json keeps insertion order, so "t" comes first, as in {"t":0,"scene":"..."}.
    line[key] = value;
    out_ << dumpJson(line) << '\n' << std::flush;
}

void EventWriter::alert(const std::string& title, const std::string& message,
                        const std::vector<std::string>& buttons) {
    event("alert", {{"title", title}, {"message", message}, {"buttons", buttons}});
}

void EventWriter::request(const ports::HttpRequest& request, const std::string& downloadPath) {
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [key, value] : request.headers) headers[key] = value;
    nlohmann::ordered_json fields = {{"method", request.method == ports::HttpMethod::Post ? "POST" : "GET"},
                                     {"url", plugins::maskSecrets(request.url)},
                                     {"headers", headers},
                                     {"body", plugins::maskSecrets(request.body)}};
    if (!downloadPath.empty()) fields["file"] = downloadPath;
    event("request", fields);
}

void EventWriter::error(const std::string& message) {
    nlohmann::ordered_json line;
    line["error"] = message;
    out_ << dumpJson(line) << '\n' << std::flush;
}

}  // namespace pacelink::driver
