#pragma once
// The pictures the map stub answers with, drawn so that a person looking at the app can
// tell what was asked for: a map around the requested centre at the requested zoom, with
// the route's line and markers where the request has them, and a street scene facing the
// requested heading. Positions are projected as the map services do (Web Mercator, 256
// pixels a tile), so a route drawn on the stub's map lies where the service would put it.
//
// Each function returns the encoded file (JPEG, or PNG for the picture of a place without
// imagery, which must stay small). Needs a QGuiApplication for the text; any one thread at
// a time.

#include <QByteArray>
#include <optional>
#include <string>
#include <vector>

namespace pacelink::mapstub {

struct LatLng {
    double lat = 0;
    double lng = 0;
};

struct MapRequest {
    int width = 0;  // in pixels, the scale already applied
    int height = 0;
    std::optional<LatLng> centre;  // none: the view fits the path and the markers
    int zoom = 16;
    std::vector<LatLng> path;
    std::vector<LatLng> markers;
    std::string caption;
};

struct StreetRequest {
    int width = 0;
    int height = 0;
    LatLng location;
    int heading = 0;
    std::string caption;
};

QByteArray drawMap(const MapRequest& request);
QByteArray drawStreet(const StreetRequest& request);
// The services' picture for a place without imagery: a flat grey of the requested size,
// a few hundred bytes, well under the 4000 bytes the app takes as "no imagery".
QByteArray drawNoImagery(int width, int height);

// The points of an encoded polyline, or nothing when the text is not one.
std::optional<std::vector<LatLng>> decodePolyline(const std::string& text);

}  // namespace pacelink::mapstub
