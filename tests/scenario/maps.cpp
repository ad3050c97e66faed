// The route screen end to end: a route planned on the page or handed over by the bridge,
// loaded with its lengths and slopes, saved, listed, loaded again and deleted; and the
// workout along it, with its pictures, its figure, its slope targets and its end.

#include <cctype>
#include <cstdio>

#include "workoutSupport.h"

using nlohmann::json;

namespace pacelink::testing {
namespace {

struct Point {
    double lat;
    double lng;
};

std::string number(double value) {
    return plugins::numberToText(value);
}

std::string pointJson(const Point& p) {
    return R"({"lat":)" + number(p.lat) + R"(,"lng":)" + number(p.lng) + "}";
}

struct RouteSpec {
    std::vector<Point> points;
    int metres;
};

// A Google answer of several routes, as the planning page sends it: the route number, then
// the routes with their first leg, their path and their line.
std::string googleText(int chosen, const std::vector<RouteSpec>& routes) {
    std::string text = std::to_string(chosen) + R"({"routes":[)";
    for (std::size_t k = 0; k < routes.size(); ++k) {
        const RouteSpec& r = routes[k];
        std::string path;
        for (std::size_t i = 0; i < r.points.size(); ++i) path += (i ? "," : "") + pointJson(r.points[i]);
        text += (k ? "," : "") + std::string(R"({"legs":[{"start_location":)") + pointJson(r.points.front()) +
                R"(,"end_location":)" + pointJson(r.points.back()) + R"(,"distance":{"value":)" +
                std::to_string(r.metres) + R"(}}],"overview_path":[)" + path +
                R"(],"overview_polyline":"line)" + std::to_string(k) + R"("})";
    }
    return text + "]}";
}

std::string baiduText(const std::vector<Point>& points, int metres) {
    std::string list;
    for (std::size_t i = 0; i < points.size(); ++i) list += (i ? "," : "") + pointJson(points[i]);
    return R"(0{"points":[)" + list + R"(],"distance":")" + std::to_string(metres) + R"("})";
}

// A Google route running north from the equator in segments of 0.01 degrees.
std::string northwards(int metres, int segments = 3) {
    std::vector<Point> points;
    for (int i = 0; i <= segments; ++i) points.push_back({0.01 * i, 10});
    return googleText(0, {{points, metres}});
}

// Every byte but letters and digits as "%XX", as the page encodes its answer.
std::string percentEncoded(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            out += escape;
        }
    }
    return out;
}

// What the `webpage` command tells of the shown planning page.
json shownPage(DriverSession& session) {
    for (const auto& event : session.run("webpage\n")) {
        if (event.contains("dump")) return event["dump"]["webpage"];
    }
    return nullptr;
}

std::vector<json> requests(const std::vector<json>& events) {
    return eventsWith(events, "request");
}

