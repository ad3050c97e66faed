// The console over TCP on loopback: the TCP bridge of the app against the simulated
// console's server, in this process and as the pacelink-sim program.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <string>
#include <vector>

#include "desktop/adapters/QtScheduler.h"
#include "desktop/bridges/SendQueue.h"
#include "desktop/tcp/SimServer.h"
#include "desktop/tcp/TcpBridge.h"
#include "engine/headless/RecordingLog.h"
#include "support/EventLoop.h"

namespace pacelink::desktop {
namespace {

using testing::drainEvents;
using testing::spinUntil;

// The last byte of these frames is the sum of the bytes before it, modulo 256: 40 + 00 + 9A + 46
// is 120 in hex, so the frame ends in 20. The weight is the byte 46, which is 70.
constexpr const char* kUserFrame = "40009A4620";       // weight 70 kg
// The speed is in tenths, so 08 means 0.8 km/h, and the sum 20 + 01 + 08 + 00 gives the closing
// 29. A changed value needs a new last byte.
constexpr const char* kRunningControl = "2001080029";  // running, 0.8 km/h, incline 0

// What the app hears from a TCP bridge.
struct Heard {
    // Both lists only grow unless a test clears them, so a size noted earlier marks where the next
    // entry will be.
    std::vector<std::string> frames;
    std::vector<std::string> events;

    // The callbacks keep a pointer to this object, so it has to outlive the bridge. The tests keep
    // to that by declaring the Heard before the bridge it listens to.
    void listenTo(TcpBridge& bridge) {
        bridge.setReadStringRef([this](const std::string& hex) { frames.push_back(hex); });
        bridge.setIsConnectingRef([this] { events.push_back("connecting"); });
        bridge.setIsDisConnectingRef([this] { events.push_back("disconnecting"); });
    }
};

// Holds what the bridges and servers of a test are built on. Those are locals of the test body, so
// they are gone before the members here are destroyed.
class TcpConsoleTest : public ::testing::Test {
protected:
    // Returns a bridge that is not connected yet. The listener is attached first, so nothing said
    // from connectEntry onwards is missed.
    std::unique_ptr<TcpBridge> bridgeTo(quint16 port) {
        auto bridge = std::make_unique<TcpBridge>(scheduler, guard, log, "127.0.0.1", port);
        heard.listenTo(*bridge);
        return bridge;
    }

    // Speaks a frame and waits for the next answer.
    std::string exchange(TcpBridge& bridge, const std::string& frame) {
        // Taken before speaking, so an answer that arrives while speakString is still running
        // counts too. The result is the first frame after this point, even when more have
        // followed.
        const std::size_t before = heard.frames.size();
        bridge.speakString(frame);
        // The text returned on a timeout is long enough for the substr calls of the tests, so they
        // fail on a comparison that shows it.
        if (!spinUntil([&] { return heard.frames.size() > before; })) return "no answer";
        return heard.frames[before];
    }

