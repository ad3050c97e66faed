#pragma once
// A stand-in for the cloud account service, served over plain HTTP on loopback so that the
// app's own HTTP client can be pointed at it: "login.asp", "wexuser.asp" and "workout.asp"
// on the paths and with the query and form members that the app sends, answered from a
// data file (StubData.h). Each request is logged as one line with the user name and never
// the password. Any other path gets 404.
//
// bind() and run() on one thread; stop() from any, a signal handler included. The handlers
// run on the server's worker threads and only read the data, which never changes.

#include <httplib.h>

#include <functional>
#include <optional>
#include <string>

#include "StubData.h"

namespace pacelink::wexstub {

class WexStub {
public:
    using LogLine = std::function<void(const std::string& line)>;

    // `dateFrom` writes the dates of the workout lines' placeholders.
    WexStub(StubData data, DateFrom dateFrom, LogLine log);

    // Binds to `address`, which must be a loopback address, as the passwords the stub is
    // sent travel in clear; port 0 picks a free port. Gives the port, or nothing when the
    // address is not loopback or cannot be bound.
    std::optional<int> bind(const std::string& address, int port);
    // Serves until stop() is called.
    void run();
    void stop();

private:
    void route();

    StubData data_;
    DateFrom dateFrom_;
    LogLine log_;
    httplib::Server server_;
};

// The local date `days` days of seconds from now, in the service's form.
std::string localDateFromNow(int days);

}  // namespace pacelink::wexstub