bool logged(const std::vector<json>& events, const std::string& prefix) {
    for (const auto& line : DriverSession::valuesOf(events, "log")) {
        if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

const std::string kFlat = R"({"results":[{"elevation":10},{"elevation":10}],"status":"OK"})";

// A treadmill whose incline reaches only 5.
const std::string kLowTreadmillStatus = statusFrame(0x04, 0x64, 0xA0, 0x08, 5, 0);

// The assembled resources, which hold the planning pages that the build puts together.
std::vector<std::string> withBuiltResources(std::vector<std::string> args) {
    args.push_back("--resources");
    args.push_back(std::string(PACELINK_BINARY_DIR) + "/resources");
    return args;
}

// A connected machine with the route screen opened from the menu and its notice answered.
struct RouteScreen {
    explicit RouteScreen(const std::string& status = kTreadmillStatus, std::vector<std::string> args = {})
        : session(withBuiltResources(args)) {
        connect(session, status);
        open();
    }

    // From the menu: the carousel turns to the entry first unless it rests on it.
    void open() {
        if (session.textOf("caption") != "Map") session.run("tap maps\nadvance 2000\n");
        session.run("tap maps\nadvance 1000\ntap \"Okay\"\nadvance 1200\n");
    }

    // The bridge hands over a planned route; the elevation request it makes is answered.
    std::vector<json> plan(const std::string& routeText, const std::string& elevation = "") {
        auto events = session.run("mapdata " + routeText + "\n");
        if (!elevation.empty()) {
            const auto answered = session.run("http 200 " + elevation + "\n");
            events.insert(events.end(), answered.begin(), answered.end());
        }
        return events;
    }

    // Starts the workout and waits until the clock runs and the touch gate is open.
    void start() { session.run("tap startBtn\nadvance 4500\n"); }

    // One data frame of the console with that distance in hundredths (or tenths).
    std::vector<json> distance(int digits, int flagA = kSafetyKeyIn) {
        DataFrame frame;
        frame.flagA = flagA;
        frame.main = 50;
        frame.distance = digits;
        return session.run("frame " + frame.hex() + "\nadvance 100\n");
    }

    json state(const std::string& field) { return session.dump("state " + field)[field]; }

    DriverSession session;
};

TEST(RouteScreen, TheRouteNumberChoosesAmongTheRoutesAndLengthsAreInTheUsersUnit) {
    struct Case {
        int units;
        std::string shownLength;
        double segment;
    };
    // 0.01 degrees of latitude on a 6378 km sphere is 1.113 km.
    const Case cases[] = {{app::kMetric, "5.23", 1.1131}, {app::kImperial, "3.25", 1.1131 * 0.621371192}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        RouteScreen screen;
        screen.session.app().state.setting.isMetric = c.units;
        const std::vector<RouteSpec> routes = {
            {{{1, 1}, {1, 2}}, 1000}, {{{0, 10}, {0.01, 10}, {0.02, 10}}, 5234}, {{{3, 3}, {3, 4}}, 3000}};
        const auto sent = requests(screen.plan(googleText(1, routes)));
        const json route = screen.state("route");
        EXPECT_EQ(route["start"], json::array({0, 10}));
        EXPECT_EQ(route["end"], json::array({0.02, 10}));
        ASSERT_EQ(route["points"].size(), 3u);
        EXPECT_TRUE(route["planned"]);
        EXPECT_NEAR(route["segmentLengths"][0].get<double>(), c.segment, 0.0001);
        EXPECT_EQ(screen.session.textOf("sumdistance"), c.shownLength);

        // The elevation between the route's ends first, then the overview with the route's line.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0]["request"]["url"],
                  "https://maps.googleapis.com/maps/api/elevation/json?path=0%2C10%7C0%2E02%2C10&samples=100"
                  "&sensor=false&key=***");
        EXPECT_EQ(sent[1]["request"]["url"],
                  "https://maps.googleapis.com/maps/api/staticmap?size=568x280&maptype=hybrid&scale=2"
                  "&path=weight:3%7Ccolor:red%7Cenc:line1&key=***");
        EXPECT_TRUE(sent[1]["request"]["file"].get<std::string>().ends_with("mapTemp.jpg"));
    }
}

TEST(RouteScreen, TheMapServicesAreReachedWhereTheSettingsSayWithTheKeyMasked) {
    RouteScreen screen(kTreadmillStatus, {"--map-scheme", "http", "--google-host", "127.0.0.1:8081",
                                          "--google-key", "GKEY123"});
    const auto sent = requests(screen.plan(northwards(3000)));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0]["request"]["url"].get<std::string>().rfind(
                  "http://127.0.0.1:8081/maps/api/elevation/json?", 0),
              0u);
    EXPECT_EQ(sent[0]["request"]["url"].get<std::string>().find("GKEY123"), std::string::npos);
}

TEST(RouteScreen, TheElevationGivesWholeDegreeSlopesOrNoneWhenItFails) {
    {
        RouteScreen screen;
        // A 10 km route: its hundred samples stand 100 m apart.
        screen.plan(northwards(10000),
                    R"({"results":[{"elevation":100},{"elevation":105},{"elevation":100}],"status":"OK"})");
        EXPECT_EQ(screen.state("route")["slopes"], json::array({2, -3}));
    }
    {
        RouteScreen screen;
        screen.plan(northwards(10000));
        const auto events = screen.session.run("http 500 denied\n");
        EXPECT_TRUE(logged(events, "Network error!"));
        EXPECT_EQ(screen.state("route")["slopes"], json::array());
    }
}

