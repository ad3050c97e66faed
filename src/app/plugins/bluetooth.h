#pragma once
// The console link: it reads and writes the console's frames, keeps the connection flags of
// the application state, hands the values of every data frame to the reading hooks of the
// current workout screen and answers each data frame during a workout with the next
// control frame 1500 ms later.
//
// One chain of control frames: at most one control frame waits to go out at any moment. A
// `loopSpeak` that comes while one waits (a duplicated data frame, the answer to a screen's
// own frame, a start hook's poll) schedules no second one; the waiting frame goes out at
// its time with the state of the latest call. Otherwise every extra call would start a
// chain of its own and each answer would be handled once per chain. A frame that still
// waits when stopGame runs is dropped, so the stop frames are the last the console hears.
//
// A silent console is asked again: while a workout runs on a connected console, 5 s after
// a control frame with no data frame since, the control frame for the current state goes
// out again, and again every 5 s, with one log line per silence. Without this a single lost
// answer would stop the exchange for good. After a disconnect nothing is asked.
//
// Contract:
// - Thread: every operation runs on the event thread: the bridge's events, the timers that
//   send frames, the calls of the screens. Nothing locks.
// - Ownership: the link borrows the state, the ports and the store, which must outlive
//   it. The slots that `install` fills and the timers it sets refer to this object; a
//   slot called or a timer fired after it has gone does nothing.
// - Callback order for one data frame during a workout: readStatus2, readDistance, the main
//   value (readSpeed then readRpm, or readCount, or readRpm), readCal, readHeartrate, then
//   readIncline and readStatus on a treadmill, or readResistance and readWatt on others.
//   The snapshot Btime..Bdistance is copied after the last hook, so during the hooks it
//   still holds the previous frame's values. Every data frame, in a workout or not, ends
//   with loopSpeak.
// - Malformed text from the bridge (empty, odd length, a character that is not a hex
//   digit, the wrong lead, length or checksum) is dropped before anything is read from it:
//   no state changes and nothing is sent.
// - A decimal-digit field of a data frame that holds a letter (other than the no-speed
//   marker "aaae") has no reading: its hook is not called for that frame, a log line names
//   the field, and the rest of the frame is taken over and the polling goes on.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/config.h"
#include "app/plugins/database.h"
#include "engine/ports/Bridge.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/Log.h"
#include "engine/ports/Scheduler.h"

namespace pacelink::plugins {

// The modal box shown when the console's connection breaks. The widget toolkit draws it;
// `onRelease` is what releasing its button must run.
struct ConnectionBreakBox {
    std::string name = "WIN_DIS_ALERT";
    std::string title = "Bluetooth";
    std::string caption = "The connection is break!";
    std::string button = "Okay";
    double width = 0;  // half the content width
    std::string theme;
    std::function<void()> onRelease;
};

class Bluetooth {
public:
    static constexpr std::int64_t kUserFrameDelayMs = 3000;
    static constexpr std::int64_t kControlFrameDelayMs = 1500;
    static constexpr std::int64_t kTouchAfterBreakMs = 1000;
    static constexpr std::int64_t kAskAgainMs = 5000;
    // Turns per minute for each unit of speed: the cadence shown for consoles that report
    // none of their own.
    static constexpr double kRpmPerSpeed = 2.679;
    // The user frame carries the weight in one byte.
    static constexpr int kMaxFrameWeight = 255;

    Bluetooth(app::AppState& state, ports::Scheduler& scheduler, ports::Bridge& bridge, ports::Log& log,
              Database& database);
    Bluetooth(const Bluetooth&) = delete;
    Bluetooth& operator=(const Bluetooth&) = delete;

    // The checksum of a body: the sum of its bytes modulo 256, two upper-case hex digits.
    // Pairs that are not hex digits count as 0 and an odd last digit is ignored.
    static std::string getSumLowByte(std::string_view body);
    // The frame's last two digits equal the checksum of what comes before them.
    static bool checkSumLowByte(std::string_view frame);
    // Eight binary digits of a byte, most significant first.
    static std::string toBits(int value);
    // "1" for a flag that is exactly true; "0" for false or unset.
    static std::string getControlByte(std::optional<bool> flag);

    // Appends the checksum and hands the frame to the bridge; nothing in the simulator.
    void speak(const std::string& body);
    // The body of the control frame for the current targets and key states.
    std::string createCmd() const;
    // Reloads the user and the settings row and sends the user frame 3000 ms later.
    void sendUserData();
    // One frame from the bridge, as hex text of either letter case.
    void readMessage(const std::string& hex);
    void connecting();
    void disconnecting();
    // A wearable heart rate as decimal text.
    void readHeartFromWear(const std::string& text);
    // Schedules the next control frame, or ends a workout that has been marked ended.
    void loopSpeak();

    // Puts readMessage, connecting, disconnecting, readHeartFromWear, speak, createCmd,
    // loopSpeak and sendUserData into the state's slots.
    void install();

    // Draws the connection-break box; start-up wires it to the widget toolkit. When it is
    // not wired the touch gate still opens 1000 ms after the break.
    std::function<void(const ConnectionBreakBox&)> showConnectionBreakBox;

private:
    void readStatusFrame(std::string_view frame);
    void readDataFrame(std::string_view frame);
    // The four-digit decimal field from `digitFrom`, or nothing, with a log line, when it
    // holds a letter.
    std::optional<int> decimalField(std::string_view frame, std::size_t digitFrom,
                                    std::string_view fieldName);
    // The number shown in a target display, or the fallback when there is none.
    static double shownNumber(const display::Handle<display::Text>& handle, double fallback);
    void sendWaitingControlFrame();
    // Waits for the console's answer to the control frame just sent.
    void awaitAnswer();
    void askAgain();

    app::AppState& state_;
    ports::Scheduler& scheduler_;
    ports::Bridge& bridge_;
    ports::Log& log_;
    Database& database_;
    // The body of the control frame that waits to go out, built at the latest loopSpeak.
    std::optional<std::string> waitingControlFrame_;
    ports::Scheduler::TimerId answerWatch_ = 0;
    // The current silence has been logged.
    bool silenceLogged_ = false;
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::plugins
