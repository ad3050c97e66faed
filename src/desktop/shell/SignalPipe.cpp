/*
 * Carries quit signals from the handler to the event loop through a pipe. The constructor opens
 * it, watches its read end and only then installs the handler, which finds the write end in a
 * file-wide variable. The destructor undoes these steps in reverse.
 */
#include "desktop/shell/SignalPipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace pacelink::desktop {

namespace {

constexpr std::array kQuitSignals = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t signalWriteEnd = -1;

extern "C" void writeSignalToPipe(int signal) {
    // The handler can interrupt code between a failed call and its look at errno, so the value is
    // put back afterwards.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe loses the byte, and a quit is already on its way then.
    [[maybe_unused]] const ssize_t written = ::write(signalWriteEnd, &number, 1);
    errno = savedErrno;
}

void setHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kQuitSignals) sigaction(signal, &action, nullptr);
}

}  // namespace

SignalPipe::SignalPipe() {
    std::array<int, 2> ends{};
    // Non-blocking at both ends: the handler does not wait on a full pipe, and the loop in
    // readSignals ends once the pipe is empty.
    if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readSignals(); });
    signalWriteEnd = writeEnd_;
    setHandler(writeSignalToPipe);
}

SignalPipe::~SignalPipe() {
    if (readEnd_ < 0) return;
    setHandler(SIG_DFL);
    signalWriteEnd = -1;
    notifier_.reset();
    ::close(readEnd_);
    ::close(writeEnd_);
}

void SignalPipe::readSignals() {
    unsigned char number = 0;
    while (::read(readEnd_, &number, 1) == 1) {
        if (onSignal) onSignal(number);
    }
}

}  // namespace pacelink::desktop
