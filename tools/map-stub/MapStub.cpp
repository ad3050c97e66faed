/*
 * Answers the map, street view, panorama and elevation requests of the Google and Baidu services
 * from a local HTTP server. Each handler checks the key where one is needed, reads the parameters
 * into optionals, refuses the request if one is empty, and then draws a picture or computes
 * heights. The constructor sets up the worker, the log and the routes; after that bind() must
 * succeed before run() serves. The parsing helpers take the order of latitude and longitude as an
 * argument, so that from there on every position is a LatLng.
 */
#include "MapStub.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <numbers>
#include <tuple>
#include <vector>

#include "MapPictures.h"

namespace pacelink::mapstub {

namespace {

// Larger pictures than the services give; a request beyond these is refused rather than
// drawn, so a mistyped size cannot make the stub allocate without bound.
constexpr int kMostPixels = 2048;
constexpr int kMostSamples = 512;

// The whole text must be a number: "12a", " 1", "+5" and empty text are refused. from_chars does
// accept "nan" and "inf", hence the check for a finite value.
std::optional<double> number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Both limits are included. "90.5" is refused because reading stops at the point, and an absent
// parameter because it arrives as empty text.
std::optional<int> wholeNumber(const std::string& text, int least, int most) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < least || value > most)
        return std::nullopt;
    return value;
}

// The parts are views into the caller's text, which must outlive them. Empty parts are kept:
// "1,,2" gives three, and empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// "a,b" as a position; Google writes the latitude first, Baidu the longitude.
std::optional<LatLng> position(std::string_view text, Order order) {
    const std::vector<std::string_view> parts = split(text, ',');
    if (parts.size() != 2) return std::nullopt;
    const std::optional<double> first = number(parts[0]);
    const std::optional<double> second = number(parts[1]);
    if (!first || !second) return std::nullopt;
    // For Baidu, "116.4,39.9" becomes latitude 39.9 and longitude 116.4. The range check comes
    // after the swap, so the same text read latitude first is refused, 116.4 being above 90.
    LatLng point = order == Order::LatFirst ? LatLng{*first, *second} : LatLng{*second, *first};
    if (std::abs(point.lat) > 90 || std::abs(point.lng) > 180) return std::nullopt;
    return point;
}

// One unreadable part refuses the whole list, a trailing "|" included. A list that is returned
// therefore has at least one point.
std::optional<std::vector<LatLng>> positions(std::string_view text, Order order) {
    std::vector<LatLng> points;
    for (std::string_view part : split(text, '|')) {
        const std::optional<LatLng> point = position(part, order);
        if (!point) return std::nullopt;
        points.push_back(*point);
    }
    return points;
}

// The fewest digits that read back as the same value, whatever the locale: 40.5 gives "40.5", not
// "40.500000".
std::string shortest(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string();
}

// Five decimals, about a metre: 47.123456 is shown as 47.12346.
std::string describe(const LatLng& point) {
    return shortest(std::round(point.lat * 1e5) / 1e5) + ", " + shortest(std::round(point.lng * 1e5) / 1e5);
}

// A Google size "WxH" times the scale.
std::optional<std::pair<int, int>> googleSize(const httplib::Request& request) {
    // Kept in a local because the parts below are views into it.
    const std::string sizeText = request.get_param_value("size");
    const std::vector<std::string_view> parts = split(sizeText, 'x');
    const std::string scaleText = request.has_param("scale") ? request.get_param_value("scale") : "1";
    const std::optional<int> scale = wholeNumber(scaleText, 1, 2);
    if (parts.size() != 2 || !scale) return std::nullopt;
    // Each side may be half the limit, since the scale can double it: "1024x1024" at scale 2 gives
    // exactly 2048.
    const std::optional<int> width = wholeNumber(std::string(parts[0]), 1, kMostPixels / 2);
    const std::optional<int> height = wholeNumber(std::string(parts[1]), 1, kMostPixels / 2);
    if (!width || !height) return std::nullopt;
    return std::pair{*width * *scale, *height * *scale};
}

