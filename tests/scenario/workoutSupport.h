#pragma once
// What the workout scenarios share: console frames built with their checksums, the way
// into a quick start on a connected machine, and a console loop that answers every
// control frame the app sends with a data frame 100 ms later, as a real console does.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/plugins/bluetooth.h"
#include "app/plugins/tools.h"
#include "support/DriverSession.h"

namespace pacelink::testing {

inline std::string withChecksum(const std::string& body) {
    return body + plugins::Bluetooth::getSumLowByte(body);
}

// The status frame: units (0x04 metric), machine code, upper and lower limit, inclines.
inline std::string statusFrame(int units, int kind, int upper, int lower, int maxIncline, int minIncline) {
    char body[32];
    std::snprintf(body, sizeof body, "40%02X%02X%02X%02X%02X%02X00", units, kind, upper, lower, maxIncline,
                  minIncline);
    return withChecksum(body);
}

inline const std::string kTreadmillStatus =
    "400464A0080F00005F";  // metric, 0.8 to 16.0 km/h, incline 0 to 15
inline const std::string kBikeStatus = statusFrame(0x04, 0x78, 16, 1, 0, 0);
inline const std::string kManualBikeStatus = statusFrame(0x04, 0x96, 16, 1, 0, 0);
inline const std::string kStepperStatus = statusFrame(0x04, 0xA0, 16, 1, 0, 0);

// Flag byte A.
constexpr int kTenths = 0x80;
constexpr int kSafetyKeyIn = 0x40;
constexpr int kNoWatts = 0x20;
// Flag byte B: the console's mode key and its run state.
constexpr int kModeKey = 0x80;
constexpr int kRunning = 0x01;
constexpr int kPaused = 0x02;

// Two decimal digits in one byte, as the console writes its decimal fields.
constexpr int decimalByte(int value) {
    return value / 10 * 16 + value % 10;
}

struct DataFrame {
    int flagA = kSafetyKeyIn;
    int main = 0;  // speed in tenths, count or RPM
    int distance = 0;
    int cal = 0;
    int heart = 0;
    int flagB = kRunning;
    int last = 0;  // incline or resistance

    // A machine other than the treadmill sends its watts in the last two bytes.
    DataFrame& watts(int value) {
        flagB = decimalByte(value / 100);
        last = decimalByte(value % 100);
        return *this;
    }

    std::string hex() const {
        char body[32];
        std::snprintf(body, sizeof body, "20%02X%04d%04d%04d%02X%02X%02X", flagA, main, distance, cal, heart,
                      flagB, last);
        return withChecksum(body);
    }
};

inline bool isControlFrame(const std::string& hex) {
    return hex.size() == 10 && hex.rfind("20", 0) == 0;
}

inline const std::string kStopFrame = withChecksum("20000000");

inline std::vector<nlohmann::json> eventsWith(const std::vector<nlohmann::json>& events,
                                              const std::string& key) {
    std::vector<nlohmann::json> found;
    for (const auto& event : events) {
        if (event.contains(key)) found.push_back(event);
    }
    return found;
}

// Through the loading screen and the menu, connected to the console of that status frame.
inline void connect(DriverSession& session, const std::string& status = kTreadmillStatus) {
    session.run("advance 3400\nconnect\nadvance 3000\nframe " + status + "\n");
}

// From the menu to the picker, shown and settled: the carousel is turned until the
// Programs entry is centred, and that entry then opens.
inline std::vector<nlohmann::json> openPicker(DriverSession& session) {
    session.run("advance 1600\n");
    for (int turns = 0; turns < 6 && session.textOf("caption") != "Programs"; ++turns)
        session.run("tap program\nadvance 2000\n");
    return session.run("tap program\nadvance 1500\n");
}

// Opens the quick start from the menu, which rests on it, and waits until it is shown.
inline std::vector<nlohmann::json> openQuickStart(DriverSession& session) {
    return session.run("tap quick\nadvance 800\n");
}

// Starts the opened quick start and, once it runs, touches the screen so that the target
// sliders show.
inline void startAndTouch(DriverSession& session) {
    session.run("advance 500\ntap startBtn\nadvance 5000\ntouch began 4 316\ntouch ended 4 316\n");
}

// The frames the app sends in the 1.5 s after the console sends `frame`.
inline std::vector<std::string> sentAnswering(DriverSession& session, const DataFrame& frame) {
    return DriverSession::valuesOf(session.run("frame " + frame.hex() + "\nadvance 1500\n"), "sent");
}

// A console that answers each control frame the app sends with the data frame that `next`
// gives, 100 ms after it, while virtual time moves in steps of 100 ms. An answer still owed
// at the end of one run is sent at the start of the next, so the exchange never pauses
// between runs.
class AnsweringConsole {
public:
    AnsweringConsole(DriverSession& session, std::function<DataFrame()> next)
        : session_(session), next_(std::move(next)) {}

    std::vector<nlohmann::json> runTo(std::int64_t at) {
        std::vector<nlohmann::json> all;
        while (session_.app().ports.scheduler.nowMs() < at) {
            std::string answers;
            for (; due_ > 0; --due_) answers += "frame " + next_().hex() + "\n";
            const auto events = session_.run("advance 100\n" + answers);
            all.insert(all.end(), events.begin(), events.end());
            for (const auto& sent : DriverSession::valuesOf(events, "sent")) {
                if (isControlFrame(sent)) ++due_;
            }
        }
        return all;
    }
    std::vector<nlohmann::json> runFor(std::int64_t ms) { return runTo(session_.app().ports.scheduler.nowMs() + ms); }

private:
    DriverSession& session_;
    std::function<DataFrame()> next_;
    int due_ = 0;
};

// The same for one run of `ms`.
inline std::vector<nlohmann::json> runWithConsole(DriverSession& session, std::int64_t ms,
                                                  const std::function<DataFrame()>& next) {
    return AnsweringConsole(session, next).runFor(ms);
}

inline std::vector<std::string> traceLines(const std::string& detail) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < detail.size()) {
        const std::size_t end = detail.find("\r\n", at);
        if (end == std::string::npos) break;
        lines.push_back(detail.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

}  // namespace pacelink::testing
