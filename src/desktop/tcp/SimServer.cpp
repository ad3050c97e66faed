/*
 * Ties one simulated machine, chosen by protocol at construction, to one TCP client at a time.
 * Received lines are cut by the line buffer and handed to the machine. Its output comes back
 * through send, which queues it, and flush, which moves it on while the socket has room.
 */
#include "desktop/tcp/SimServer.h"

namespace pacelink::desktop {

SimServer::SimServer(ports::Scheduler& scheduler, ports::Log& log, const sim::Config& config,
                     Protocol protocol)
    : log_(log) {
    if (protocol == Protocol::FitnessMachine) {
        fitness_ = std::make_unique<sim::FitnessMachinePeer>(scheduler, config);
        fitness_->onLine = [this](const std::string& line) { send(line); };
    } else {
        console_ = std::make_unique<sim::SimulatedConsole>(scheduler, config);
        console_->onFrame = [this](const std::string& hex) { send(hex); };
    }
    connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
}

SimServer::~SimServer() {
    // The machine's callbacks and the socket's handlers use this object's members, so they are cut
    // before the members are destroyed.
    if (console_) console_->onFrame = nullptr;
    if (fitness_) fitness_->onLine = nullptr;
    if (client_) client_->disconnect(this);
}

std::string SimServer::command(const std::string& args) {
    return fitness_ ? fitness_->command(args) : console_->command(args);
}

bool SimServer::listen(quint16 port) {
    if (server_.listen(QHostAddress::LocalHost, port)) return true;
    log_.write("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
               server_.errorString().toStdString());
    return false;
}

void SimServer::send(const std::string& hex) {
    if (!client_) return;
    if (answers_.push(hex + "\n") == SendQueue::Pushed::DroppedOldest && answers_.droppedLines() == 1) {
        log_.write("the app does not read its answers; the oldest ones are dropped");
    }
    flush();
}

void SimServer::flush() {
    // The limit is checked before a line is written, so one line may pass it: with 16380 bytes
    // waiting, a 20-byte line still goes and makes 16400, and the next waits for bytesWritten.
    while (client_ && !answers_.empty() && client_->bytesToWrite() < kBytesInFlight) {
        client_->write(QByteArray::fromStdString(answers_.pop()));
    }
    if (answers_.empty() && answers_.droppedLines() > 0) {
        log_.write(std::to_string(answers_.droppedLines()) +
                   " answers were dropped while the app did not read");
        answers_.reset();
    }
}

void SimServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        if (client_) {
            log_.write("a new connection replaces the one before");
            // Cut before abort, which would otherwise run the disconnected handler below.
            client_->disconnect(this);
            client_->abort();
            client_->deleteLater();
        }
        client_ = socket;
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Half a line from the former client must not be joined to the new one's first.
        lines_.reset();
        answers_.reset();
        log_.write("connected: " + socket->peerAddress().toString().toStdString() + ":" +
                   std::to_string(socket->peerPort()));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket != client_) return;
            const QByteArray bytes = socket->readAll();
            for (const std::string& line : lines_.feed(std::string_view(bytes.constData(), bytes.size()))) {
                if (fitness_) {
                    fitness_->receive(line);
                } else {
                    console_->receive(line);
                }
            }
        });
        // Comes after client_ is set and the queue cleared, since send drops lines while there is
        // no client.
        if (fitness_) fitness_->connected();
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            if (socket == client_) flush();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (socket != client_) return;
            log_.write("disconnected");
            // Cleared at once, because deleteLater leaves the socket alive until the event loop
            // runs.
            client_ = nullptr;
            socket->deleteLater();
        });
    }
}

}  // namespace pacelink::desktop