std::optional<std::pair<int, int>> baiduSize(const httplib::Request& request) {
    const std::optional<int> width = wholeNumber(request.get_param_value("width"), 1, kMostPixels);
    const std::optional<int> height = wholeNumber(request.get_param_value("height"), 1, kMostPixels);
    if (!width || !height) return std::nullopt;
    return std::pair{*width, *height};
}

// The line of a static map's "path" member: styles such as "weight:3", then either an
// encoded line or positions, all joined by "|". An encoded line is the rest of the text
// after "enc:", since it may hold "|" itself.
std::optional<std::vector<LatLng>> pathLine(const std::string& text) {
    // Looked for before any splitting, as a "|" inside the encoded line would cut it in two.
    const std::size_t encoded = text.find("enc:");
    if (encoded != std::string::npos) return decodePolyline(text.substr(encoded + 4));
    std::vector<LatLng> points;
    for (std::string_view part : split(text, '|')) {
        // Parts with a colon are styles: "weight:3|1,2|3,4" gives two points. A path of styles
        // alone gives an empty list, not a refusal.
        if (part.find(':') != std::string_view::npos) continue;
        const std::optional<LatLng> point = position(part, Order::LatFirst);
        if (!point) return std::nullopt;
        points.push_back(*point);
    }
    return points;
}

// The samples that the elevation service gives: evenly spaced along the path.
std::vector<LatLng> samples(const std::vector<LatLng>& path, int count) {
    // The running length at each point, in degrees, so the samples are evenly spaced in degrees
    // rather than metres. The caller must give at least two points and a count of at least two, or
    // the code below would index past the path or divide by zero.
    std::vector<double> along{0};
    for (std::size_t i = 1; i < path.size(); ++i) {
        along.push_back(along.back() +
                        std::hypot(path[i].lat - path[i - 1].lat, path[i].lng - path[i - 1].lng));
    }
    std::vector<LatLng> out;
    // Kept from one sample to the next, since the wanted length never falls. With lengths 0, 3, 4
    // and five samples, 0 to 3 lie on the first segment, and 4 moves on to the second and ends it.
    std::size_t segment = 1;
    for (int k = 0; k < count; ++k) {
        const double wanted = along.back() * k / (count - 1);
        while (segment + 1 < path.size() && along[segment] < wanted) ++segment;
        const double length = along[segment] - along[segment - 1];
        // Two equal points in a row make a segment of no length; 0 avoids dividing by it.
        const double t = length > 0 ? (wanted - along[segment - 1]) / length : 0;
        out.push_back({path[segment - 1].lat + (path[segment].lat - path[segment - 1].lat) * t,
                       path[segment - 1].lng + (path[segment].lng - path[segment - 1].lng) * t});
    }
    return out;
}

void answerImage(httplib::Response& response, const QByteArray& bytes) {
    // The type is read from the file's first bytes, so callers need not say which format they
    // drew.
    const bool png = bytes.startsWith("\x89PNG");
    response.set_content(bytes.toStdString(), png ? "image/png" : "image/jpeg");
}

// Returns nothing, so that a handler can refuse and leave in one statement.
void refuse(httplib::Response& response, int status, const std::string& why) {
    response.status = status;
    response.set_content(why + "\n", "text/plain");
}

void answerJson(httplib::Response& response, const nlohmann::json& body) {
    response.set_content(body.dump(), "application/json");
}

// The query as the log shows it: every key's value masked.
std::string loggedQuery(const httplib::Request& request) {
    std::string query;
    for (const auto& [name, value] : request.params) {
        // The names are matched exactly: "key" is Google's and "ak" Baidu's. A route whose key has
        // another name needs it added here, or the key appears in the log.
        query += (query.empty() ? "?" : "&") + name + "=" + (name == "key" || name == "ak" ? "***" : value);
    }
    return query;
}

}  // namespace