TEST(RouteScreen, APlanningPageIsFilledAndOnlyItsTwoAnswersAreActedOn) {
    RouteScreen screen;
    screen.session.run("tap showMap\n");
    const json page = shownPage(screen.session);
    const std::string query = page["query"];
    EXPECT_EQ(query.rfind("labelGpsValue=Current position&labelStartValue=Start&", 0), 0u);
    EXPECT_NE(query.find("&lat=40.703375&lon=-114.182466"), std::string::npos);
    EXPECT_TRUE(page["file"].get<std::string>().ends_with(".html"));

    // Other schemes are refused; web addresses load and the page stays.
    EXPECT_TRUE(
        logged(screen.session.run("web javascript:alert(1)\n"), "The planning page's address was refused"));
    EXPECT_TRUE(logged(screen.session.run("web road:ok\n"), "The planning page's address was refused"));
    EXPECT_TRUE(screen.session.run("web https://maps.example/tiles\n").empty());
    EXPECT_TRUE(shownPage(screen.session).is_object());

    const auto events = screen.session.run("web road://ok?" + percentEncoded(northwards(3000)) + "\n");
    EXPECT_FALSE(logged(events, "Decode failed"));
    EXPECT_EQ(screen.state("route")["points"].size(), 4u);
    // The page is closed: a further answer finds no web view.
    EXPECT_FALSE(screen.session.run("web exit://finish?\n").at(0).value("error", "").empty());
}

TEST(RouteScreen, APlanningPageThatCannotBeReadIsLoggedAndNothingOpens) {
    // The kept resources, without the assembled pages.
    DriverSession session({"--resources", std::string(PACELINK_SOURCE_DIR) + "/resources"});
    connect(session);
    session.run("tap maps\nadvance 2000\ntap maps\nadvance 1000\ntap \"Okay\"\nadvance 1200\n");
    EXPECT_TRUE(logged(session.run("tap showMap\n"), "File error: "));
    EXPECT_TRUE(shownPage(session).is_null());
}

TEST(RouteScreen, TheLocationFixCentresThePageAndItsAbsenceKeepsTheDefault) {
    struct Case {
        std::string fix;
        std::string centre;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"location 51.50735 -0.12776", "&lat=51.5074&lon=-0.1278", {}},
        {"location error", "&lat=40.703375&lon=-114.182466", {}},
        {"location error", "&lat=39.915&lon=116.404", {"--country", "CN"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fix);
        DriverSession session(withBuiltResources(c.args));
        connect(session);
        session.run(c.fix + "\ntap maps\nadvance 2000\ntap maps\nadvance 1000\ntap \"Okay\"\nadvance 1200\n");
        session.run(std::string("tap ") + (c.args.empty() ? "showMap" : "baiduMap") + "\n");
        const std::string query = shownPage(session)["query"];
        EXPECT_TRUE(query.ends_with(c.centre)) << query;
    }
}

TEST(RouteScreen, ARouteTextThatDoesNotDecodeLoadsNothingAndEndsAtTheFirstReading) {
    RouteScreen screen;
    const auto events = screen.plan("1{\"routes\":[");
    EXPECT_TRUE(logged(events, "Decode failed at 12: "));
    EXPECT_TRUE(requests(events).empty());
    EXPECT_EQ(screen.state("route")["routeLength"], 0);
    EXPECT_TRUE(screen.session.app().stage.findByName("startBtn"));
    screen.start();
    screen.distance(0);
    EXPECT_TRUE(screen.state("isEnd"));
}

