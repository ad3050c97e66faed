#pragma once
// A stand-in for the map services' web interfaces, served over plain HTTP on loopback so
// that the app can be pointed at it: the Google static map, street view and elevation,
// and the Baidu panorama and static image, on the paths and with the query members that
// the app sends. Pictures show what was asked for (see MapPictures.h); elevations follow
// a fixed landscape of gentle hills, so the same route always has the same slopes.
//
// Answers follow the services where the app can tell: a JSON answer carries its "status",
// an image request that is refused gets 403, one that cannot be read 400, and an unknown
// path 404. Keys are checked only when the stub is given the key to expect. Each request
// is logged as one line with the keys' values masked.
//
// bind() and run() on one thread; stop() from any. The handlers run on one worker thread.

#include <httplib.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace pacelink::mapstub {

enum class StreetImagery {
    Everywhere,  // every street-view request gets a street scene
    Nowhere,     // every one gets the small picture of a place without imagery
};

struct StubOptions {
    // Empty: any key, or none, is taken. Otherwise a request must carry exactly this one.
    std::string googleKey;
    std::string baiduKey;
    StreetImagery streetImagery = StreetImagery::Everywhere;
};

// How a service writes a position: Google the latitude first, Baidu the longitude.
enum class Order { LatFirst, LngFirst };

// Whether `address` is one of this machine's loopback addresses ("localhost", 127.x.x.x or
// ::1), the only ones the stub listens on.
bool isLoopback(const std::string& address);

// The height in metres of the stub's landscape at a position.
double elevationAt(double lat, double lng);

class MapStub {
public:
    using LogLine = std::function<void(const std::string& line)>;

    MapStub(StubOptions options, LogLine log);

    // Binds to `address`, which must be a loopback address; port 0 picks a free port.
    // Gives the port, or nothing when the address is not loopback or cannot be bound.
    std::optional<int> bind(const std::string& address, int port);
    // Serves until stop() is called.
    void run();
    void stop();

private:
    void route();
    bool keyAccepted(const httplib::Request& request, const char* member, const std::string& expected) const;
    // A street scene for a street-view or panorama request, or the reason there is none.
    void answerStreet(const httplib::Request& request, httplib::Response& response,
                      std::optional<std::pair<int, int>> size, Order order, const std::string& service) const;

    StubOptions options_;
    LogLine log_;
    httplib::Server server_;
};

}  // namespace pacelink::mapstub
