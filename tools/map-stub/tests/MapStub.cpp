// The map stub served on loopback and asked as the app asks: each service's path with the
// app's query members, the keys, the small no-imagery answer, the elevations, and what a
// request that cannot be read gets.

#include "MapStub.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>
#include <numbers>
#include <thread>

#include "MapPictures.h"

namespace pacelink::mapstub {
namespace {

// A route's line as the app sends it: "%7C" for each "|", the polyline URL-encoded.
const std::string kPath = "weight:3%7Ccolor:red%7Cenc:_p~iF~ps%7CU_ulLnnqC_mqNvxq%60%40";

// Serves a real MapStub over a socket for the length of one test. The constructor binds before it
// starts the thread, so the port is known and the socket is open by the time a test sends its
// first request. The destructor ends the serving thread before any member goes away.
class ServedStub {
public:
    // The log callback captures `this` and is called from the stub's own thread while the test
    // thread may be reading, so both sides take the mutex.
    explicit ServedStub(StubOptions options = {})
        : stub_(std::move(options), [this](const std::string& line) {
              std::lock_guard lock(mutex_);
              log_ += line + "\n";
          }) {
        // Port 0 lets the system choose, so test programs running side by side don't collide. A
        // failed bind leaves 0, which no bound socket reports, so a test can assert on it.
        port_ = stub_.bind("127.0.0.1", 0).value_or(0);
        thread_ = std::thread([this] { stub_.run(); });
    }
    ~ServedStub() {
        // The stop has to come before the join: run() returns only once it is told to, so joining
        // first would wait forever. Leaving out the join would end the program, since a joinable
        // std::thread must not be destroyed.
        stub_.stop();
        thread_.join();
    }

