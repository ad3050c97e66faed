#pragma once
// Writes the driver's events, one JSON object a line, each stamped with the virtual time
// in milliseconds. The output is the driver's stable contract: keys are written in a fixed
// order and lines are flushed at once so that a reader sees each event as it happens.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ports/Http.h"

namespace pacelink::driver {

class EventWriter {
public:
    EventWriter(std::ostream& out, std::function<std::int64_t()> now) : out_(out), now_(std::move(now)) {}

    // {"t":MS,"<key>":value}
    void event(const std::string& key, const nlohmann::ordered_json& value);
    // {"t":MS,"alert":{"title":…,"message":…,"buttons":[…]}}, as a native alert opens.
    void alert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons);
    // {"t":MS,"request":{"method":…,"url":…,"headers":{…},"body":…}}, as an HTTP request goes
    // out, with the secrets of its address and body masked. A download adds "file", the
    // path it is saved to.
    void request(const ports::HttpRequest& request, const std::string& downloadPath = "");
    // {"error":"..."}, with no time stamp, for a command the driver could not carry out.
    void error(const std::string& message);

private:
    std::ostream& out_;
    std::function<std::int64_t()> now_;
};

}  // namespace pacelink::driver
