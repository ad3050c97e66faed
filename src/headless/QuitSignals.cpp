#include "headless/QuitSignals.h"

#include <csignal>
#include <initializer_list>

namespace pacelink::driver {

namespace {

volatile std::sig_atomic_t noted = 0;

extern "C" void noteQuitSignal(int signal) {
    noted = signal;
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
