#pragma once
// A real sleep of the machine, as the login manager announces it on the system bus
// (logind's PrepareForSleep: true before the sleep, false after the wake). While the
// machine sleeps the app's timers do not run, as on a phone whose app is suspended, so
// the app is told of the sleep and of the wake and counts the time away once.
//
// Thread: the GUI thread; `onSleep` runs from its event loop. Without a system bus, or in
// a build without Qt D-Bus, nothing is ever announced.

#include <QObject>
#include <functional>

namespace pacelink::desktop {

enum class Sleep { Starting, Ended };

class SleepWatcher : public QObject {
    Q_OBJECT

public:
    SleepWatcher();

    std::function<void(Sleep)> onSleep;

private slots:
    void prepareForSleep(bool starting);
};

}  // namespace pacelink::desktop