    // The order matters: the guard is built on the log and the scheduler on the guard, and
    // destruction runs the other way round.
    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    QtScheduler scheduler{guard};
    Heard heard;
};

TEST_F(TcpConsoleTest, TheBridgeTalksToTheSimulatedConsoleServer) {
    SimServer server(scheduler, log, sim::defaultConfig(sim::Kind::Treadmill, sim::Units::Metric));
    ASSERT_TRUE(server.listen(0));
    auto bridge = bridgeTo(server.port());

    std::vector<DeviceEntry> entries;
    bridge->startListing([&](const std::vector<DeviceEntry>& listed) { entries = listed; });
    // There is no wait between startListing and this check, so the bridge has to report its one
    // entry before startListing returns.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, bridge->address());

    bridge->connectEntry(bridge->address());
    ASSERT_TRUE(spinUntil([&] { return !heard.events.empty(); }));
    EXPECT_EQ(heard.events, (std::vector<std::string>{"connecting"}));

    const std::string status = exchange(*bridge, kUserFrame);
    EXPECT_EQ(status.substr(0, 6), "400464") << status;
    const std::string data = exchange(*bridge, kRunningControl);
    EXPECT_EQ(data.substr(0, 2), "20") << data;
    // Twenty-four hex digits are the twelve bytes of a data frame.
    EXPECT_EQ(data.size(), 24u);

    bridge->disconnectDevice();
    EXPECT_EQ(heard.events, (std::vector<std::string>{"connecting", "disconnecting"}))
        << "disconnecting is said before disconnectDevice returns";
    // Waiting until the server has noticed the closed connection and then draining the loop gives
    // late socket signals their chance to arrive. A second "disconnecting" would show up in the
    // count that follows.
    ASSERT_TRUE(spinUntil([&] { return !server.hasClient(); }));
    drainEvents();
    EXPECT_EQ(heard.events.size(), 2u) << "the closed socket says nothing more";
}

TEST_F(TcpConsoleTest, TheServerGoingAwayIsADisconnect) {
    // Held by pointer so that the test can destroy the server while the bridge is connected to it.
    auto server =
        std::make_unique<SimServer>(scheduler, log, sim::defaultConfig(sim::Kind::Bike, sim::Units::Metric));
    ASSERT_TRUE(server->listen(0));
    auto bridge = bridgeTo(server->port());
    bridge->connectEntry(bridge->address());
    // Both ends have to agree that they are connected before the server goes. Otherwise the test
    // could end up watching a failed connection attempt instead of a lost connection.
    ASSERT_TRUE(spinUntil([&] { return server->hasClient() && bridge->isConnected(); }));
    server.reset();
    ASSERT_TRUE(spinUntil([&] { return heard.events.size() == 2; }));
    EXPECT_EQ(heard.events.back(), "disconnecting");
    EXPECT_FALSE(bridge->isConnected());
}

TEST_F(TcpConsoleTest, NobodyListeningIsLoggedAndNeverConnects) {
    // Listening for a moment and closing again yields a port number that was free just now, so a
    // connection to it should be refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    auto bridge = bridgeTo(port);
    bridge->connectEntry(bridge->address());
    ASSERT_TRUE(spinUntil([&] { return log.contains("cannot connect"); }));
    drainEvents();
    // "connecting" stands for a connection that was made, so an attempt that fails must not
    // announce it, nor a "disconnecting" after it.
    EXPECT_TRUE(heard.events.empty());
    bridge->speakString(kUserFrame);  // goes nowhere, harmlessly
}

TEST_F(TcpConsoleTest, LinesThatAreNotFramesAreDroppedAndTheRestStillArrives) {
    QTcpServer raw;
    ASSERT_TRUE(raw.listen(QHostAddress::LocalHost, 0));
    // Sends everything as soon as the bridge connects: a line that is not hex, one that is too
    // long, and two good frames. The 5000 letters A are valid hex digits, so that line can be
    // refused for its length alone. The first frame ends in \r\n and the second in \n, and the
    // second is put together from two writes, since nothing ends the line after its 20.
    QObject::connect(&raw, &QTcpServer::newConnection, &raw, [&] {
        QTcpSocket* peer = raw.nextPendingConnection();
        peer->write("zz not hex\n");
        peer->write(QByteArray(5000, 'A'));
        peer->write("\n400464A0080F00005F\r\n20");
        peer->write("C008000000000000000000\n");
    });
    auto bridge = bridgeTo(raw.serverPort());
    bridge->connectEntry(bridge->address());
    // Waiting for two frames is enough for the log checks too, because the bad lines came before
    // them on the same stream.
    ASSERT_TRUE(spinUntil([&] { return heard.frames.size() == 2; }));
    EXPECT_EQ(heard.frames, (std::vector<std::string>{"400464A0080F00005F", "20C008000000000000000000"}));
    EXPECT_TRUE(log.contains("not a hex frame"));
    EXPECT_TRUE(log.contains("overlong line"));
}

TEST_F(TcpConsoleTest, AMachineOfTheFitnessMachineServiceIsHeardAsAConsoleOfFrames) {
    SimServer server(scheduler, log, sim::defaultConfig(sim::Kind::Treadmill, sim::Units::Metric),
                     SimServer::Protocol::FitnessMachine);
    ASSERT_TRUE(server.listen(0));
    auto bridge = bridgeTo(server.port());
    bridge->connectEntry(bridge->address());
    // The test speaks only after the bridge has logged which service it found, as the answers
    // below depend on it.
    ASSERT_TRUE(spinUntil([&] { return log.contains("speaks the fitness machine service (treadmill)"); }));
    EXPECT_EQ(exchange(*bridge, kUserFrame), "400464A0080F00005F");
    bridge->speakString("20010A032E");  // running, 1.0 km/h, incline 3
    // The speed and then the incline, each request after the answer to the one before.
    ASSERT_TRUE(spinUntil([&] {
        // Looks at the newest frame, since earlier ones may show the belt still on its way. The
        // empty check protects back(), and the length is compared first because substr throws when
        // its start lies beyond the end of the text. The last two digits compared are the incline
        // of 3 that was asked for.
        const std::string last = heard.frames.empty() ? "" : heard.frames.back();
        return last.size() == 24 && last.substr(4, 4) == "0010" && last.substr(20, 2) == "03";
    })) << "the belt comes up to the target";

    // A connection after it starts over: the new one hears the service line again.
    bridge->disconnectDevice();
    heard.frames.clear();
    // The log still holds the service line of the first connection, so it cannot prove that the
    // line was heard again. The full status answer below does that.
    bridge->connectEntry(bridge->address());
    ASSERT_TRUE(spinUntil([&] { return bridge->isConnected(); }));
    EXPECT_EQ(exchange(*bridge, kUserFrame), "400464A0080F00005F");
}

TEST_F(TcpConsoleTest, ANewConnectionToTheServerReplacesTheOldOne) {
    SimServer server(scheduler, log, sim::defaultConfig(sim::Kind::Treadmill, sim::Units::Metric));
    ASSERT_TRUE(server.listen(0));
    auto first = bridgeTo(server.port());
    first->connectEntry(first->address());
    ASSERT_TRUE(spinUntil([&] { return first->isConnected(); }));
    Heard secondHeard;
    TcpBridge second(scheduler, guard, log, "127.0.0.1", server.port());
    secondHeard.listenTo(second);
    second.connectEntry(second.address());
    // Both halves are needed: the old bridge has to learn that it was dropped, and the new one has
    // to be the one that is served.
    ASSERT_TRUE(spinUntil([&] { return !first->isConnected() && second.isConnected(); }));
    second.speakString(kUserFrame);
    ASSERT_TRUE(spinUntil([&] { return !secondHeard.frames.empty(); }));
    EXPECT_EQ(secondHeard.frames[0].substr(0, 2), "40");
}

TEST_F(TcpConsoleTest, AnAppThatDoesNotReadCostsTheServerABoundedQueueOfTheNewestAnswers) {
    SimServer server(scheduler, log, sim::defaultConfig(sim::Kind::Treadmill, sim::Units::Metric));
    ASSERT_TRUE(server.listen(0));
    // A bare socket stands in for the app, so the lines can be counted exactly as the server sent
    // them.
    QTcpSocket app;
    app.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(spinUntil([&] { return server.hasClient(); }));

    // A burst of answers with no turn of the event loop between them is what a socket
    // that never drains looks like to the server: nothing it hands over leaves.
    const int burst = 20000;
    // Each answer is its own number, so the order, the gaps and the last one can be read off what
    // arrives.
    for (int i = 0; i < burst; ++i) server.console().onFrame(std::to_string(i));
    EXPECT_TRUE(log.contains("the oldest ones are dropped"));

    std::vector<std::string> received;
    ASSERT_TRUE(spinUntil([&] {
        while (app.canReadLine()) received.push_back(app.readLine().trimmed().toStdString());
        // The last number, 19999, has to get through: when the queue is full it is the oldest
        // answers that go.
        return !received.empty() && received.back() == std::to_string(burst - 1);
    }));
    // The most that may arrive is a full queue plus what was already handed to the socket. The
    // shortest line is one digit and a newline, two bytes, so the bytes in flight hold at most
    // half as many lines. The added one leaves room for a line at the edge of that limit.
    const std::size_t mostKept =
        SendQueue::kLongestQueue + static_cast<std::size_t>(SimServer::kBytesInFlight) / 2 + 1;
    EXPECT_LE(received.size(), mostKept) << "the server held more than its bound";
    EXPECT_GE(received.size(), SendQueue::kLongestQueue);
    for (std::size_t i = 1; i < received.size(); ++i) {
        // Compared as numbers, since as text "10" would come before "9". Strictly rising numbers
        // also rule out an answer sent twice.
        ASSERT_LT(std::stoi(received[i - 1]), std::stoi(received[i])) << "answers out of order at " << i;
    }
    // Whatever did not arrive must be what the server says it dropped. If 5000 of the 20000
    // arrived, the log would have to name 15000.
    const std::size_t dropped = static_cast<std::size_t>(burst) - received.size();
    EXPECT_TRUE(log.contains(std::to_string(dropped) + " answers were dropped")) << log.lines.back();

    // Once the app reads again, answers flow as before.
    server.console().onFrame("after");
    ASSERT_TRUE(spinUntil([&] { return app.canReadLine(); }));
    EXPECT_EQ(app.readLine().trimmed().toStdString(), "after");
}

// The standalone program, as a user would start it.
class SimProgramTest : public TcpConsoleTest {
protected:
    // A test may end early on a failed ASSERT with the program still serving, so it is ended here,
    // before the QProcess member is destroyed.
    ~SimProgramTest() override {
        if (program.state() == QProcess::NotRunning) return;
        program.kill();
        program.waitForFinished();
    }

