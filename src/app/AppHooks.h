#pragma once
// The named hooks of the application state: the operations that one module installs and
// another calls without knowing who answers. Each line says who installs the hook and who
// calls it, so that a reader need not search for either.
//
// Contract:
// - Thread: installed and called on the event thread only.
// - Installing is plain assignment, and the screen built last wins. Callers go through
//   `callHook`, which looks the slot up at the moment of the call, so a replacement takes
//   effect at once and an empty slot does nothing. A hook may replace itself while it runs.
// - A hook installed by a screen must do nothing once that screen is gone, because the
//   slot outlives it until the next screen replaces it.
//
// What the desktop asks of a shown screen is no hook but a query of that screen, which
// lives only as long as the screen: the window's "Workout detail…" action reads the
// history screen's ticked records through `scene::History::tickedIds`.

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace pacelink::app {

// Calls the slot when one is installed. A slot that returns a value gives it wrapped in an
// optional, which is nothing when the slot is empty. The slot is copied first, so the call
// survives a hook that reassigns its own slot.
template <class R, class... Params, class... Args>
auto callHook(const std::function<R(Params...)>& hook, Args&&... args)
    -> std::conditional_t<std::is_void_v<R>, void, std::optional<R>> {
    if constexpr (std::is_void_v<R>) {
        if (!hook) return;
        const std::function<R(Params...)> call = hook;
        call(std::forward<Args>(args)...);
    } else {
        if (!hook) return std::nullopt;
        const std::function<R(Params...)> call = hook;
        return call(std::forward<Args>(args)...);
    }
}

struct AppHooks {
    // Reading hooks, in the form the link passes them. The workout screen installs every
    // one when it is built and a workout mode may replace some; the link calls them for
    // each data frame, in the order its header gives.
    std::function<void(const std::string& flagBitsB)> readStatus2;
    std::function<void(const std::string& digits, int divisor)> readDistance;
    std::function<void(double speed)> readSpeed;  // console units; -1: no speed
    std::function<void(int count)> readCount;
    std::function<void(int rpm)> readRpm;
    std::function<void(int cal)> readCal;
    std::function<void(int heartrate)> readHeartrate;
    std::function<void(const std::string& hexDigits)> readIncline;
    std::function<void(const std::string& flagBitsA)> readStatus;
    std::function<void(const std::string& hexDigits)> readResistance;
    std::function<void(int watt)> readWatt;

    // Installed by the workout screen; called by the link when a workout marked ended
    // reaches its next control frame.
    std::function<void()> stopGame;
    // Installed by each workout mode; called by the workout screen's start action when a
    // console is there to answer.
    std::function<void()> sendStartCommand;
    // Installed by each workout mode; called by the workout screen's clock every second.
    std::function<void(int time)> readTime;
    // Installed by the workout modes that redraw a profile; called by the workout screen's
    // target sliders when the user moves them.
    std::function<void(double speed)> SLIDER_SPEED_OnChange;
    std::function<void(int incline)> SLIDER_INCLINE_OnChange;
    std::function<void(int resistance)> SLIDER_RESISTANCE_OnChange;
    // Installed by the heart-rate-control modes; called by the workout screen after the
    // start when no console is there to answer.
    std::function<void()> treadmillThrChecker;
    std::function<void()> otherThrChecker;

    // Installed by the menu and the settings screen; called by the link when the
    // connection changes.
    std::function<void()> refreshBtnConnect;
    // Installed by the route screen; called by `readMapData` with the bridge's route text.
    std::function<void(const std::string& route)> setMapData;
    // Installed at start-up; called by the bridge's route-data event.
    std::function<void()> readMapData;

    // The link's operations. Installed by the link at start-up (`speak` and `createCmd`
    // by start-up itself in the simulator, where they do nothing); the first four are
    // called by the bridge's events, the rest by the workout screen and its modes.
    std::function<void(const std::string& hex)> readMessage;
    std::function<void()> connecting;
    std::function<void()> disconnecting;
    std::function<void(const std::string& bpm)> readHeartFromWear;
    std::function<void(const std::string& body)> speak;
    std::function<std::string()> createCmd;
    std::function<void()> loopSpeak;
    // Called by the link after connecting and by the settings screen's profile push.
    std::function<void()> sendUserData;
};

}  // namespace pacelink::app
