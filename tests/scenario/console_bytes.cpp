// Raw bytes from the console through the driver's `bytes`: the reassembly that a Bluetooth
// bridge needs, with frames cut anywhere, joined, or mixed with noise, must hand the app
// exactly the frames that `frame` would.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "workoutSupport.h"

using nlohmann::json;

namespace pacelink::testing {
namespace {

// The hex text of a frame cut into `bytes` lines after each of the given byte counts.
std::string inPieces(const std::string& hex, const std::vector<std::size_t>& cuts) {
    std::string lines;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        lines += "bytes " + hex.substr(from, 2 * cut - from) + "\n";
        from = 2 * cut;
    }
    return lines + "bytes " + hex.substr(from) + "\n";
}

std::vector<std::string> received(const std::vector<json>& events) {
    return DriverSession::valuesOf(events, "received");
}

TEST(ConsoleBytes, AStatusFrameCutAnywhereArrivesOnceAndWhole) {
    const std::size_t length = kTreadmillStatus.size() / 2;
    for (std::size_t cut = 1; cut < length; ++cut) {
        SCOPED_TRACE("cut after byte " + std::to_string(cut));
        DriverSession session;
        session.run("advance 3400\nconnect\nadvance 3000\n");
        const auto events = session.run(inPieces(kTreadmillStatus, {cut}));
        EXPECT_EQ(received(events), std::vector<std::string>{kTreadmillStatus});
        EXPECT_EQ(session.dump("state maxSpeed")["maxSpeed"], 16.0);
    }
    DriverSession byteByByte;
    byteByByte.run("advance 3400\nconnect\nadvance 3000\n");
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < length; ++cut) everyByte.push_back(cut);
    EXPECT_EQ(received(byteByByte.run(inPieces(kTreadmillStatus, everyByte))),
              std::vector<std::string>{kTreadmillStatus});
}

TEST(ConsoleBytes, NoiseAndBrokenFramesAreDroppedAndTheFramesAroundThemArrive) {
    const std::string data = DataFrame{}.hex();
    std::string badChecksum = data;
    badChecksum.back() = badChecksum.back() == '0' ? '1' : '0';
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> frames;
    };
    const std::vector<Case> cases{
        {"two frames in one notification", kTreadmillStatus + data, {kTreadmillStatus, data}},
        {"noise before and between frames",
         "00FF13" + kTreadmillStatus + "0102" + data,
         {kTreadmillStatus, data}},
        {"a frame with a wrong checksum", badChecksum + kTreadmillStatus, {kTreadmillStatus}},
        {"a frame cut short by a lost notification",
         data.substr(0, 10) + kTreadmillStatus,
         {kTreadmillStatus}},
        {"stray lead bytes", "2040" + kTreadmillStatus + data, {kTreadmillStatus, data}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverSession session;
        session.run("advance 3400\nconnect\nadvance 3000\n");
        EXPECT_EQ(received(session.run("bytes " + c.stream + "\n")), c.frames);
    }
}

TEST(ConsoleBytes, ANewConnectionForgetsTheHalfFrameOfTheLastOne) {
    DriverSession session;
    session.run("advance 3400\nconnect\nadvance 3000\n");
    const std::size_t half = kTreadmillStatus.size() / 2;
    session.run("bytes " + kTreadmillStatus.substr(0, half) + "\ndisconnect\nconnect\n");
    const auto events = session.run("bytes " + kTreadmillStatus.substr(half) + "\nadvance 3000\n");
    EXPECT_TRUE(received(events).empty());
    EXPECT_EQ(session.dump("state isEndDeviceStatusQuery")["isEndDeviceStatusQuery"], false);
}

TEST(ConsoleBytes, TextThatIsNotWholeBytesIsACommandError) {
    for (const char* line : {"bytes 400", "bytes 40GG", "bytes", "bytes 40 04"}) {
        SCOPED_TRACE(line);
        DriverSession session;
        const auto events = session.run(std::string(line) + "\n");
        EXPECT_EQ(eventsWith(events, "error").size(), 1u);
        EXPECT_TRUE(received(events).empty());
    }
}

// Every event of a quick workout, start-up left out, in which the console's frames reach
// the app by `deliver`.
std::vector<std::string> quickWorkout(
    const std::function<std::string(const std::vector<std::string>&)>& deliver) {
    DriverSession session;
    session.take();
    DataFrame running;
    running.main = 50;
    running.heart = 95;
    std::string script = "advance 3400\nconnect\nadvance 3000\n" +
                         deliver({kTreadmillStatus, running.hex()}) +
                         "tap quick\nadvance 1300\ntap startBtn\n";
    for (int second = 1; second <= 15; ++second) {
        running.distance = second;
        running.cal = second / 4;
        script += "advance 1000\n" + deliver({running.hex()});
    }
    session.feed(script + "tap back\nadvance 2500\n");
    return session.takeLines();
}

TEST(ConsoleBytes, AWorkoutFedAsRawPiecesGoesExactlyAsOneFedAsFrames) {
    const auto asFrames = quickWorkout([](const std::vector<std::string>& frames) {
        std::string lines;
        for (const std::string& frame : frames) lines += "frame " + frame + "\n";
        return lines;
    });
    // Each notification ends part-way into a frame, and the first one joins two frames.
    const auto asPieces = quickWorkout([](const std::vector<std::string>& frames) {
        std::string stream;
        for (const std::string& frame : frames) stream += frame;
        return inPieces(stream, {1, 5, stream.size() / 2 - 2});
    });
    EXPECT_EQ(asPieces, asFrames);
    // The comparison proves something only if the workout ran: the app answered the
    // console and stopped it on leaving.
    const auto linesWith = [&asFrames](const std::string& text) {
        return std::count_if(asFrames.begin(), asFrames.end(), [&text](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    EXPECT_GT(linesWith("\"sent\""), 10);
    EXPECT_GT(linesWith("\"sent\":\"" + kStopFrame + "\""), 0);
}

}  // namespace
}  // namespace pacelink::testing
