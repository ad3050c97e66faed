#pragma once
// One connection to a machine that speaks the standard Fitness Machine Service, seen by the
// app as a console that speaks its own frames. The bridge hands over what it reads and
// hears from the machine (`received`) and every frame the app sends (`fromApp`); the link
// answers with whole console frames for the app (`onFrame`) and with writes to the
// machine's Control Point (`onControlPoint`).
//
// The conversation, as the app expects it from a console:
// - The user frame is answered with a status frame built from the Feature and the range
//   characteristics, which the bridge reads before it reports the connection up. The
//   user's weight has no place in the service and goes nowhere.
// - Each data notification becomes one data frame, once the status frame has gone out.
//   A machine may spread a record over several notifications; each frame carries the
//   latest value of every field.
// - Control frames become Control Point requests: control is requested first; the run
//   bits start or resume, pause or stop the machine; in a frame that says running, the
//   targets (speed and incline on a treadmill, resistance on the others) are set when the
//   machine takes them. A request goes out only when what it asks for changes, so the
//   app's steady stream of control frames does not flood the machine, and a change made
//   on the machine's own keys is not overwritten until the app's target moves. A newer
//   target or run state replaces one of its kind that still waits to go out.
// - The Control Point answers each request by an indication, and the next request waits
//   for it (or for a time-out). A refusal is logged and not repeated: a refused control
//   request ends the writing for this connection, an unsupported request is not sent
//   again, a refused value waits for the app to ask for another one, and a request
//   refused for want of control is repeated once after control is asked for again.
// - Fitness Machine Status: a start, pause or stop on the machine itself is reported to
//   the app as the console's mode key with that run state, in the next data frame; a
//   treadmill stopped by its safety key reports the key pulled until it starts again; a
//   lost control permission is asked for again with the next request.
// Malformed or short values are dropped with a log line, never read in part.
//
// Thread and ownership: the event thread only. Frames for the app always come from a
// timer of the given scheduler, never from inside `fromApp` or `received`, so the app may
// call in from its own send path. The scheduler and the log must outlive the link, which
// may be destroyed at any time, also from inside one of its callbacks.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/link/FitnessMachineData.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/Log.h"
#include "engine/ports/Scheduler.h"

namespace pacelink::link {

class FitnessMachineLink {
public:
    // How long a Control Point request may wait for its indication before the next goes.
    static constexpr std::int64_t kResponseTimeoutMs = 3000;

    FitnessMachineLink(MachineType type, ports::Scheduler& scheduler, ports::Log& log);

    std::function<void(const std::vector<std::uint8_t>& frame)> onFrame;
    std::function<void(const std::vector<std::uint8_t>& request)> onControlPoint;

    MachineType type() const { return setup_.type; }
    // A value read, notified or indicated by one of the service's characteristics.
    void received(FitnessCharacteristic characteristic, std::span<const std::uint8_t> value);
    // A whole frame from the app: the user frame, a control, pause or stop frame.
    void fromApp(std::span<const std::uint8_t> frame);

private:
    struct Request {
        std::uint8_t opCode;
        std::vector<std::uint8_t> parameter;
    };
    enum class Control { NotAsked, Granted, Refused };

    void readData(std::span<const std::uint8_t> value);
    void readResponse(std::span<const std::uint8_t> value);
    void readStatus(std::span<const std::uint8_t> value);
    void takeControlFrame(std::uint8_t control, std::uint8_t first, std::uint8_t second);
    void setRunState(RunState wanted);
    void setTarget(std::optional<int>& sent, int value, Request request);
    void queue(Request request);
    void sendNext();
    void answerApp(std::vector<std::uint8_t> frame);

    MachineSetup setup_;
    ports::Log& log_;
    MachineReading reading_;
    ConsoleReport report_;
    bool identified_ = false;

    Control control_ = Control::NotAsked;
    // A request refused for want of control has been repeated after asking for it again.
    bool regainingControl_ = false;
    RunState machineRun_ = RunState::Stopped;
    std::optional<int> sentSpeed_;
    std::optional<int> sentIncline_;
    std::optional<int> sentResistance_;
    std::vector<std::uint8_t> unsupported_;
    std::deque<Request> pending_;
    std::optional<Request> inFlight_;
    ports::Scheduler::TimerId responseTimer_ = 0;
    ports::Scheduler& scheduler_;
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::link