    // Starts pacelink-sim on a free port and returns the port it prints, or 0.
    quint16 start(const QStringList& arguments) {
        program.start(PACELINK_SIM_EXE, arguments);
        if (!program.waitForStarted()) return 0;
        if (!spinUntil([&] { return program.canReadLine(); })) return 0;
        const QString first = QString::fromUtf8(program.readLine());
        const auto match = QRegularExpression("tcp://127\\.0\\.0\\.1:(\\d+)").match(first);
        EXPECT_TRUE(match.hasMatch()) << first.toStdString();
        return match.hasMatch() ? static_cast<quint16>(match.captured(1).toUInt()) : 0;
    }

    QProcess program;
};

TEST_F(SimProgramTest, ServesTheKindAskedForAndTakesKeysOnItsInput) {
    const quint16 port = start({"--port", "0", "--kind", "rower", "--units", "imperial"});
    ASSERT_NE(port, 0);
    auto bridge = bridgeTo(port);
    bridge->connectEntry(bridge->address());
    ASSERT_TRUE(spinUntil([&] { return bridge->isConnected(); }));
    const std::string status = exchange(*bridge, kUserFrame);
    // Imperial units (byte 2 is not the metric 04) and the rower's code 52.
    EXPECT_EQ(status.substr(0, 2), "40") << status;
    EXPECT_NE(status.substr(2, 2), "04") << status;
    EXPECT_EQ(status.substr(4, 2), "52") << status;
    EXPECT_EQ(exchange(*bridge, kRunningControl).substr(0, 2), "20");

    program.write("key mode\n");
    ASSERT_TRUE(spinUntil([&] { return program.canReadLine(); }));
    // Reading the line matters as much as checking it: left in the buffer, it would be taken for
    // the answer to the next command.
    EXPECT_EQ(program.readLine().trimmed().toStdString(), "ok");
    program.write("key warp\n");
    ASSERT_TRUE(spinUntil([&] { return program.canReadLine(); }));
    // An unknown key is answered like any other command but not with ok.
    EXPECT_NE(program.readLine().trimmed().toStdString(), "ok");
}

TEST_F(SimProgramTest, AnOverlongInputLineIsIgnoredAndTheNextCommandIsCarriedOut) {
    ASSERT_NE(start({"--port", "0"}), 0);
    // Megabytes without a newline, in pieces as a pipe hands them over.
    const QByteArray piece(64 * 1024, 'x');
    // Sixty-four pieces of 64 KiB make 4 MiB in a single line. QProcess buffers what is written
    // and passes it on while the event loop turns, which happens in the spinUntil below.
    for (int i = 0; i < 64; ++i) program.write(piece);
    program.write("\nkey mode\n");
    std::vector<std::string> answers;
    ASSERT_TRUE(spinUntil([&] {
        while (program.canReadLine()) answers.push_back(program.readLine().trimmed().toStdString());
        return answers.size() >= 2;
    }));
    // The comparison is exact, so the long line has to be reported once as a whole and not once
    // for each piece that came in.
    EXPECT_EQ(answers, (std::vector<std::string>{"a line longer than 1024 characters was ignored", "ok"}));
}

TEST_F(SimProgramTest, ServesABikeOfTheFitnessMachineService) {
    const quint16 port = start({"--port", "0", "--kind", "bike", "--protocol", "ftms"});
    ASSERT_NE(port, 0);
    auto bridge = bridgeTo(port);
    bridge->connectEntry(bridge->address());
    ASSERT_TRUE(spinUntil([&] { return log.contains("speaks the fitness machine service (indoor bike)"); }));
    // In this answer the byte 10 is the highest resistance, 16, and the 01 after it the lowest.
    // The closing CD is the sum of the bytes before it.
    EXPECT_EQ(exchange(*bridge, kUserFrame), "4004781001000000CD") << "resistance 1 to 16";
    bridge->speakString("2001050026");  // running at resistance 5
    // One frame was the status answer, so a count of three means that at least two more followed
    // the control frame.
    ASSERT_TRUE(spinUntil([&] { return heard.frames.size() >= 3; }));
    EXPECT_EQ(heard.frames.back().substr(0, 2), "20");
}

TEST_F(SimProgramTest, RefusesWhatItCannotServe) {
    // Each case names the word that the error text has to contain, so the user learns which
    // argument was refused. The last two are refused as a combination: an earlier test serves
    // imperial units without the ftms protocol.
    const struct {
        QStringList arguments;
        const char* named;
    } cases[] = {
        {{"--kind", "hovercraft"}, "hovercraft"},
        {{"--protocol", "morse"}, "morse"},
        {{"--protocol", "ftms", "--kind", "stepper"}, "stepper"},
        {{"--protocol", "ftms", "--units", "imperial"}, "imperial"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        program.start(PACELINK_SIM_EXE, c.arguments);
        // The process has ended once this returns, which lets the same QProcess be started again
        // for the next case.
        ASSERT_TRUE(program.waitForFinished());
        EXPECT_EQ(program.exitCode(), 2);
        EXPECT_TRUE(program.readAllStandardError().contains(c.named));
    }
}

}  // namespace
}  // namespace pacelink::desktop
