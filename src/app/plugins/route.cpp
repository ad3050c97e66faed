#include "app/plugins/route.h"

#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "app/config.h"
#include "app/plugins/tools.h"

namespace pacelink::plugins {

namespace {

using Json = nlohmann::ordered_json;

constexpr double kEarthRadiusKm = 6378;
constexpr double kMilesPerKm = 0.621371192;
constexpr int kElevationSamples = 100;
constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

double radians(double degrees) {
    return degrees / kDegreesPerRadian;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// What went wrong in a JSON text that parsed: the reason, at the start of the JSON.
struct ShapeError {
    std::string reason;
};

// The member names of a point: "lat" and "lng" when the point has them, else its two
// members in their order, latitude first, as the route's first point names them.
struct PointNames {
    std::string lat;
    std::string lng;
};

PointNames pointNamesOf(const Json& point) {
    if (!point.is_object() || point.size() != 2) throw ShapeError{"a point needs two members"};
    if (point.contains("lat") && point.contains("lng")) return {"lat", "lng"};
    auto member = point.begin();
    PointNames names;
    names.lat = member.key();
    names.lng = (++member).key();
    return names;
}

RoutePoint pointOf(const Json& point, const PointNames& names) {
    if (!point.is_object()) throw ShapeError{"a point is not an object"};
    const auto lat = point.find(names.lat);
    const auto lng = point.find(names.lng);
    if (lat == point.end() || lng == point.end() || !lat->is_number() || !lng->is_number()) {
        throw ShapeError{"a point lacks a numeric \"" + names.lat + "\" or \"" + names.lng + "\""};
    }
    return {lat->get<double>(), lng->get<double>()};
}

const Json& member(const Json& object, const char* name) {
    if (!object.is_object() || !object.contains(name)) throw ShapeError{std::string("no \"") + name + "\""};
    return object.at(name);
}

const Json& arrayMember(const Json& object, const char* name) {
    const Json& value = member(object, name);
    if (!value.is_array()) throw ShapeError{std::string("\"") + name + "\" is not a list"};
    return value;
}

double metresOf(const Json& distance) {
    if (distance.is_number()) return distance.get<double>();
    if (distance.is_string()) {
        const std::string& text = distance.get_ref<const std::string&>();
        std::size_t used = 0;
        try {
            const double metres = std::stod(text, &used);
            if (used == text.size() && std::isfinite(metres)) return metres;
        } catch (const std::exception&) {
            // Falls through to the failure below: the text is not a number.
        }
    }
    throw ShapeError{"\"distance\" is not a number"};
}

// The route length in the user's unit, two decimals, from metres: kilometres first, and for
// an imperial user those kilometres in miles, each step taken to two decimals.
double lengthIn(int units, double km) {
    return units == app::kImperial ? roundToDecimals(km * kMilesPerKm, 2) : km;
}

void fillSegments(Route& route, int units) {
    const double scale = units == app::kImperial ? kMilesPerKm : 1;
    for (std::size_t i = 1; i < route.points.size(); ++i) {
        route.segmentLengths.push_back(greatCircleKm(route.points[i - 1], route.points[i]) * scale);
    }
}

Route googleRoute(const Json& json, std::size_t chosen, int units) {
    const Json& routes = arrayMember(json, "routes");
    if (chosen >= routes.size()) {
        throw ShapeError{"route " + std::to_string(chosen) + " chosen among " +
                         std::to_string(routes.size())};
    }
    const Json& chosenRoute = routes[chosen];
    const Json& legs = arrayMember(chosenRoute, "legs");
    if (legs.empty()) throw ShapeError{"\"legs\" is empty"};
    const Json& leg = legs[0];
    const PointNames names = pointNamesOf(member(leg, "start_location"));

    Route route;
    route.start = pointOf(member(leg, "start_location"), names);
    route.end = pointOf(member(leg, "end_location"), names);
    route.routeLengthKm = roundToDecimals(metresOf(member(member(leg, "distance"), "value")) / 1000, 2);
    route.routeLength = lengthIn(units, route.routeLengthKm);
    for (const Json& point : arrayMember(chosenRoute, "overview_path"))
        route.points.push_back(pointOf(point, names));
    const Json& polyline = member(chosenRoute, "overview_polyline");
    if (!polyline.is_string()) throw ShapeError{"\"overview_polyline\" is not a text"};
    route.polyline = polyline.get<std::string>();
    fillSegments(route, units);
    return route;
}

Route baiduRoute(const Json& json, int units) {
    Route route;
    for (const Json& point : arrayMember(json, "points"))
        route.points.push_back(pointOf(point, {"lat", "lng"}));
    route.routeLengthKm = roundToDecimals(metresOf(member(json, "distance")) / 1000, 2);
    route.routeLength = lengthIn(units, route.routeLengthKm);
    if (!route.points.empty()) {
        route.start = route.points.front();
        route.end = route.points.back();
    }
    fillSegments(route, units);
    return route;
}

std::string latLng(const RoutePoint& point) {
    return numberToText(point.lat) + "," + numberToText(point.lng);
}
std::string lngLat(const RoutePoint& point) {
    return numberToText(point.lng) + "," + numberToText(point.lat);
}

std::string googleBase(const app::MapServices& services, const char* path) {
    return services.scheme + "://" + services.googleHost + path + "?";
}

std::string routeLine(const Route& route) {
    return "path=weight:3%7Ccolor:red%7Cenc:" + urlEncode(route.polyline);
}

}  // namespace

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
            hexDigit(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

DecodedRoute decodeRoute(std::string_view routeText, MapService service, int units) {
    DecodedRoute decoded;
    if (routeText.empty() || routeText[0] < '0' || routeText[0] > '9') {
        decoded.failure = RouteFailure{0, "the route text does not begin with a route number"};
        return decoded;
    }
    const auto chosen = static_cast<std::size_t>(routeText[0] - '0');
    constexpr std::size_t kJsonStart = 1;
    try {
        const Json json = Json::parse(routeText.substr(kJsonStart));
        decoded.route =
            service == MapService::Google ? googleRoute(json, chosen, units) : baiduRoute(json, units);
    } catch (const nlohmann::json::parse_error& e) {
        // The parser counts bytes from 1 within the JSON; the position is in the whole text.
        decoded.failure = RouteFailure{kJsonStart + (e.byte > 0 ? e.byte - 1 : 0), e.what()};
    } catch (const nlohmann::json::exception& e) {
        decoded.failure = RouteFailure{kJsonStart, e.what()};
    } catch (const ShapeError& e) {
        decoded.failure = RouteFailure{kJsonStart, e.reason};
    }
    if (decoded.failure) decoded.route = Route{};
    return decoded;
}

double greatCircleKm(const RoutePoint& from, const RoutePoint& to) {
    const double dLat = radians(to.lat - from.lat);
    const double dLng = radians(to.lng - from.lng);
    const double a = std::pow(std::sin(dLat / 2), 2) + std::cos(radians(from.lat)) *
                                                           std::cos(radians(to.lat)) *
                                                           std::pow(std::sin(dLng / 2), 2);
    return kEarthRadiusKm * 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

std::vector<int> slopesFrom(const std::vector<double>& elevations, double routeLengthKm) {
    const double spacingMetres = routeLengthKm * 1000 / kElevationSamples;
    std::vector<int> slopes;
    if (spacingMetres <= 0) return slopes;
    for (std::size_t k = 1; k < elevations.size(); ++k) {
        const double degrees =
            std::atan2(elevations[k] - elevations[k - 1], spacingMetres) * kDegreesPerRadian;
        slopes.push_back(static_cast<int>(std::floor(degrees)));
    }
    return slopes;
}

std::optional<std::vector<double>> elevationsFrom(std::string_view answer) {
    const Json json = Json::parse(answer, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("results") ||
        !json["results"].is_array()) {
        return std::nullopt;
    }
    std::vector<double> elevations;
    for (const Json& result : json["results"]) {
        if (!result.is_object() || !result.contains("elevation") || !result["elevation"].is_number()) {
            return std::nullopt;
        }
        elevations.push_back(result["elevation"].get<double>());
    }
    return elevations;
}

int slopeAt(const Route& route, double distance) {
    const double spacing = route.routeLength / kElevationSamples;
    if (spacing <= 0 || distance < 0) return 0;
    const double position = std::floor(distance / spacing);
    if (position >= static_cast<double>(route.slopes.size())) return 0;
    return route.slopes[static_cast<std::size_t>(position)];
}

RoadIndex getRoadIndex(const std::vector<double>& segmentLengths, double distance) {
    double total = 0;
    for (std::size_t k = 0; k < segmentLengths.size(); ++k) {
        total += segmentLengths[k];
        if (total >= distance) {
            // A segment of no length joins two equal points: any fraction is the same place.
            const double length = segmentLengths[k];
            return {k, length > 0 ? 1 - (total - distance) / length : 1};
        }
    }
    return {};
}

std::optional<RoutePose> poseAt(const Route& route, double distance) {
    if (route.points.empty()) return std::nullopt;
    const RoadIndex index = getRoadIndex(route.segmentLengths, distance);
    const std::size_t at = index.segment.value_or(route.points.size() - 1);
    const RoutePoint& current = route.points[at];
    const RoutePoint& next = at + 1 < route.points.size() ? route.points[at + 1] : current;
    RoutePose pose;
    pose.position = {current.lat + (next.lat - current.lat) * index.fraction,
                     current.lng + (next.lng - current.lng) * index.fraction};
    const double dLat = next.lat - pose.position.lat;
    const double dLng = next.lng - pose.position.lng;
    if (dLat != 0 || dLng != 0) {
        const int degrees = static_cast<int>(std::floor(std::atan2(dLng, dLat) * kDegreesPerRadian));
        pose.heading = ((degrees % 360) + 360) % 360;
    }
    return pose;
}

std::string directionFor(int heading, Directions directions) {
    if (directions == Directions::Two) return heading > 0 && heading < 180 ? "right" : "left";
    if (heading > 45 && heading < 135) return "right";
    if (heading > 135 && heading < 225) return "down";
    if (heading > 225 && heading < 315) return "left";
    return "up";
}

std::string elevationUrl(const app::MapServices& services, const Route& route) {
    const RoutePoint start = route.start.value_or(RoutePoint{});
    const RoutePoint end = route.end.value_or(RoutePoint{});
    return googleBase(services, "/maps/api/elevation/json") +
           "path=" + urlEncode(latLng(start) + "|" + latLng(end)) +
           "&samples=" + std::to_string(kElevationSamples) + "&sensor=false&key=" + services.googleKey;
}

std::string overviewUrl(const app::MapServices& services, const Route& route) {
    return googleBase(services, "/maps/api/staticmap") + "size=568x280&maptype=hybrid&scale=2&" +
           routeLine(route) + "&key=" + services.googleKey;
}

std::string imageUrl(const app::MapServices& services, MapService service, ImageLayer layer,
                     const Route& route, const RoutePose& pose, int zoomLevel) {
    const std::string heading = std::to_string(pose.heading);
    const std::string zoom = std::to_string(zoomLevel);
    if (service == MapService::Google) {
        if (layer == ImageLayer::Street) {
            return googleBase(services, "/maps/api/streetview") +
                   "size=600x400&scale=2&location=" + latLng(pose.position) + "&fov=90&heading=" + heading +
                   "&pitch=10&sensor=false&key=" + services.googleKey;
        }
        return googleBase(services, "/maps/api/staticmap") + "center=" + latLng(pose.position) +
               "&zoom=" + zoom + "&size=568x280&maptype=hybrid&scale=1&" + routeLine(route) +
               "&key=" + services.googleKey;
    }
    const std::string base = services.scheme + "://" + services.baiduHost;
    if (layer == ImageLayer::Street) {
        return base + "/panorama?width=600&height=400&location=" + lngLat(pose.position) +
               "&fov=90&heading=" + heading + "&pitch=10&ak=" + services.baiduKey;
    }
    const RoutePoint start = route.start.value_or(RoutePoint{});
    const RoutePoint end = route.end.value_or(RoutePoint{});
    return base + "/staticimage?center=" + lngLat(pose.position) + "&zoom=" + zoom +
           "&width=568&height=280&markers=" + lngLat(start) + "%7C" + lngLat(end);
}

}  // namespace pacelink::plugins