    // Gives an empty Result when no answer arrived at all, so callers assert on it before they
    // look at the status or body.
    httplib::Result get(const std::string& target) {
        httplib::Client client("127.0.0.1", port_);
        return client.Get(target.c_str());
    }
    std::string log() {
        std::lock_guard lock(mutex_);
        return log_;
    }
    int port() const { return port_; }

private:
    // The mutex and the log are declared ahead of the stub because its callback uses them: members
    // are built in this order and destroyed in reverse, so both outlive the stub.
    std::mutex mutex_;
    std::string log_;
    MapStub stub_;
    int port_ = 0;
    std::thread thread_;
};

TEST(MapStub, AnswersEachServiceWithAPictureOfWhatWasAsked) {
    struct Case {
        std::string target;
        int width;
        int height;
    };
    // The expected size is the asked size times the scale: 568x280 at scale 2 must come back as
    // 1136x560. The second map has neither center nor zoom, so its view has to come from the path.
    // The Baidu targets put the longitude first, as in 116.404,39.915.
    const std::vector<Case> cases{
        {"/maps/api/staticmap?center=40.7034,-114.1825&zoom=16&size=568x280&maptype=hybrid&scale=1&path=" +
             kPath + "&key=G",
         568, 280},
        {"/maps/api/staticmap?size=568x280&maptype=hybrid&scale=2&path=" + kPath + "&key=G", 1136, 560},
        {"/maps/api/"
         "streetview?size=600x400&scale=2&location=40.7034,-114.1825&fov=90&heading=90&pitch=10&sensor=false"
         "&key=G",
         1200, 800},
        {"/panorama?width=600&height=400&location=116.404,39.915&fov=90&heading=180&pitch=10&ak=B", 600, 400},
        {"/staticimage?center=116.404,39.915&zoom=16&width=568&height=280&markers=116.404,39.915%7C116.414,"
         "39.925",
         568, 280},
    };
    ServedStub served;
    ASSERT_NE(served.port(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const httplib::Result result = served.get(c.target);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200) << result->body;
        EXPECT_EQ(result->get_header_value("Content-Type"), "image/jpeg");
        EXPECT_GT(result->body.size(), 4000u) << "the app ignores street pictures this small";
        const QImage image = QImage::fromData(QByteArray::fromStdString(result->body));
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
    }
}

TEST(MapStub, RefusesRequestsItCannotRead) {
    struct Case {
        const char* target;
        int status;
    };
    // Each target but the last has one thing wrong: no center or path, a size or scale out of
    // range, a center that is no number, a broken polyline, no location, a latitude beyond 90, a
    // negative heading, no height. No key is configured here, so a missing key can't be what
    // causes the refusal.
    const std::vector<Case> cases{
        {"/maps/api/staticmap?size=568x280&key=G", 400},
        {"/maps/api/staticmap?center=40.7,-114.1&zoom=16&size=99999x280", 400},
        {"/maps/api/staticmap?center=40.7,-114.1&zoom=16&size=568x280&scale=9", 400},
        {"/maps/api/staticmap?center=north&zoom=16&size=568x280", 400},
        {"/maps/api/staticmap?size=568x280&path=enc:%01%02", 400},
        {"/maps/api/streetview?size=600x400&heading=90", 400},
        {"/maps/api/streetview?size=600x400&location=95,10", 400},
        {"/panorama?width=600&height=400&location=116.4,39.9&heading=-5", 400},
        {"/staticimage?center=116.4,39.9&zoom=16&width=568", 400},
        {"/maps/api/geocode/json?address=x", 404},
    };
    ServedStub served;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const httplib::Result result = served.get(c.target);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
    }
}

TEST(MapStub, ChecksTheKeysItIsGivenAndMasksThemInItsLog) {
    StubOptions options;
    options.googleKey = "GoogleSecret";
    options.baiduKey = "BaiduSecret";
    ServedStub served(options);
    struct Case {
        const char* target;
        int status;
    };
    // Covers a missing, a wrong and a right key. The last target carries no key and still gets 200
    // although a Baidu key is set: only the panorama is held to it.
    const std::vector<Case> cases{
        {"/maps/api/staticmap?center=40.7,-114.1&zoom=16&size=56x28", 403},
        {"/maps/api/staticmap?center=40.7,-114.1&zoom=16&size=56x28&key=Wrong", 403},
        {"/maps/api/staticmap?center=40.7,-114.1&zoom=16&size=56x28&key=GoogleSecret", 200},
        {"/maps/api/streetview?size=60x40&location=40.7,-114.1&key=Wrong", 403},
        {"/panorama?width=60&height=40&location=116.4,39.9&ak=Wrong", 403},
        {"/panorama?width=60&height=40&location=116.4,39.9&ak=BaiduSecret", 200},
        {"/staticimage?center=116.4,39.9&zoom=16&width=56&height=28", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const httplib::Result result = served.get(c.target);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
    }
    // Path and samples are valid, so only the missing key can cause the denial. It is read from
    // the JSON "status", not from the HTTP status as with the images.
    const httplib::Result elevation =
        served.get("/maps/api/elevation/json?path=40.7,-114.1%7C40.8,-114.1&samples=5");
    ASSERT_TRUE(elevation);
    EXPECT_EQ(nlohmann::json::parse(elevation->body)["status"], "REQUEST_DENIED");
    const std::string log = served.log();
    EXPECT_NE(log.find("key=***"), std::string::npos) << log;
    EXPECT_NE(log.find("ak=***"), std::string::npos) << log;
    // Both configured keys end in "Secret", so this one search would find either of them unmasked.
    EXPECT_EQ(log.find("Secret"), std::string::npos) << log;
}

TEST(MapStub, PlacesWithoutImageryGetTheSmallPicture) {
    StubOptions options;
    options.streetImagery = StreetImagery::Nowhere;
    ServedStub served(options);
    for (const char* target :
         {"/maps/api/streetview?size=600x400&scale=2&location=40.7,-114.1&heading=90&key=G",
          "/panorama?width=600&height=400&location=116.4,39.9&heading=90&ak=B"}) {
        SCOPED_TRACE(target);
        const httplib::Result result = served.get(target);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        // The same 4000 bytes that real scenes must exceed in the first test. The answer is still
        // a 200 with a readable picture, so its size is what tells the two apart.
        EXPECT_LE(result->body.size(), 4000u);
        EXPECT_FALSE(QImage::fromData(QByteArray::fromStdString(result->body)).isNull());
    }
}

TEST(MapStub, GivesElevationsEvenlySampledFromStartToEnd) {
    ServedStub served;
    const httplib::Result result = served.get(
        "/maps/api/elevation/json?path=40.7,-114.18%7C40.71,-114.18&samples=100&sensor=false&key=G");
    ASSERT_TRUE(result);
    const nlohmann::json answer = nlohmann::json::parse(result->body);
    EXPECT_EQ(answer["status"], "OK");
    const nlohmann::json& results = answer["results"];
    // 100 samples include both ends, which makes 99 gaps; the two checks below pin the ends to the
    // path's own points.
    ASSERT_EQ(results.size(), 100u);
    EXPECT_DOUBLE_EQ(results.front()["location"]["lat"].get<double>(), 40.7);
    EXPECT_DOUBLE_EQ(results.back()["location"]["lat"].get<double>(), 40.71);
    // The height is recomputed from the latitude in the answer, so it must belong to the position
    // it is listed with. The longitude can be fixed because both ends of the path share it.
    EXPECT_DOUBLE_EQ(results[50]["elevation"].get<double>(),
                     elevationAt(results[50]["location"]["lat"].get<double>(), -114.18));
    // About 11 m between samples; the hills keep every slope within a treadmill's range.
    for (std::size_t k = 1; k < results.size(); ++k) {
        // With a run of 11.13 m, the 10 degree limit allows a rise or fall of about 1.96 m between
        // neighbours.
        const double rise = results[k]["elevation"].get<double>() - results[k - 1]["elevation"].get<double>();
        EXPECT_LT(std::abs(std::atan(rise / 11.13) * 180 / std::numbers::pi), 10) << k;
    }
    // A path of one point, a single sample and positions that are not numbers: none of them can be
    // spread from a start to an end.
    for (const char* target : {"/maps/api/elevation/json?path=40.7,-114.18&samples=100",
                               "/maps/api/elevation/json?path=40.7,-114.18%7C40.71,-114.18&samples=1",
                               "/maps/api/elevation/json?path=here%7Cthere&samples=10"}) {
        SCOPED_TRACE(target);
        const httplib::Result bad = served.get(target);
        ASSERT_TRUE(bad);
        EXPECT_EQ(nlohmann::json::parse(bad->body)["status"], "INVALID_REQUEST");
    }
}

TEST(MapStub, ListensOnLoopbackOnly) {
    // The IPv4 and IPv6 wildcards, a network address and a host name. bind() alone must turn them
    // down, so no serving thread is needed.
    for (const char* address : {"0.0.0.0", "192.168.1.20", "::", "example.com"}) {
        MapStub stub({}, [](const std::string&) {});
        EXPECT_FALSE(stub.bind(address, 0)) << address;
    }
}

TEST(MapPictures, DecodesThePublishedPolylineAndRefusesBrokenOnes) {
    const auto points = decodePolyline("_p~iF~ps|U_ulLnnqC_mqNvxq`@");
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), 3u);
    // Each point is stored as a difference from the one before, so the last is right only if all
    // were added up: 38.5 + 2.2 + 2.552 = 43.252.
    EXPECT_DOUBLE_EQ((*points)[2].lat, 43.252);
    EXPECT_DOUBLE_EQ((*points)[2].lng, -126.453);
    // The final "_" announces a further character that never comes, and the control characters
    // below lie under the encoding's lowest one, "?".
    EXPECT_FALSE(decodePolyline("_p~iF~ps|U_"));
    EXPECT_FALSE(decodePolyline("\x01\x02"));
}

}  // namespace
}  // namespace pacelink::mapstub

int main(int argc, char** argv) {
    // The platform must be set before the application object exists, and a value already in the
    // environment wins. GoogleTest takes its own flags out of argv before Qt reads the rest. The
    // application object then lives through all the tests, which draw and decode pictures.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
