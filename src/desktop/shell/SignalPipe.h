#pragma once
// SIGTERM, SIGINT and SIGHUP brought into the Qt event loop. The handler does nothing but
// write the signal's number into a pipe, which is all a handler may safely do; the event
// loop reads it and calls `onSignal` on the GUI thread, where the app may run as usual.
//
// Construct one, after the QApplication, for the whole run; a second one in the same
// process takes the signals over. When the pipe cannot be made the signals keep their
// default action and `onSignal` never runs.

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace pacelink::desktop {

class SignalPipe {
public:
    SignalPipe();
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    std::function<void(int signal)> onSignal;

private:
    void readSignals();

    int readEnd_ = -1;
    int writeEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace pacelink::desktop
