#pragma once
// Runs the Qt event loop of a test until a condition holds. The limit only keeps a broken
// adapter from hanging the run; no test asserts on how long anything took.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace pacelink::desktop::testing {

inline constexpr int kPatienceMs = 20000;

// True when `done` came true before the limit.
inline bool spinUntil(const std::function<bool()>& done, int limitMs = kPatienceMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Lets the loop run every event that is already posted, so that a callback that should
// not come has had its chance to come. Deferred deletions are run too, which a running
// event loop would do but bare processEvents calls do not.
inline void drainEvents() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace pacelink::desktop::testing
