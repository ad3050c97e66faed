/*
 * Plays a console for the app over one socket. connectEntry opens it, and its connected signal
 * marks the link as up. Received lines then go on as frames or, once a service line has been seen,
 * through a FitnessMachineLink that turns them into frames. What the app says goes the other way
 * through speakString, by the same choice. A socket exists before its link is up, so socket_ and
 * connected_ are kept apart.
 */
#include "desktop/tcp/TcpBridge.h"

#include "engine/link/FitnessLines.h"
#include "engine/link/Hex.h"

namespace pacelink::desktop {

TcpBridge::TcpBridge(ports::Scheduler& scheduler, ports::ErrorGuard& guard, ports::Log& log, std::string host,
                     int port)
    : DeviceBridge(guard), scheduler_(scheduler), log_(log), host_(std::move(host)), port_(port) {}

TcpBridge::~TcpBridge() {
    // The socket is a child, deleted only after the members are gone, so its handlers are cut
    // first.
    if (socket_) socket_->disconnect(this);
}

std::string TcpBridge::address() const {
    return "tcp://" + host_ + ":" + std::to_string(port_);
}

void TcpBridge::startListing(EntriesListener listener) {
    if (!listener) return;
    if (isForWearable()) {
        // An empty list is still an answer, so the listener is called for a wearable too.
        listener({});
        return;
    }
    listener(
        {{address(), "Console at " + host_ + ":" + std::to_string(port_), "over TCP, such as pacelink-sim"}});
}

void TcpBridge::connectEntry(const std::string& id) {
    if (id != address()) {
        log_.write("TCP console: no entry " + id);
        return;
    }
    close();
    auto* socket = new QTcpSocket(this);
    socket_ = socket;
    lines_.reset();
    // Every signal is connected before the socket starts, so none is missed.
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        if (socket != socket_) return;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connected_ = true;
        log_.write("TCP console: connected to " + address());
        raiseConnecting();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        if (socket == socket_) readLines();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (socket != socket_) return;
        // The state is cleared before the event is raised, so a handler that asks isConnected or
        // picks the entry again finds the old link gone.
        const bool wasConnected = connected_;
        connected_ = false;
        socket_ = nullptr;
        fitness_.reset();
        socket->deleteLater();
        if (wasConnected) {
            log_.write("TCP console: " + address() + " closed the connection");
            raiseDisconnecting();
        }
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
        // Once the link is up, a peer that closes it causes an error too, but disconnected follows
        // and its handler cleans up.
        if (socket != socket_ || connected_) return;
        log_.warning("TCP console: cannot connect to " + address() + ": " +
                   socket->errorString().toStdString());
        socket_ = nullptr;
        socket->deleteLater();
    });
    socket->connectToHost(QString::fromStdString(host_), static_cast<quint16>(port_));
}

void TcpBridge::readLines() {
    const QByteArray bytes = socket_->readAll();
    // The count runs on across reads, so only a rise during this one is logged, with one note
    // however many lines were dropped.
    const std::size_t droppedBefore = lines_.droppedLines();
    for (const std::string& line : lines_.feed(std::string_view(bytes.constData(), bytes.size()))) {
        // Looked at anew for each line, since takeServiceLine may set it partway through a read:
        // when "1826 2AD2" arrives together with a value line, the first creates the link and the
        // second already goes to it.
        if (fitness_) {
            readFitnessLine(line);
            continue;
        }
        if (takeServiceLine(line)) continue;
        if (!link::fromHex(line)) {
            log_.write("TCP console: a line that is not a hex frame was dropped");
            continue;
        }
        raiseFrame(line);
        // A handler may have closed the link; what is left of this read belongs to it.
        if (!connected_) return;
    }
    if (lines_.droppedLines() != droppedBefore) log_.write("TCP console: an overlong line was dropped");
}

void TcpBridge::readFitnessLine(const std::string& line) {
    const auto parsed = link::parseFitnessLine(line);
    if (!parsed) {
        log_.write("TCP console: a line that is no fitness machine value was dropped");
        return;
    }
    fitness_->received(static_cast<link::FitnessCharacteristic>(parsed->uuid), parsed->value);
}

bool TcpBridge::takeServiceLine(const std::string& line) {
    const auto parsed = link::parseFitnessLine(line);
    const auto type = parsed ? link::serviceLineType(*parsed) : std::nullopt;
    // False leaves the line to readLines, which goes on to treat it as a frame.
    if (!type) return false;
    log_.write("TCP console: " + address() + " speaks the fitness machine service (" +
               std::string(link::machineTypeName(*type)) + ")");
    fitness_ = std::make_unique<link::FitnessMachineLink>(*type, scheduler_, log_);
    fitness_->onFrame = [this](const std::vector<std::uint8_t>& frame) { raiseFrame(link::toHex(frame)); };
    fitness_->onControlPoint = [this](const std::vector<std::uint8_t>& request) {
        write(link::fitnessLine(static_cast<std::uint16_t>(link::FitnessCharacteristic::ControlPoint),
                                request));
    };
    return true;
}

void TcpBridge::speakString(const std::string& hex) {
    if (!fitness_) return write(hex);
    // With a fitness link, text that is not hex is dropped without a log line; without one, the
    // text goes to write unchecked.
    if (const auto frame = link::fromHex(hex)) fitness_->fromApp(*frame);
}

void TcpBridge::write(const std::string& line) {
    if (!connected_ || !socket_) return;
    socket_->write(QByteArray::fromStdString(line + "\n"));
}

void TcpBridge::close() {
    fitness_.reset();
    if (!socket_) return;
    QTcpSocket* socket = socket_;
    // With socket_ cleared and the handlers cut, abort raises no disconnecting event. That is left
    // to disconnectDevice, which needs it raised once.
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void TcpBridge::disconnectDevice() {
    if (isForWearable()) return;
    // Remembered because connected_ is cleared before the event: giving up an attempt that never
    // came up raises nothing.
    const bool wasConnected = connected_;
    connected_ = false;
    close();
    if (wasConnected) {
        log_.write("TCP console: disconnected from " + address());
        raiseDisconnecting();
    }
}

}  // namespace pacelink::desktop