TEST(RouteScreen, ThePlannedRouteIsSavedListedLoadedAndDeleted) {
    RouteScreen screen;
    const std::string text = northwards(3000);
    screen.plan(text);
    screen.session.run("input roadName Park loop\ntap favoritesRoadAdd\n");
    EXPECT_EQ(screen.session.textOf("ADD_ROAD_SUCCESS_ALERT_TITLE"), "Success");
    const json rows = screen.session.dump("db mapRoad")["mapRoad"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["jsonData"], text);
    EXPECT_EQ(rows[0]["name"], "Park loop");
    EXPECT_EQ(rows[0]["isbaidu"], "0");
    const std::string id = std::to_string(rows[0]["id"].get<int>());
    screen.session.run("tap \"Okay\"\nadvance 600\n");
    EXPECT_FALSE(screen.session.app().stage.findByName("favoritesRoadAdd"));

    // Back in the menu and in again: the route is listed by its name and loads unplanned.
    screen.session.run("tap back\nadvance 3000\n");
    screen.open();
    EXPECT_EQ(screen.session.textOf("ROAD_NAME_" + id), "Park loop");
    const auto loaded = screen.session.run("tap ROAD_" + id + "\n");
    EXPECT_EQ(screen.state("route")["points"].size(), 4u);
    EXPECT_FALSE(screen.state("route")["planned"]);
    EXPECT_FALSE(screen.session.app().stage.findByName("ROAD_" + id));
    EXPECT_FALSE(screen.session.app().stage.findByName("favoritesRoadAdd"));
    EXPECT_EQ(requests(loaded).size(), 2u);

    // Deleting asks first; only "Yes" deletes, and the screen is built again without it.
    screen.session.run("tap back\nadvance 3000\n");
    screen.open();
    screen.session.run("tap ROAD_DEL_" + id + "\nalert 1\n");
    EXPECT_EQ(screen.session.dump("db mapRoad")["mapRoad"].size(), 1u);
    const auto asked = screen.session.run("tap ROAD_DEL_" + id + "\n");
    const auto alerts = eventsWith(asked, "alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]["alert"]["title"], "Map");
    EXPECT_EQ(alerts[0]["alert"]["buttons"], json::array({"Cancel", "Yes"}));
    const auto rebuilt = screen.session.run("alert 2\nadvance 3000\n");
    EXPECT_EQ(screen.session.dump("db mapRoad")["mapRoad"].size(), 0u);
    EXPECT_EQ(DriverSession::valuesOf(rebuilt, "scene"), (std::vector<std::string>{"reload", "maps"}));
    EXPECT_FALSE(screen.session.app().stage.findByName("ROAD_" + id));
}

TEST(RouteScreen, TheRouteEndsAtItsLengthWithTheStopFrames) {
    RouteScreen screen;
    screen.plan(northwards(5234));
    screen.start();
    screen.distance(400);
    EXPECT_EQ(screen.session.textOf("endText"), "<none>");
    const auto events = screen.distance(523);
    EXPECT_EQ(screen.session.textOf("endText"), "E N D");
    EXPECT_EQ(screen.session.textOf("distance"), "5.23");
    EXPECT_TRUE(screen.state("isEnd"));
    const auto after = screen.session.run("advance 2500\n");
    int stops = 0;
    for (const auto& sent : DriverSession::valuesOf(after, "sent")) stops += sent == kStopFrame;
    EXPECT_EQ(stops, 4);
}

TEST(RouteScreen, AnImperialUserEndsAtTheRouteLengthInMiles) {
    RouteScreen screen;
    screen.session.app().state.setting.isMetric = app::kImperial;
    screen.plan(northwards(5234));
    EXPECT_EQ(screen.session.textOf("sumdistance"), "3.25");
    screen.start();
    // A metric console's 5.22 km are 3.24 miles, short of the end; 5.24 km are 3.26.
    screen.distance(522);
    EXPECT_FALSE(screen.state("isEnd"));
    screen.distance(524);
    EXPECT_TRUE(screen.state("isEnd"));
}

TEST(RouteScreen, ADistanceInTenthsMovesAlongTheRouteAtTheSamePace) {
    struct Case {
        int flagA;
        int digits;
    };
    const Case cases[] = {{kSafetyKeyIn, 150}, {kSafetyKeyIn | kTenths, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flagA);
        RouteScreen screen;
        screen.plan(northwards(5234));
        screen.start();
        screen.distance(c.digits, c.flagA);
        EXPECT_EQ(screen.state("distance"), 1.5);
        EXPECT_EQ(screen.state("oldDistanceText"), " 1.5");
        EXPECT_EQ(screen.session.textOf("distance"), " 1.50");
    }
}

TEST(RouteScreen, TheDistanceRefreshesThePictureAtMostOnceIn15Seconds) {
    RouteScreen screen;
    screen.plan(northwards(5234), kFlat);
    screen.session.run("http 200 @6000\n");
    EXPECT_TRUE(screen.state("lastUpdateMapImageTime").is_null());
    screen.start();
    int refreshes = 0;
    for (int second = 0; second < 31; ++second) {
        refreshes += static_cast<int>(requests(screen.distance(10 + second)).size());
        screen.session.run("advance 900\n");
    }
    // At 0, 15 and 30 s; a reading that does not change refreshes nothing.
    EXPECT_EQ(refreshes, 3);
    EXPECT_TRUE(requests(screen.distance(40)).empty());
    EXPECT_FALSE(screen.state("lastUpdateMapImageTime").is_null());
}

TEST(RouteScreen, TheFigureFacesTheWayAhead) {
    struct Case {
        std::string name;
        std::string status;
        Point to;
        std::string sequence;
    };
    const Case cases[] = {
        {"bike east", kBikeStatus, {0, 0.01}, "right"},
        {"bike south", kBikeStatus, {-0.01, 0}, "down"},
        {"bike north-east", kBikeStatus, {0.01, 0.01}, "up"},
        {"treadmill north", kTreadmillStatus, {0.01, 0}, "left"},
        {"treadmill east", kTreadmillStatus, {0, 0.01}, "right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A Baidu route refreshes its picture, and so the figure, as soon as it is loaded.
        RouteScreen screen(c.status, {"--country", "CN"});
        const auto events = screen.plan(baiduText({{0, 0}, c.to}, 1113));
        EXPECT_EQ(screen.state("mapAnimation"), c.sequence);
        const auto sent = requests(events);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["request"]["url"].get<std::string>().rfind(
                      "https://api.map.baidu.com/staticimage?center=0,0&zoom=16&width=568&height=280", 0),
                  0u);
    }
}

TEST(RouteScreen, TheSlopeSetsTheTargetWithinTheMachinesLimits) {
    struct Case {
        std::string name;
        std::string status;
        std::string elevation;
        std::string field;
        int target;
    };
    const Case cases[] = {
        // 12.5 m over 100 m is 7.1 degrees; the treadmill's incline stops at 5.
        {"treadmill", kLowTreadmillStatus, R"({"results":[{"elevation":0},{"elevation":12.5}]})",
         "cmdIncline", 5},
        // -2 m over 100 m is -1.1 degrees, taken down to -2; the bike's resistance starts at 1.
        {"bike", kBikeStatus, R"({"results":[{"elevation":0},{"elevation":-2}]})", "cmdResistance", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouteScreen screen(c.status);
        screen.plan(northwards(10000), c.elevation);
        screen.start();
        screen.distance(5);
        // The target display holds what the next control frame carries.
        EXPECT_EQ(screen.session.textOf(c.field), std::to_string(c.target));
    }
}

TEST(RouteScreen, StreetViewKeepsItsPictureWhenTheAnswerIsTheNoImageryPicture) {
    RouteScreen screen;
    screen.plan(northwards(5234), kFlat);
    screen.session.run("http 200 @6000\n");
    EXPECT_TRUE(screen.state("mapImage").is_string());
    screen.start();
    // The map of the start's refresh.
    screen.session.run("http 200 @6000\n");
    const json map = screen.state("mapImage");
    auto sent = requests(screen.session.run("tap onstreet\n"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0]["request"]["url"].get<std::string>().find("/maps/api/streetview?size=600x400"),
              std::string::npos);
    screen.session.run("http 200 @5000\n");
    const json street = screen.state("streetImage");
    ASSERT_TRUE(street.is_string());

    screen.session.run("tap onstreet\n");
    sent = requests(screen.session.run("tap onstreet\n"));
    ASSERT_EQ(sent.size(), 1u);
    screen.session.run("http 200 @3500\n");
    EXPECT_EQ(screen.state("streetImage"), street);
    EXPECT_EQ(screen.state("mapImage"), map);
}

TEST(RouteScreen, AfterTheScreenHasGoneALateAnswerIsDropped) {
    RouteScreen screen;
    screen.plan(northwards(5234));
    screen.session.run("tap back\nadvance 3000\n");
    EXPECT_EQ(screen.session.app().scenes.currentName(), "menu");
    screen.session.run("http 200 {\"results\":[]}\nhttp 200 @6000\n");
    EXPECT_TRUE(screen.state("mapImage").is_null());
}

}  // namespace
}  // namespace pacelink::testing
