#include "desktop/tcp/TcpBridge.h"

#include "engine/link/Hex.h"

namespace pacelink::desktop {

TcpBridge::TcpBridge(ports::ErrorGuard& guard, ports::Log& log, std::string host, int port)
    : HandlerBridge(guard), log_(log), host_(std::move(host)), port_(port) {}

TcpBridge::~TcpBridge() {
    if (socket_) socket_->disconnect(this);
}

std::string TcpBridge::address() const {
    return "tcp://" + host_ + ":" + std::to_string(port_);
}

void TcpBridge::startListing(EntriesListener listener) {
    if (!listener) return;
    if (isForWearable()) {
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
        const bool wasConnected = connected_;
        connected_ = false;
        socket_ = nullptr;
        socket->deleteLater();
        if (wasConnected) {
            log_.write("TCP console: " + address() + " closed the connection");
            raiseDisconnecting();
        }
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
        if (socket != socket_ || connected_) return;
        log_.write("TCP console: cannot connect to " + address() + ": " +
                   socket->errorString().toStdString());
        socket_ = nullptr;
        socket->deleteLater();
    });
    socket->connectToHost(QString::fromStdString(host_), static_cast<quint16>(port_));
}

void TcpBridge::readLines() {
    const QByteArray bytes = socket_->readAll();
    const std::size_t droppedBefore = lines_.droppedLines();
    for (const std::string& line : lines_.feed(std::string_view(bytes.constData(), bytes.size()))) {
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

void TcpBridge::speakString(const std::string& hex) {
    if (!connected_ || !socket_) return;
    socket_->write(QByteArray::fromStdString(hex + "\n"));
}

void TcpBridge::close() {
    if (!socket_) return;
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void TcpBridge::disconnectDevice() {
    if (isForWearable()) return;
    const bool wasConnected = connected_;
    connected_ = false;
    close();
    if (wasConnected) {
        log_.write("TCP console: disconnected from " + address());
        raiseDisconnecting();
    }
}

}  // namespace pacelink::desktop