bool isLoopback(const std::string& address) {
    return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

double elevationAt(double lat, double lng) {
    // Hills about 2 km across and 80 m high: slopes of a few degrees, up to about 7.
    const double toRadians = std::numbers::pi / 180;
    // Depends on the position alone, so a repeated request gets the same heights. They stay
    // between 1235 and 1365; at 0, 0 the sine adds nothing and the cosine 25, giving 1325.
    return 1300 + 40 * std::sin(lat * 20000 * toRadians) + 25 * std::cos(lng * 15000 * toRadians);
}

MapStub::MapStub(StubOptions options, LogLine log) : options_(std::move(options)), log_(std::move(log)) {
    // One worker: the pictures are drawn with Qt, one at a time.
    server_.new_task_queue = [] { return new httplib::ThreadPool(1); };
    // The logger and the handlers capture this, so the object must stay where it is while the
    // server can call them.
    server_.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        log_(request.method + " " + request.path + loggedQuery(request) + " -> " +
             std::to_string(response.status) + " " + response.get_header_value("Content-Type") + " " +
             std::to_string(response.body.size()) + " bytes");
    });
    route();
}

// With no expected key, any request passes, even one without a key; otherwise the match must be
// exact.
bool MapStub::keyAccepted(const httplib::Request& request, const char* member,
                          const std::string& expected) const {
    return expected.empty() || request.get_param_value(member) == expected;
}

// The caller reads the size in its service's own form and passes it on even when empty, so that it
// is refused here together with a bad location or heading. An absent heading counts as 0.
void MapStub::answerStreet(const httplib::Request& request, httplib::Response& response,
                           std::optional<std::pair<int, int>> size, Order order,
                           const std::string& service) const {
    const auto location = position(request.get_param_value("location"), order);
    const auto heading =
        wholeNumber(request.has_param("heading") ? request.get_param_value("heading") : "0", 0, 360);
    if (!size || !location || !heading)
        return refuse(response, 400, "The size, location or heading cannot be read.");
    // Checked after the parameters, so a malformed request is refused here too instead of getting
    // the grey picture.
    if (options_.streetImagery == StreetImagery::Nowhere) {
        return answerImage(response, drawNoImagery(size->first, size->second));
    }
    StreetRequest street;
    std::tie(street.width, street.height) = *size;
    street.location = *location;
    street.heading = *heading;
    street.caption = service + " at " + describe(*location) + ", heading " + std::to_string(*heading);
    answerImage(response, drawStreet(street));
}

