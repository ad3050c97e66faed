#pragma once
// A console reached over TCP, such as the pacelink-sim server on loopback: one frame a
// line each way, as upper-case hex text. The device list offers it as one entry for the
// console role (a strap is never reached this way). A pick opens the socket; the
// connecting event comes once it is up, and the disconnecting event when an open link
// closes, from either side. A line that is not hex text is dropped and logged; so is an
// overlong one (see LineBuffer).
//
// A peer that opens with the service line of the fitness machine protocol (FitnessLines.h,
// pacelink-sim --protocol ftms) is a machine of that service: from then on a
// FitnessMachineLink stands in for it, and the app hears and speaks frames as ever.
//
// `disconnectDevice` closes the socket and raises the disconnecting event before it
// returns. Event thread only; every event goes through the error guard. The socket is a
// child of the bridge and is deleted from the event loop, so a handler may disconnect.

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <memory>
#include <string>

#include "desktop/bridges/DeviceBridge.h"
#include "desktop/bridges/DeviceSource.h"
#include "desktop/bridges/LineBuffer.h"
#include "engine/link/FitnessMachineLink.h"
#include "engine/ports/Log.h"
#include "engine/ports/Scheduler.h"

namespace pacelink::desktop {

class TcpBridge : public QObject, public DeviceBridge, public DeviceSource {
public:
    TcpBridge(ports::Scheduler& scheduler, ports::ErrorGuard& guard, ports::Log& log, std::string host,
              int port);
    ~TcpBridge() override;

    void speakString(const std::string& hex) override;
    void disconnectDevice() override;

    ports::Bridge& bridge() override { return *this; }
    void startListing(EntriesListener listener) override;
    void stopListing() override {}
    void connectEntry(const std::string& id) override;

    // "tcp://HOST:PORT", the id of the one entry.
    std::string address() const;
    bool isConnected() const { return connected_; }

private:
    void close();
    void readLines();
    void readFitnessLine(const std::string& line);
    // Starts speaking the fitness machine protocol when the line is its service line.
    bool takeServiceLine(const std::string& line);
    void write(const std::string& line);

    ports::Scheduler& scheduler_;
    ports::Log& log_;
    std::string host_;
    int port_;
    bool connected_ = false;
    QPointer<QTcpSocket> socket_;
    LineBuffer lines_;
    // Only while the peer speaks the fitness machine protocol.
    std::unique_ptr<link::FitnessMachineLink> fitness_;
};

}  // namespace pacelink::desktop
