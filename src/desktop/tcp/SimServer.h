#pragma once
// Serves one simulated console over TCP on loopback, for pacelink-sim: one frame a line
// each way, as hex text. One app at a time talks to the console: a newer connection
// replaces the one before, so an app that restarts finds the console at once. The console
// lives as long as the server, so its state (running, distance, faults) carries over from
// one connection to the next. Lines that are not frames are handed to the console, which
// ignores and counts them.
//
// An app that stops reading its socket must not make the server grow without end: at
// most `kBytesInFlight` bytes wait in the socket, and the answers behind them wait in a
// SendQueue that drops the oldest once it is full. The first drop of such a stall is
// logged, and how many were dropped once the app reads again.
//
// With the fitness machine protocol the lines are those of FitnessLines.h instead: a
// FitnessMachinePeer plays the console, and each new connection first hears the service
// line and the values a client reads.
//
// Event thread only: the console runs on the scheduler given, which must outlive the
// server. The sockets are the server's children.

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <string>

#include "desktop/bridges/LineBuffer.h"
#include "desktop/bridges/SendQueue.h"
#include "engine/ports/Log.h"
#include "engine/ports/Scheduler.h"
#include "sim/FitnessMachinePeer.h"
#include "sim/SimulatedConsole.h"

namespace pacelink::desktop {

class SimServer : public QObject {
public:
    static constexpr qint64 kBytesInFlight = 16 * 1024;

    enum class Protocol { Frames, FitnessMachine };

    SimServer(ports::Scheduler& scheduler, ports::Log& log, const sim::Config& config,
              Protocol protocol = Protocol::Frames);
    ~SimServer() override;

    // Listens on 127.0.0.1; port 0 takes any free port. False, with a log line, on failure.
    bool listen(quint16 port);
    quint16 port() const { return server_.serverPort(); }
    bool hasClient() const { return !client_.isNull(); }

    // The console's own keys and faults, in the words of the driver's "sim" command.
    std::string command(const std::string& args);
    // The console of the frame protocol.
    sim::SimulatedConsole& console() { return *console_; }

private:
    void accept();
    void send(const std::string& hex);
    void flush();

    ports::Log& log_;
    // One of the two, by protocol.
    std::unique_ptr<sim::SimulatedConsole> console_;
    std::unique_ptr<sim::FitnessMachinePeer> fitness_;
    QTcpServer server_;
    QPointer<QTcpSocket> client_;
    LineBuffer lines_;
    SendQueue answers_;
};

}  // namespace pacelink::desktop
