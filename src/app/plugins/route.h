#pragma once
// Routes along a map service: the route text that a planning page sends, the route loaded
// from it (points, segment lengths, route length, elevation slopes), the position and the
// heading at a distance along it, and the addresses of the map services' pictures.
//
// Everything here is a pure function of its arguments: no state, no ports. A route text
// is outside input and is read as data only; a text that does not decode gives a failure
// with its position and reason, never an exception.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pacelink::app {
struct MapServices;
}

namespace pacelink::plugins {

// Every "%" followed by two hexadecimal digits becomes that byte; nothing else changes, so
// a "+" stays a "+" and a lone "%" stays as it is.
std::string percentDecode(std::string_view text);

struct RoutePoint {
    double lat = 0;
    double lng = 0;

    bool operator==(const RoutePoint&) const = default;
};

enum class MapService { Google, Baidu };

// A route as the route screen keeps it. Lengths are in the user's unit: kilometres, or
// miles for an imperial user.
struct Route {
    std::vector<RoutePoint> points;
    std::vector<double> segmentLengths;
    double routeLength = 0;    // as the service reported it, to two decimals
    double routeLengthKm = 0;  // the same in kilometres, which the elevation spacing uses
    std::optional<RoutePoint> start;
    std::optional<RoutePoint> end;
    std::string polyline;     // Google only
    std::vector<int> slopes;  // Google only, whole degrees, once the elevation has answered
    // The route came from planning in this screen, not from the saved list.
    bool planned = false;
};

struct RouteFailure {
    std::size_t position = 0;  // in the route text, counting from 0
    std::string reason;
};

struct DecodedRoute {
    Route route;  // empty when `failure` is set
    std::optional<RouteFailure> failure;
};

// Reads a route text: one digit choosing among the Google alternatives, then the service's
// JSON. The lengths come out in the unit of `units`, the settings' unit system (1 metric,
// 2 imperial).
DecodedRoute decodeRoute(std::string_view routeText, MapService service, int units);

// The great-circle distance in kilometres on a sphere of 6378 km.
double greatCircleKm(const RoutePoint& from, const RoutePoint& to);

// The slopes between neighbouring elevation samples spaced evenly over `routeLengthKm`:
// whole degrees, taken down. A route of no length has no slopes, since nothing can be
// climbed on it.
std::vector<int> slopesFrom(const std::vector<double>& elevations, double routeLengthKm);

// The elevations of the elevation service's answer, or nothing when it is not one.
std::optional<std::vector<double>> elevationsFrom(std::string_view answer);

// The slope that a distance in the user's unit lies on: one slope per hundredth of the
// route; 0 where there is none (no elevation, or beyond the last slope).
int slopeAt(const Route& route, double distance);

// Where a distance lies on the route: the segment that first reaches it and how far along
// that segment it is, from 0 to 1. No segment when the distance lies beyond the route or
// the route has fewer than two points.
struct RoadIndex {
    std::optional<std::size_t> segment;
    double fraction = 0;

    bool operator==(const RoadIndex&) const = default;
};
RoadIndex getRoadIndex(const std::vector<double>& segmentLengths, double distance);

// The position and heading for a distance. Beyond the route, the last point, heading 0.
struct RoutePose {
    RoutePoint position;
    int heading = 0;  // whole degrees from 0 to 359; 0 is north, 90 east
};
std::optional<RoutePose> poseAt(const Route& route, double distance);

// The figure's direction of travel for a heading, on a machine whose animation has two or
// four directions.
enum class Directions { Two, Four };
std::string directionFor(int heading, Directions directions);

// The service addresses. Numbers are written in their shortest form.
std::string elevationUrl(const app::MapServices& services, const Route& route);
std::string overviewUrl(const app::MapServices& services, const Route& route);
enum class ImageLayer { Map, Street };
std::string imageUrl(const app::MapServices& services, MapService service, ImageLayer layer,
                     const Route& route, const RoutePose& pose, int zoomLevel);

}  // namespace pacelink::plugins
