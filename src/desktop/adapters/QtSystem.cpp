/*
 * Turns what happens around the application into events for one listener and answers questions
 * about the screen and locale. The locale is read once at construction, while the screen is asked
 * on each call until a size is set. Flags for the start, the sleep state and the exit filter
 * repeats before `raise` hands an event on. An event raised while no listener is set is dropped,
 * not kept.
 */
#include "desktop/adapters/QtSystem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <utility>

namespace pacelink::desktop {

namespace {

constexpr ports::PixelSize kDefaultPixels{1140, 640};

}  // namespace

QtSystem::QtSystem(ports::ErrorGuard& guard, ExitFunction exit) : guard_(guard), exit_(std::move(exit)) {
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C) {
        localeIdentifier_ = "en_US";
        language_ = "en";
        country_ = "US";
    } else {
        localeIdentifier_ = locale.name().toStdString();
        language_ = QLocale::languageToCode(locale.language()).toStdString();
        country_ = QLocale::territoryToCode(locale.territory()).toStdString();
    }
    sleepWatcher_.onSleep = [this](Sleep sleep) { sleepChanged(sleep); };
    if (auto* app = QCoreApplication::instance()) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, &context_,
                         [this] { raiseExitOnce(); });
    }
}

void QtSystem::setEventListener(EventListener listener) {
    eventListener_ = std::move(listener);
    // A listener that replaces another before the loop turns gets the queued Start; one set after
    // that gets none.
    if (startQueued_) return;
    startQueued_ = true;
    QTimer::singleShot(0, &context_, [this] { raise(ports::SystemEvent::Start); });
}

void QtSystem::requestExit() {
    if (exit_) {
        exit_();
        return;
    }
    // Queued, so that the caller's handler finishes before the loop winds down.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

ports::PixelSize QtSystem::pixelSize() const {
    if (pixelSize_) return *pixelSize_;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return kDefaultPixels;
    // Qt gives the geometry in device-independent units, so 1280 by 720 at a ratio of 2 becomes
    // 2560 by 1440.
    const QSize size = screen->geometry().size() * screen->devicePixelRatio();
    if (size.isEmpty()) return kDefaultPixels;
    return ports::PixelSize{size.width(), size.height()};
}

bool QtSystem::raiseKey(const ports::KeyEvent& key) {
    bool handled = false;
    if (keyListener_) guard_.run([&] { handled = keyListener_(key); });
    return handled;
}

void QtSystem::sleepChanged(Sleep sleep) {
    // The bus may repeat itself; the app hears one suspend and one resume per sleep.
    const bool suspending = sleep == Sleep::Starting;
    // The state begins as awake, so a resume with no suspend before it is dropped too.
    if (suspending == suspended_) return;
    suspended_ = suspending;
    raise(suspending ? ports::SystemEvent::Suspend : ports::SystemEvent::Resume);
}

void QtSystem::quitAfterExit(int graceMs) {
    // Once the exit event is out, by this path or by `aboutToQuit`, a further call starts no
    // second quit timer.
    if (exitRaised_) return;
    raiseExitOnce();
    if (auto* app = QCoreApplication::instance()) QTimer::singleShot(graceMs, app, &QCoreApplication::quit);
}

void QtSystem::raiseExitOnce() {
    if (exitRaised_) return;
    // Set before the event goes out, so a listener that causes another quit while handling it is
    // not told twice.
    exitRaised_ = true;
    raise(ports::SystemEvent::Exit);
}

void QtSystem::raise(ports::SystemEvent event) {
    if (eventListener_) guard_.run([&] { eventListener_(event); });
}

}  // namespace pacelink::desktop
