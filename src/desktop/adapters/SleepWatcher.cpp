/*
 * Subscribes in the constructor to a system bus signal and turns its boolean into a `Sleep` value;
 * `onSleep` is looked up at each signal, so it may be set after construction.
 */
#include "desktop/adapters/SleepWatcher.h"

#ifdef PACELINK_HAVE_DBUS
#include <QDBusConnection>
#endif

namespace pacelink::desktop {

SleepWatcher::SleepWatcher() {
#ifdef PACELINK_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    // The slot is matched by its text signature at run time, so renaming it still compiles but
    // ends the subscription.
    bus.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                "PrepareForSleep", this, SLOT(prepareForSleep(bool)));
#endif
}

void SleepWatcher::prepareForSleep(bool starting) {
    if (onSleep) onSleep(starting ? Sleep::Starting : Sleep::Ended);
}

}  // namespace pacelink::desktop
