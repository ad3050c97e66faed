#include "headless/QuitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace pacelink::driver {

namespace {

volatile std::sig_atomic_t noted = 0;

extern "C" void noteQuitSignal(int signal) {
    noted = signal;
    // A signal that comes just before the read of the next command would not interrupt
    // it; with standard input at its end that read returns at once all the same.
    const int savedErrno = errno;
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing >= 0) {
        ::dup2(nothing, STDIN_FILENO);
        ::close(nothing);
    }
    errno = savedErrno;
}

}  // namespace

void catchQuitSignals() {
    struct sigaction action {};
    action.sa_handler = noteQuitSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read that waits for the next command must return at the signal.
    action.sa_flags = 0;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

int quitSignal() {
    return noted;
}

}  // namespace pacelink::driver
