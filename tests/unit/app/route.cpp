#include "app/plugins/route.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/config.h"

namespace pacelink::plugins {
namespace {

// A Google answer with `count` routes; route k starts at latitude k, runs 0.01 degrees
// north in one segment and reports `metres` as its length.
std::string googleJson(int count, int metres) {
    std::string routes;
    for (int k = 0; k < count; ++k) {
        const std::string lat = std::to_string(k);
        const std::string north = std::to_string(k) + ".01";
        if (k > 0) routes += ",";
        routes += R"({"legs":[{"start_location":{"lat":)" + lat + R"(,"lng":10},"end_location":{"lat":)" +
                  north + R"(,"lng":10},"distance":{"value":)" + std::to_string(metres) +
                  R"(,"text":"x"}}],"overview_path":[{"lat":)" + lat + R"(,"lng":10},{"lat":)" + north +
                  R"(,"lng":10}],"overview_polyline":"poly)" + std::to_string(k) + R"("})";
    }
    return R"({"routes":[)" + routes + "]}";
}

TEST(Route, PercentDecodingTurnsOnlyEscapesIntoBytes) {
    struct Case {
        std::string text;
        std::string decoded;
    };
    const Case cases[] = {
        {"1%7B%22a%22%3A1%7D", "1{\"a\":1}"},
        {"a+b", "a+b"},      // a plus is not a blank here
        {"100%", "100%"},    // a lone percent at the end
        {"%zz%4", "%zz%4"},  // not two hex digits
        {"%e4%B8%AD", "\xe4\xb8\xad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(percentDecode(c.text), c.decoded);
    }
}

TEST(Route, GoogleRouteNumberChoosesAmongTheAlternatives) {
    const DecodedRoute decoded = decodeRoute("1" + googleJson(3, 5234), MapService::Google, app::kMetric);
    ASSERT_FALSE(decoded.failure);
    const Route& route = decoded.route;
    ASSERT_EQ(route.points.size(), 2u);
    EXPECT_EQ(route.points[0], (RoutePoint{1, 10}));
    EXPECT_EQ(route.start, (RoutePoint{1, 10}));
    EXPECT_EQ(route.end, (RoutePoint{1.01, 10}));
    EXPECT_EQ(route.polyline, "poly1");
    EXPECT_DOUBLE_EQ(route.routeLength, 5.23);
}

TEST(Route, LengthsAreInTheUsersUnit) {
    struct Case {
        int units;
        double routeLength;
        double segment;
    };
    // 0.01 degrees along a meridian on a 6378 km sphere.
    const double segmentKm = 6378 * 0.01 * M_PI / 180;
    const Case cases[] = {{app::kMetric, 5.23, segmentKm}, {app::kImperial, 3.25, segmentKm * 0.621371192}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        const DecodedRoute decoded = decodeRoute("0" + googleJson(1, 5234), MapService::Google, c.units);
        ASSERT_FALSE(decoded.failure);
        EXPECT_DOUBLE_EQ(decoded.route.routeLength, c.routeLength);
        EXPECT_DOUBLE_EQ(decoded.route.routeLengthKm, 5.23);
        ASSERT_EQ(decoded.route.segmentLengths.size(), 1u);
        EXPECT_NEAR(decoded.route.segmentLengths[0], c.segment, 1e-9);
    }
    EXPECT_NEAR(greatCircleKm({0, 0}, {0.01, 0}), 1.113, 0.0005);
}

TEST(Route, GooglePointsTakeTheirMemberNamesFromTheFirstLeg) {
    const std::string json =
        R"(0{"routes":[{"legs":[{"start_location":{"k":1,"B":2},"end_location":{"k":3,"B":4},)"
        R"("distance":{"value":1000}}],"overview_path":[{"k":1,"B":2},{"k":3,"B":4}],"overview_polyline":"p"}]})";
    const DecodedRoute decoded = decodeRoute(json, MapService::Google, app::kMetric);
    ASSERT_FALSE(decoded.failure);
    EXPECT_EQ(decoded.route.points[1], (RoutePoint{3, 4}));
}

TEST(Route, BaiduRouteTakesItsEndsFromThePoints) {
    const std::string json = R"(0{"points":[{"lng":116.4,"lat":39.9},{"lng":116.41,"lat":39.9},)"
                             R"({"lng":116.41,"lat":39.91}],"distance":"2345"})";
    const DecodedRoute decoded = decodeRoute(json, MapService::Baidu, app::kMetric);
    ASSERT_FALSE(decoded.failure);
    EXPECT_EQ(decoded.route.start, (RoutePoint{39.9, 116.4}));
    EXPECT_EQ(decoded.route.end, (RoutePoint{39.91, 116.41}));
    EXPECT_EQ(decoded.route.segmentLengths.size(), 2u);
    EXPECT_DOUBLE_EQ(decoded.route.routeLength, 2.35);
}

TEST(Route, TextsThatDoNotDecodeLoadNothingAndSayWhere) {
    struct Case {
        std::string name;
        std::string text;
        MapService service;
        std::size_t position;
    };
    const Case cases[] = {
        {"empty", "", MapService::Google, 0},
        {"no route number", "{\"routes\":[]}", MapService::Google, 0},
        {"broken JSON", "0{\"routes\":[", MapService::Google, 12},
        {"route number beyond the list", "3" + googleJson(3, 1000), MapService::Google, 1},
        {"point without a latitude", R"(0{"points":[{"lng":1}],"distance":5})", MapService::Baidu, 1},
        {"distance that is not a number", R"(0{"points":[],"distance":"far"})", MapService::Baidu, 1},
        {"not an object", "0[1,2]", MapService::Baidu, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedRoute decoded = decodeRoute(c.text, c.service, app::kMetric);
        ASSERT_TRUE(decoded.failure);
        EXPECT_EQ(decoded.failure->position, c.position);
        EXPECT_FALSE(decoded.failure->reason.empty());
        EXPECT_TRUE(decoded.route.points.empty());
        EXPECT_EQ(decoded.route.routeLength, 0);
    }
}

TEST(Route, SlopesAreWholeDegreesTakenDown) {
    // A 10 km route spaces its hundred samples 100 m apart.
    EXPECT_EQ(slopesFrom({100, 105, 100, 100}, 10), (std::vector<int>{2, -3, 0}));
    EXPECT_TRUE(slopesFrom({100, 105}, 0).empty());

    Route route;
    route.routeLength = 10;
    route.slopes = {2, -3};
    struct Case {
        double distance;
        int slope;
    };
    const Case cases[] = {{0, 2}, {0.09, 2}, {0.1, -3}, {0.19, -3}, {0.2, 0}, {50, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        EXPECT_EQ(slopeAt(route, c.distance), c.slope);
    }
}

TEST(Route, ElevationAnswerIsReadOrRefused) {
    EXPECT_EQ(elevationsFrom(R"({"results":[{"elevation":1.5},{"elevation":-2}],"status":"OK"})"),
              (std::vector<double>{1.5, -2}));
    EXPECT_FALSE(elevationsFrom("not json"));
    EXPECT_FALSE(elevationsFrom(R"({"results":[{"elevation":"high"}]})"));
    EXPECT_FALSE(elevationsFrom(R"({"status":"REQUEST_DENIED"})"));
}

TEST(Route, RoadIndexFindsTheFirstSegmentThatReachesTheDistance) {
    const std::vector<double> lengths = {1, 2, 0, 1};
    struct Case {
        double distance;
        RoadIndex index;
    };
    const Case cases[] = {
        {0, {0, 0}}, {0.5, {0, 0.5}}, {1, {0, 1}}, {2, {1, 0.5}}, {3, {1, 1}}, {3.5, {3, 0.5}}, {4.5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        EXPECT_EQ(getRoadIndex(lengths, c.distance), c.index);
    }
    EXPECT_EQ(getRoadIndex({}, 0), RoadIndex{});
}

TEST(Route, PoseLiesBetweenPointsAndFacesTheNextOne) {
    Route route;
    route.points = {{0, 0}, {0, 1}, {-1, 1}};
    route.segmentLengths = {1, 1};
    struct Case {
        double distance;
        RoutePoint position;
        int heading;
    };
    const Case cases[] = {
        {0.5, {0, 0.5}, 90},  // eastwards
        {1.5, {-0.5, 1}, 180},
        {9, {-1, 1}, 0},  // beyond the route: the last point, facing nowhere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const auto pose = poseAt(route, c.distance);
        ASSERT_TRUE(pose);
        EXPECT_EQ(pose->position, c.position);
        EXPECT_EQ(pose->heading, c.heading);
    }
    Route west;
    west.points = {{0, 0}, {1, -1}};
    west.segmentLengths = {1};
    EXPECT_EQ(poseAt(west, 0)->heading, 315);
    EXPECT_FALSE(poseAt(Route{}, 0));
}

TEST(Route, DirectionsTurnAtTheirBoundaries) {
    struct Case {
        int heading;
        std::string two;
        std::string four;
    };
    const Case cases[] = {
        {0, "left", "up"},    {45, "right", "up"},   {46, "right", "right"}, {90, "right", "right"},
        {135, "right", "up"}, {180, "left", "down"}, {225, "left", "up"},    {270, "left", "left"},
        {315, "left", "up"},  {359, "left", "up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        EXPECT_EQ(directionFor(c.heading, Directions::Two), c.two);
        EXPECT_EQ(directionFor(c.heading, Directions::Four), c.four);
    }
}

TEST(Route, ImageAddressesFollowEachServicesOrder) {
    app::MapServices services;
    services.googleKey = "GKEY";
    services.baiduKey = "BKEY";
    Route route;
    route.polyline = "a|b";
    route.start = RoutePoint{39.9, 116.4};
    route.end = RoutePoint{39.91, 116.41};
    const RoutePose pose{{39.905, 116.5}, 90};
    struct Case {
        MapService service;
        ImageLayer layer;
        std::string url;
    };
    const Case cases[] = {
        {MapService::Google, ImageLayer::Street,
         "https://maps.googleapis.com/maps/api/streetview?size=600x400&scale=2&location=39.905,116.5&fov=90"
         "&heading=90&pitch=10&sensor=false&key=GKEY"},
        {MapService::Google, ImageLayer::Map,
         "https://maps.googleapis.com/maps/api/staticmap?center=39.905,116.5&zoom=16&size=568x280"
         "&maptype=hybrid&scale=1&path=weight:3%7Ccolor:red%7Cenc:a%7Cb&key=GKEY"},
        {MapService::Baidu, ImageLayer::Street,
         "https://api.map.baidu.com/panorama?width=600&height=400&location=116.5,39.905&fov=90&heading=90"
         "&pitch=10&ak=BKEY"},
        {MapService::Baidu, ImageLayer::Map,
         "https://api.map.baidu.com/staticimage?center=116.5,39.905&zoom=16&width=568&height=280"
         "&markers=116.4,39.9%7C116.41,39.91"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(imageUrl(services, c.service, c.layer, route, pose, 16), c.url);
    }
    EXPECT_EQ(elevationUrl(services, route),
              "https://maps.googleapis.com/maps/api/elevation/json?path=39%2E9%2C116%2E4%7C39%2E91%2C116%2E41"
              "&samples=100&sensor=false&key=GKEY");
    EXPECT_EQ(overviewUrl(services, route),
              "https://maps.googleapis.com/maps/api/staticmap?size=568x280&maptype=hybrid&scale=2"
              "&path=weight:3%7Ccolor:red%7Cenc:a%7Cb&key=GKEY");
}

}  // namespace
}  // namespace pacelink::plugins