void MapStub::route() {
    server_.Get("/maps/api/staticmap", [this](const httplib::Request& request, httplib::Response& response) {
        if (!keyAccepted(request, "key", options_.googleKey))
            return refuse(response, 403, "The key is not valid.");
        const auto size = googleSize(request);
        if (!size) return refuse(response, 400, "The size must be WIDTHxHEIGHT and the scale 1 or 2.");
        MapRequest map;
        std::tie(map.width, map.height) = *size;
        // A center needs a zoom with it: an absent one reads as empty text and is refused. With a
        // path as well, this view holds and the path is drawn into it without fitting.
        if (request.has_param("center")) {
            map.centre = position(request.get_param_value("center"), Order::LatFirst);
            const std::optional<int> zoom = wholeNumber(request.get_param_value("zoom"), 0, 21);
            if (!map.centre || !zoom)
                return refuse(response, 400, "The center must be LAT,LNG and the zoom 0 to 21.");
            map.zoom = *zoom;
        }
        if (request.has_param("path")) {
            const auto line = pathLine(request.get_param_value("path"));
            if (!line) return refuse(response, 400, "The path's line cannot be read.");
            map.path = *line;
        }
        // Also catches a path that held only styles, which would leave nothing to fit the view to.
        if (!map.centre && map.path.empty()) return refuse(response, 400, "A center or a path is needed.");
        map.caption = "Google static map" +
                      (map.centre ? " at " + describe(*map.centre) + ", zoom " + std::to_string(map.zoom)
                                  : ", route overview") +
                      (map.path.empty() ? "" : ", " + std::to_string(map.path.size()) + " points");
        answerImage(response, drawMap(map));
    });
    server_.Get("/maps/api/streetview", [this](const httplib::Request& request, httplib::Response& response) {
        if (!keyAccepted(request, "key", options_.googleKey))
            return refuse(response, 403, "The key is not valid.");
        answerStreet(request, response, googleSize(request), Order::LatFirst, "Google street view");
    });
    server_.Get("/maps/api/elevation/json",
                [this](const httplib::Request& request, httplib::Response& response) {
                    // Errors on this route are reported in the JSON body's status member, and the
                    // HTTP status is not set to an error as the picture routes do.
                    if (!keyAccepted(request, "key", options_.googleKey)) {
                        return answerJson(response, {{"results", nlohmann::json::array()},
                                                     {"status", "REQUEST_DENIED"},
                                                     {"error_message", "The provided API key is invalid."}});
                    }
                    const auto path = positions(request.get_param_value("path"), Order::LatFirst);
                    const auto count = wholeNumber(request.get_param_value("samples"), 2, kMostSamples);
                    // Ensures what samples() relies on: two points and two samples at least.
                    if (!path || path->size() < 2 || !count) {
                        return answerJson(
                            response, {{"results", nlohmann::json::array()}, {"status", "INVALID_REQUEST"}});
                    }
                    nlohmann::json results = nlohmann::json::array();
                    for (const LatLng& sample : samples(*path, *count)) {
                        // The JSON library turns a braced list of pairs that start with a string
                        // into an object.
                        results.push_back({{"elevation", elevationAt(sample.lat, sample.lng)},
                                           {"location", {{"lat", sample.lat}, {"lng", sample.lng}}},
                                           {"resolution", 9.5}});
                    }
                    answerJson(response, {{"results", results}, {"status", "OK"}});
                });
    server_.Get("/panorama", [this](const httplib::Request& request, httplib::Response& response) {
        if (!keyAccepted(request, "ak", options_.baiduKey))
            return refuse(response, 403, "The access key is not valid.");
        answerStreet(request, response, baiduSize(request), Order::LngFirst, "Baidu panorama");
    });
    // The app asks for this one without a key, as the service allows.
    server_.Get("/staticimage", [](const httplib::Request& request, httplib::Response& response) {
        const auto size = baiduSize(request);
        const auto centre = position(request.get_param_value("center"), Order::LngFirst);
        const auto zoom = wholeNumber(request.get_param_value("zoom"), 3, 19);
        if (!size || !centre || !zoom)
            return refuse(response, 400, "The size, center or zoom cannot be read.");
        MapRequest map;
        std::tie(map.width, map.height) = *size;
        map.centre = centre;
        map.zoom = *zoom;
        // Optional, but one bad marker refuses the request. The order is kept, and the first
        // marker is drawn green, the others red.
        if (request.has_param("markers")) {
            const auto markers = positions(request.get_param_value("markers"), Order::LngFirst);
            if (!markers) return refuse(response, 400, "The markers cannot be read.");
            map.markers = *markers;
        }
        map.caption = "Baidu static image at " + describe(*centre) + ", zoom " + std::to_string(*zoom);
        answerImage(response, drawMap(map));
    });
}

// Gives the port in use, or nothing on failure or for an address that is not loopback. Port 0 lets
// the system choose a free one, so the caller must use the returned number.
std::optional<int> MapStub::bind(const std::string& address, int port) {
    if (!isLoopback(address)) return std::nullopt;
    if (port == 0) {
        const int bound = server_.bind_to_any_port(address);
        return bound > 0 ? std::optional<int>(bound) : std::nullopt;
    }
    return server_.bind_to_port(address, port) ? std::optional<int>(port) : std::nullopt;
}

// Blocks until the server stops, and needs a successful bind() first.
void MapStub::run() {
    server_.listen_after_bind();
}

// Makes run() return; as that blocks its own thread, the call has to come from another.
void MapStub::stop() {
    server_.stop();
}

}  // namespace pacelink::mapstub
